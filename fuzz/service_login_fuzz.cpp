// Feeds the login's outside inputs to their readers: a QR poll answer, a check_sig address an
// answer names, and a gateway answer read as a key renewal. Besides crashes and sanitizer
// reports it aborts when
// - a poll answer is read as confirmed without an address, or with one that is not the
//   answer's third field;
// - a check_sig address is allowed that has a user name, a blank or control character, or a
//   host outside the service's login hosts (ptlogin2.qq.com, graph.qq.com and below);
// - a renewal is read as renewed without a new key, or with a key or token that could not
//   travel in a cookie (printable ASCII without blank, ";" or ","); the renewed cookie text then
//   does not carry the new key as its site key, or carries a cookie name twice.
//
// Input: the poll answer, the address and the renewal answer, separated by FF FF.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "fuzz_parts.h"
#include "json/json_document.h"
#include "service/key_renewal.h"
#include "service/qr_code.h"
#include "service/qr_login_completion.h"
#include "session/session_keys.h"
#include "text/text_gbk.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "service_login_fuzz: %s\n", what);
  std::abort();
}

bool cookie_safe(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == ';' || c == ',') return false;
  }
  return true;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

void check_poll(std::string_view body) {
  const zarvex::QrPoll poll = zarvex::read_qr_answer(body);
  if ((poll.state == zarvex::QrState::confirmed) == poll.address.empty()) {
    fail("a confirmation and its address disagree");
  }
  if (poll.state == zarvex::QrState::confirmed && body.find(poll.address) == std::string::npos) {
    fail("an address the answer does not hold");
  }
}

void check_address(std::string_view address) {
  const zarvex::Endpoints endpoints;
  if (!zarvex::allowed_check_sig(address, endpoints)) return;
  for (const char c : address) {
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      fail("an address with a blank or control character");
    }
  }
  const std::string text = lower(address);
  const std::size_t start = text.find("://") + 3;
  const std::size_t end = text.find_first_of("/?#\\", start);
  const std::string authority = text.substr(start, end - start);
  if (authority.find('@') != std::string::npos) fail("an address with a user name");
  const std::string host = authority.substr(0, authority.find(':'));
  const bool family = host == "ptlogin2.qq.com" || host.ends_with(".ptlogin2.qq.com") ||
                      host == "graph.qq.com" || host.ends_with(".graph.qq.com");
  if (!family) fail("a host outside the login hosts");
}

void check_renewal(std::string_view body) {
  zarvex::JsonDocument answer;
  answer.parse_text(body);
  zarvex::ServiceOutcome outcome;
  outcome.http.answered = true;
  outcome.http.status = 200;
  const bool answered = answer.get_text("code") == "0";
  const zarvex::RenewalResult result = zarvex::read_renewal_answer(answered, outcome, answer);
  if (result.state != zarvex::RenewalState::renewed) return;
  const zarvex::LoginCredential& c = result.credential;
  if (c.musickey.empty()) fail("renewed without a key");
  for (const std::string* value : {&c.musickey, &c.musicid, &c.refresh_token, &c.access_token,
                                   &c.openid, &c.unionid, &c.encrypt_uin}) {
    if (!cookie_safe(*value)) fail("a value that cannot travel in a cookie");
  }
  const std::string cookie =
      zarvex::renewed_cookie("uin=o0007654321; skey=@abc; qqmusic_key=OLD; psrf_qqrefresh_token=R",
                             c, zarvex::LoginKind::qq);
  if (zarvex::site_key_of(cookie) != c.musickey) fail("the renewed key is not the site key");
  std::set<std::string> names;
  for (const std::string& item : zarvex::gbk_split(cookie, ";")) {
    const std::size_t first = item.find_first_not_of(' ');
    const std::string name = item.substr(first, item.find('=') - first);
    if (!names.insert(name).second) fail("a cookie name twice");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = zarvex::fuzz::split_parts(data, size, 3);
  check_poll(parts[0]);
  check_address(parts[1]);
  check_renewal(parts[2]);
  return 0;
}
