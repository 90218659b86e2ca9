#pragma once
// The account number and the anti-forgery token g_tk that the music service's web interface
// expects, derived from the login page's cookie text.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvex {

struct SessionKeys {
  std::string g_tk;  // decimal, no sign, no leading zeros
  std::string uin;   // the "uin" cookie without its leading "o" and up to three leading "0"
};

// Reads the "uin" and "skey" cookies of `cookie` ("name=value; name=value") and hashes the skey.
// Without an skey cookie the hash is taken over "@" and the last 9 bytes of the text.
SessionKeys derive_session_keys(std::string_view cookie);

// The account number of a login's cookie text: derive_session_keys' (the account service's
// "uin=o…"), else the site's "uin" cookie (digits, or "o" and digits) without its "o" and
// leading zeros, else its "wxuin"; "" when it names none.
std::string account_number_of(std::string_view cookie);

// The value of the cookie named exactly `name` among the text's ";"-separated pairs (blanks
// around a pair ignored, as merged texts have none and browser texts have one); "" when absent.
std::string named_cookie_value(std::string_view cookie, std::string_view name);

// The site's own login key, which today's gateway requests are signed with: the
// "qqmusic_key" cookie of the text, else its "qm_keyst" cookie; "" when it has neither.
std::string site_key_of(std::string_view cookie);

// The gateway's request token: gtk_hash of the site's key ("5381" without one).
std::string gateway_g_tk(std::string_view site_key);

// The g_tk hash: h = 5381; h = h * 33 + code for every byte (32-bit); h & 0x7fffffff in decimal.
std::string gtk_hash(std::string_view text);

// The hash the account service's QR login pages use: h = seed; h += (h << 5) + byte for every
// byte (32-bit); h & 0x7fffffff. Over the qrsig cookie with seed 0 it is the poll's ptqrtoken,
// over p_skey with seed 5381 the authorisation's g_tk.
std::uint32_t hash33(std::string_view text, std::uint32_t seed);

// Reads hexadecimal digits (either case) into a 32-bit integer; a character that is not a digit
// counts as -2 in its place.
std::int32_t hex_to_int(std::string_view hex);

// The GBK text as UTF-16LE bytes, ending with two zero bytes unless drop_terminator is set;
// "" for "". The text ends at its first zero byte.
std::string to_utf16_bytes(std::string_view gbk, bool drop_terminator);

}  // namespace zarvex
