// Feeds gateway answers to the reading of a download key and of a song search, and texts to the
// building of the requests' parameters. Besides crashes and sanitizer reports it aborts when
// - a key answer gives an address together with a refusal, or neither; the address is not the
//   first http(s) "sip" entry (else the media host) followed by the answer's "purl"; a refusal
//   has no text for the user; a session with the site's key is told it has none, or one
//   without it is told the song is not its to download;
// - a search answer read as one gives another number of songs than its list holds, or a song's
//   quality flags do not follow from its sizes;
// - a parameter built from ASCII texts (quotes, backslashes and control characters included)
//   does not parse strictly, or does not give the same texts back.
//
// Input: byte 0 bit 0 gives the session the site's key; the rest holds the answer, a keyword,
// a song mid and a media mid, separated by FF FF.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_parts.h"
#include "json/json_document.h"
#include "service/gateway_key.h"
#include "service/gateway_search.h"

namespace {

using zarvex::GatewayKey;
using zarvex::JsonDocument;
using zarvex::KeyRefusal;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "service_gateway_fuzz: %s\n", what);
  std::abort();
}

bool web_address(std::string_view text) {
  return text.starts_with("http://") || text.starts_with("https://");
}

// Texts a JSON string can carry whole: ASCII without NUL, which ends a text of the document.
bool plain_ascii(std::string_view text) {
  for (char c : text)
    if (c == '\0' || static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void check_key(const JsonDocument& answer, bool site_key) {
  zarvex::SessionRecord session;
  if (site_key) session.site_key = "Q_H_L_key";
  const zarvex::Endpoints endpoints;
  const GatewayKey key = zarvex::read_gateway_key(answer, session, endpoints);
  if ((key.refusal == KeyRefusal::none) == key.address.empty()) {
    fail("an address and a refusal disagree");
  }
  if (key.refusal != KeyRefusal::none) {
    if (zarvex::refusal_text(key.refusal).empty()) fail("a refusal without a text");
    // Without the site's key a refusal for rights is told as the missing site login.
    if (site_key ? key.refusal == KeyRefusal::no_site_key : key.refusal == KeyRefusal::no_rights) {
      fail("the site key's absence is told wrongly");
    }
    return;
  }
  const std::string purl = answer.get_text("req_0.data.midurlinfo[0].purl");
  std::string base = endpoints.media + "/";
  const int hosts = answer.get_member_count("req_0.data.sip");
  for (int k = 0; k < hosts; ++k) {
    const std::string sip = answer.get_text("req_0.data.sip[" + std::to_string(k) + "]");
    if (web_address(sip)) {
      base = sip.ends_with('/') ? sip : sip + "/";
      break;
    }
  }
  if (purl.empty() || key.address != base + purl) fail("the address is not host and path");
}

void check_search(const JsonDocument& answer) {
  std::vector<zarvex::SongRow> rows;
  if (!zarvex::read_gateway_search(answer, rows)) {
    if (!rows.empty()) fail("songs from an answer that is not a search answer");
    return;
  }
  const int listed = answer.get_member_count("req_1.data.body.song.list");
  if (static_cast<int>(rows.size()) != listed) fail("another number of songs than listed");
  for (const zarvex::SongRow& row : rows) {
    if (row.has_ape != (row.size_ape != "0") || row.has_flac != (row.size_flac != "0") ||
        row.has_320 != (row.size_320 != "0")) {
      fail("quality flags that do not follow from the sizes");
    }
  }
}

void check_params(std::string_view keyword, std::string_view mid, std::string_view media_mid) {
  if (plain_ascii(keyword)) {
    JsonDocument param;
    if (param.parse_text(zarvex::gateway_search_param(keyword), true) != 0) {
      fail("a search parameter that does not parse");
    }
    if (param.get_text("query") != keyword) fail("the keyword does not come back");
  }
  if (plain_ascii(mid) && plain_ascii(media_mid)) {
    const zarvex::SessionRecord session;
    JsonDocument param;
    if (param.parse_text(zarvex::gateway_key_param(4, mid, media_mid, mid, session), true) != 0) {
      fail("a key parameter that does not parse");
    }
    if (param.get_text("songmid[0]") != mid || param.get_text("guid") != mid) {
      fail("the song mid does not come back");
    }
    if (param.get_text("filename[0]") != "F000" + std::string(media_mid) + ".flac") {
      fail("the file name does not come back");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool site_key = (data[0] & 1) != 0;
  const auto parts = zarvex::fuzz::split_parts(data + 1, size - 1, 4);
  JsonDocument answer;
  answer.parse_text(parts[0]);
  check_key(answer, site_key);
  check_search(answer);
  check_params(parts[1], parts[2], parts[3]);
  return 0;
}
