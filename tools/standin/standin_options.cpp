/*
 * Turns the command line into StandinOptions, offers the usage text and checks that the listening
 * host is a loopback address. Each argument is either "--name=value" or a name whose value is the
 * next argument, and numbers are range-checked before they are stored. Parsing stops at the first
 * error, at "--help" or at "-h", leaving earlier options already applied. Only after every
 * argument is read does it check that the two fixed ports differ.
 */
#include "standin_options.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdint>
#include <type_traits>

namespace zarvex::standin {

namespace {

// The whole text must be a decimal integer within [low, high]: "12x" fails because parsing stops
// before the end, "+5" and " 5" fail because from_chars accepts neither, and values beyond int64
// fail with an error code. On failure out is left untouched.
bool parse_number(const std::string& text, std::int64_t low, std::int64_t high, std::int64_t& out) {
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return false;
  }
  out = value;
  return true;
}

}  // namespace

const char* usage_text() {
  return "usage: zarvex-standin [options]\n"
         "  --host ADDR               loopback address to listen on (default 127.0.0.1)\n"
         "  --http-port N             plain HTTP port (default 0: any free port)\n"
         "  --https-port N            HTTPS port (default 0: any free port)\n"
         "  --cert-dir DIR            keep the certificates in DIR (default: a temporary folder)\n"
         "  --max-seconds N           end after N seconds (default 3600, 0: never)\n"
         "  --announce-version V      version published on the announcement page (default "
         "1.9.1)\n"
         "  --write-config DIR        point DIR/data/musicsetting.ini at this stand-in\n"
         "  --rate-limit BYTES        media bytes per second per connection\n"
         "  --ignore-range            answer ranged media requests with the whole file\n"
         "  --close-early             end ranged media answers after about half their bytes\n"
         "  --probe-403               answer every media HEAD request with 403\n"
         "  --omit-content-length     send media answers without Content-Length\n"
         "  --stall-block N           the first ranged answer inside 1 MiB block N trickles a\n"
         "                            byte every 0.9 s\n"
         "  --refuse-get              answer every media GET with 403 (HEAD as usual)\n"
         "  --changed-file            ranged media answers name a file one byte longer\n"
         "  --cut-answers             end every media GET answer right after its headers\n"
         "  --empty-vkey              hand out empty download keys\n"
         "  --era spec|today          the service as first written (default) or as it answers\n"
         "                            today: old key request refused, old search empty, keys and\n"
         "                            search through the gateway (POST /cgi-bin/musicu.fcg)\n"
         "  --site-login auto|button  today: the site's home page sets its login keys by itself\n"
         "                            a moment after the login returns (default), or only when\n"
         "                            its \"登录\" button is pressed\n"
         "  --key-lifetime SECONDS    today: the site's keys expire this long after they are\n"
         "                            made (default: never); an expired key gets no media key\n"
         "                            (104003) and 1000 from the other gateway requests\n"
         "  --renewal-code N          today: answer every key renewal with code N (1000,\n"
         "                            104400, 2001, …) instead of renewing\n"
         "  --keep-alive-requests N   requests one connection carries before the server\n"
         "                            closes it (default 100)\n"
         "  --verbose                 log every request on stderr\n"
         "When ready it prints one line on stdout:\n"
         "  zarvex-standin ready http=PORT https=PORT media=PORT media_https=PORT ca=PATH\n"
         "The media host (the songs' files) also has ports of its own, media and media_https,\n"
         "which serve nothing else; --write-config names the plain one.\n";
}

bool is_loopback_host(const std::string& host) {
  if (host == "localhost" || host == "::1") return true;
  in_addr addr{};
  if (inet_pton(AF_INET, host.c_str(), &addr) != 1) return false;
  return (ntohl(addr.s_addr) >> 24) == 127;
}

