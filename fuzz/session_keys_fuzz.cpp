// Feeds cookie texts to the session keys. Besides crashes and sanitizer reports it aborts when
// g_tk is not a decimal number of 31 bits without leading zeros, when the account number holds
// a ";", when the g_tk hash or the hexadecimal reading of an ASCII text differs from a plain
// computation, when the UTF-16 form has an odd length or lacks its terminator, or when a cookie
// text built from a known account number and skey gives back other keys.
//
// Input: a cookie text, then FF FF and two texts separated by FF FF: an account number (its
// digits are used) and an skey.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_parts.h"
#include "session/session_keys.h"
#include "text/text_gbk.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "session_keys_fuzz: %s\n", what);
  std::abort();
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The service's script over ASCII: each byte is its own character code.
std::string plain_gtk(std::string_view text) {
  std::uint32_t h = 5381;
  for (char c : text)
    h = h * 33 + static_cast<unsigned char>(c);
  return std::to_string(h & 0x7fffffffU);
}

std::int32_t plain_hex(std::string_view text) {
  std::uint32_t r = 0;
  for (char c : text) {
    std::uint32_t d = 0xFFFFFFFEU;  // -2 for a character that is not a digit
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    r = r * 16 + d;
  }
  return static_cast<std::int32_t>(r);
}

void check_gtk(const std::string& g_tk) {
  if (g_tk.empty() || g_tk.size() > 10) fail("g_tk has a wrong length");
  for (char c : g_tk)
    if (c < '0' || c > '9') fail("g_tk is not decimal");
  if (g_tk.size() > 1 && g_tk[0] == '0') fail("g_tk has a leading zero");
  if (std::stoull(g_tk) > 0x7fffffffULL) fail("g_tk is wider than 31 bits");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zarvex::fuzz::split_parts(data, size, 3);
  const std::string_view cookie = parts[0];

  const zarvex::SessionKeys keys = zarvex::derive_session_keys(cookie);
  check_gtk(keys.g_tk);
  if (zarvex::gbk_contains(keys.uin, ";")) fail("the account number holds a ';'");

  if (is_ascii(cookie)) {
    if (zarvex::gtk_hash(cookie) != plain_gtk(cookie)) fail("g_tk differs from the plain hash");
    if (zarvex::hex_to_int(cookie) != plain_hex(cookie)) fail("hex reading differs");
  }
  for (bool drop : {false, true}) {
    const std::string units = zarvex::to_utf16_bytes(cookie, drop);
    if (units.size() % 2 != 0) fail("UTF-16 of odd length");
    if (!drop && !units.empty() && units.substr(units.size() - 2) != std::string(2, '\0')) {
      fail("UTF-16 without its terminator");
    }
  }

  // A cookie text with a known account number and skey.
  std::string uin;
  for (char c : parts[1])
    if (c >= '0' && c <= '9') uin += c;
  std::string skey;
  for (char c : parts[2])
    if (c != ';' && c != '\0') skey += c;
  if (skey.empty()) return 0;
  const std::string built = "uin=o" + uin + "; skey=@" + skey;
  const zarvex::SessionKeys known = zarvex::derive_session_keys(built);
  std::string expected_uin = uin;
  for (int i = 0; i < 3 && !expected_uin.empty() && expected_uin[0] == '0'; ++i)
    expected_uin.erase(0, 1);
  if (known.uin != expected_uin) fail("the account number is read wrongly");
  if (known.g_tk != zarvex::gtk_hash("@" + skey)) fail("the skey is read wrongly");
  return 0;
}
