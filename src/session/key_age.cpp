/*
 * Reads a login key's creation time from the cookies and derives its age, expiry and renewal
 * timing in Unix seconds. It also tells QQ logins from WeChat logins by their cookies.
 */
#include "session/key_age.h"

#include <charconv>
#include <chrono>

#include "session/session_keys.h"

namespace zarvex {
namespace {

// A positive decimal number of seconds; 0 for anything else.
std::int64_t seconds_of(std::string_view text) {
  std::int64_t value = 0;
  // Trailing characters fail the end check and non-positive values fail the sign check, so "123s"
  // and "-5" both give 0.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : 0;
}

bool has(std::string_view cookie, std::string_view name) {
  return !named_cookie_value(cookie, name).empty();
}

}  // namespace

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

KeyAge key_age_of(std::string_view cookie, std::int64_t login_time) {
  KeyAge key;
  key.created = seconds_of(named_cookie_value(cookie, "psrf_musickey_createtime"));
  // A missing or unreadable cookie falls back to login_time; a non-positive login_time leaves
  // created at 0, meaning unknown.
  if (key.created == 0) key.created = login_time > 0 ? login_time : 0;
  return key;
}

std::int64_t key_age_seconds(const KeyAge& key, std::int64_t now) {
  // A now at or before created gives 0, so a clock set back never yields a negative age.
  if (key.created <= 0 || now <= key.created) return 0;
  return now - key.created;
}

std::int64_t key_expires_at(const KeyAge& key) {
  return key.created > 0 ? key.created + key.lifetime : 0;
}

bool renewal_due(const KeyAge& key, std::int64_t now) {
  if (key.created <= 0) return true;
  const std::int64_t age = key_age_seconds(key, now);
  // With the default three-day lifetime, half is 36 hours, so the 12-hour renewal_age decides; a
  // 20-hour lifetime is due at 10 hours.
  return age >= renewal_age || age >= key.lifetime / 2;
}

bool key_expired(const KeyAge& key, std::int64_t now) {
  return key.created > 0 && key_age_seconds(key, now) >= key.lifetime;
}

LoginKind login_kind_of(std::string_view cookie) {
  // Any one of the three signs makes the login WeChat.
  const bool wechat = named_cookie_value(cookie, "tmeLoginType") == "1" || has(cookie, "wxuin") ||
                      has(cookie, "wxopenid");
  return wechat ? LoginKind::wechat : LoginKind::qq;
}

bool has_renewal_tokens(std::string_view cookie) {
  if (login_kind_of(cookie) == LoginKind::wechat)
    return has(cookie, "wxrefresh_token") && has(cookie, "wxopenid");
  return has(cookie, "psrf_qqrefresh_token") && has(cookie, "psrf_qqaccess_token") &&
         has(cookie, "psrf_qqopenid");
}

}  // namespace zarvex
