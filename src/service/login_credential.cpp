/*
 * Reads a login credential out of a gateway answer, keeping only values fit to travel in a cookie,
 * and writes such a credential back into cookie text. key_age_of turns the credential's times into
 * a KeyAge. renewed_cookie rewrites an existing cookie text, and qq_login_cookie builds a new one.
 * Both skip empty values, so a field the answer lacked or refused never blanks a cookie.
 */
#include "service/login_credential.h"

#include <charconv>

#include "session/cookie_values.h"

namespace zarvex {
namespace {

// A cookie's value travels as printable ASCII without blank, quote, comma, semicolon or
// backslash; anything else could split the cookie text or be read as another cookie.
bool cookie_safe(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes up to 0x20 (control characters and space) and from 0x7f up fail, so any non-ASCII byte
    // rejects the whole value; "ab;c" is also refused.
    if (byte <= 0x20 || byte >= 0x7f || c == ';' || c == ',' || c == '"' || c == '\\') {
      return false;
    }
  }
  return true;
}

std::string cookie_value_at(const JsonDocument& answer, const std::string& path) {
  std::string value = answer.get_text(path);
  // A refused value becomes empty, which the writers below treat as absent.
  return cookie_safe(value) ? value : std::string();
}

std::int64_t seconds_at(const JsonDocument& answer, const std::string& path) {
  const std::string text = answer.get_text(path);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Zero, negative, partial or unparsable text all give 0, which means "not given".
  return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

bool digits(std::string_view text) {
  // An empty text is not digits, so an absent id fails this test.
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Writes `value` into cookie `name` when it has one.
void write(std::string& cookie, std::string_view name, std::string_view value) {
  // An empty value leaves the cookie untouched, so a missing field never erases the old one.
  if (!value.empty()) cookie = with_cookie_value(cookie, name, value);
}

}  // namespace

LoginCredential read_login_credential(const JsonDocument& answer, std::string_view data_path) {
  const std::string data(data_path);
  LoginCredential c;
  c.musicid = cookie_value_at(answer, data + ".musicid");
  // musicid is tried first and str_musicid second; if neither is all digits, the id is cleared.
  if (!digits(c.musicid)) c.musicid = cookie_value_at(answer, data + ".str_musicid");
  if (!digits(c.musicid)) c.musicid.clear();
  c.musickey = cookie_value_at(answer, data + ".musickey");
  c.key_created = seconds_at(answer, data + ".musickeyCreateTime");
  c.key_lifetime = seconds_at(answer, data + ".keyExpiresIn");
  c.refresh_token = cookie_value_at(answer, data + ".refresh_token");
  c.access_token = cookie_value_at(answer, data + ".access_token");
  c.openid = cookie_value_at(answer, data + ".openid");
  c.unionid = cookie_value_at(answer, data + ".unionid");
  c.encrypt_uin = cookie_value_at(answer, data + ".encryptUin");
  return c;
}

KeyAge key_age_of(const LoginCredential& credential, std::int64_t now) {
  KeyAge key;
  // The creation time falls back to now; the lifetime keeps KeyAge's own default unless a positive
  // one was given.
  key.created = credential.key_created > 0 ? credential.key_created : now;
  if (credential.key_lifetime > 0) key.lifetime = credential.key_lifetime;
  return key;
}

std::string renewed_cookie(std::string_view cookie, const LoginCredential& credential,
                           LoginKind kind) {
  const bool qq = kind == LoginKind::qq;
  std::string out(cookie);
  // The one new key goes into both key cookies.
  write(out, "qqmusic_key", credential.musickey);
  write(out, "qm_keyst", credential.musickey);
  write(out, "psrf_musickey_createtime",
        credential.key_created > 0 ? std::to_string(credential.key_created) : std::string());
  // Token cookie names follow the login kind; euin has one name for both kinds.
  write(out, qq ? "psrf_qqaccess_token" : "wxaccess_token", credential.access_token);
  write(out, qq ? "psrf_qqrefresh_token" : "wxrefresh_token", credential.refresh_token);
  write(out, qq ? "psrf_qqopenid" : "wxopenid", credential.openid);
  write(out, qq ? "psrf_qqunionid" : "wxunionid", credential.unionid);
  write(out, "euin", credential.encrypt_uin);
  return out;
}

std::string qq_login_cookie(const LoginCredential& credential) {
  std::string out;
  const auto add = [&out](std::string_view name, std::string_view value) {
    if (value.empty()) return;
    // "; " is added only between written pairs, so skipped values leave no stray separator. For
    // example, a musicid of "1" alone gives "uin=1; tmeLoginType=2".
    if (!out.empty()) out += "; ";
    out += std::string(name) + "=" + std::string(value);
  };
  add("uin", credential.musicid);
  add("qqmusic_key", credential.musickey);
  add("qm_keyst", credential.musickey);
  add("psrf_qqopenid", credential.openid);
  add("psrf_qqaccess_token", credential.access_token);
  add("psrf_qqrefresh_token", credential.refresh_token);
  add("psrf_qqunionid", credential.unionid);
  add("psrf_musickey_createtime",
      credential.key_created > 0 ? std::to_string(credential.key_created) : std::string());
  add("euin", credential.encrypt_uin);
  // Always written, so the returned text is never empty.
  add("tmeLoginType", "2");
  return out;
}

}  // namespace zarvex