bool parse_options(const std::vector<std::string>& args, StandinOptions& options,
                   std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.erase(eq);
      has_value = true;
    }
    // Without an inline value the next argument is consumed whatever it looks like, so in "--host
    // --verbose" the text "--verbose" becomes the host and is then refused as not loopback.
    auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    // The parsed int64 is cast to the type of the field it fills; each caller's range fits that
    // field, e.g. 0 to 65535 for the int ports.
    auto take_number = [&](std::int64_t low, std::int64_t high, auto& out) -> bool {
      if (!take_value()) return false;
      std::int64_t n = 0;
      if (!parse_number(value, low, high, n)) {
        error = name + ": not a number from " + std::to_string(low) + " to " +
                std::to_string(high) + ": " + value;
        return false;
      }
      out = static_cast<std::remove_reference_t<decltype(out)>>(n);
      return true;
    };
    // Flags refuse an inline value, so "--verbose=1" is an error rather than being read as true.
    auto flag = [&](bool& out) -> bool {
      if (has_value) {
        error = name + " takes no value";
        return false;
      }
      out = true;
      return true;
    };

    bool ok = true;
    // Help ends parsing with false and an empty error; the header documents this as how the caller
    // tells help from a failure.
    if (name == "--help" || name == "-h") {
      error.clear();
      return false;
    } else if (name == "--host") {
      ok = take_value();
      options.host = value;
      if (ok && !is_loopback_host(options.host)) {
        error = "--host must be a loopback address (127.x.x.x, ::1 or localhost): " + value;
        return false;
      }
    } else if (name == "--http-port") {
      ok = take_number(0, 65535, options.http_port);
    } else if (name == "--https-port") {
      ok = take_number(0, 65535, options.https_port);
    } else if (name == "--cert-dir") {
      ok = take_value();
      options.cert_dir = value;
    } else if (name == "--max-seconds") {
      ok = take_number(0, 365LL * 24 * 3600, options.max_seconds);
    } else if (name == "--announce-version") {
      ok = take_value();
      options.announce_version = value;
    } else if (name == "--write-config") {
      ok = take_value();
      options.write_config = value;
      // An explicitly empty folder, as in "--write-config=", is refused, because the empty string
      // already means not set.
      if (ok && value.empty()) {
        error = "--write-config needs a folder";
        return false;
      }
    } else if (name == "--rate-limit") {
      ok = take_number(0, INT64_MAX, options.media.rate_limit);
    } else if (name == "--ignore-range") {
      ok = flag(options.media.ignore_range);
    } else if (name == "--close-early") {
      ok = flag(options.media.close_early);
    } else if (name == "--probe-403") {
      ok = flag(options.media.probe_403);
    } else if (name == "--omit-content-length") {
      ok = flag(options.media.omit_content_length);
    } else if (name == "--stall-block") {
      ok = take_number(0, INT64_MAX, options.media.stall_block);
    } else if (name == "--refuse-get") {
      ok = flag(options.media.refuse_get);
    } else if (name == "--changed-file") {
      ok = flag(options.media.changed_file);
    } else if (name == "--cut-answers") {
      ok = flag(options.media.cut_answers);
    } else if (name == "--empty-vkey") {
      ok = flag(options.service.empty_vkey);
    } else if (name == "--era") {
      ok = take_value();
      if (ok && value != "spec" && value != "today") {
        error = "--era takes spec or today: " + value;
        return false;
      }
      // Only reached with a valid value, since any other value has already returned.
      options.service.era = value == "today" ? Era::today : Era::spec;
    } else if (name == "--site-login") {
      ok = take_value();
      if (ok && value != "auto" && value != "button") {
        error = "--site-login takes auto or button: " + value;
        return false;
      }
      // "auto" leaves the flag false, so the home page signs in on its own after a short delay.
      options.site_login_button = value == "button";
    } else if (name == "--key-lifetime") {
      // The range starts at 1, because the default 0 means keys never expire and cannot be given
      // on the command line.
      ok = take_number(1, 365LL * 24 * 3600, options.key_lifetime);
    } else if (name == "--renewal-code") {
      // The minimum is 1, so the default 0, which means renewals are not overridden, is never set
      // here.
      ok = take_number(1, 99999999, options.renewal_code);
    } else if (name == "--keep-alive-requests") {
      ok = take_number(1, 1000000000, options.keep_alive_requests);
    } else if (name == "--verbose") {
      ok = flag(options.verbose);
    } else {
      // The message shows the argument as typed, including any "=value" part.
      error = "unknown option: " + args[i];
      return false;
    }
    if (!ok) return false;
  }
  // Two zero ports both mean any free port, so they clash only when they are equal and non-zero.
  if (options.http_port != 0 && options.http_port == options.https_port) {
    error = "--http-port and --https-port must differ";
    return false;
  }
  return true;
}

}  // namespace zarvex::standin
