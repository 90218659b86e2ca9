#pragma once
// How old the site's login key (qqmusic_key) is and how long it lasts, which login made it,
// and whether the session carries the tokens that renew it. The key lasts three days unless
// the service said otherwise; it is renewed well before that.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvex {

// The lifetime of a key when no answer named one (keyExpiresIn).
inline constexpr std::int64_t default_key_lifetime = 3 * 24 * 3600;
// A key this old is renewed even when its lifetime is longer.
inline constexpr std::int64_t renewal_age = 12 * 3600;

struct KeyAge {
  std::int64_t created = 0;  // Unix seconds when the key was made; 0 when unknown
  std::int64_t lifetime = default_key_lifetime;

  bool operator==(const KeyAge&) const = default;
};

// Unix seconds of the system clock.
std::int64_t unix_now();

// The key age of a login's cookie text (GBK): made at psrf_musickey_createtime, else at
// `login_time` (the moment the login completed; 0 when that is unknown too).
KeyAge key_age_of(std::string_view cookie, std::int64_t login_time);

// Seconds since the key was made; 0 for an unknown creation time or a clock set back.
std::int64_t key_age_seconds(const KeyAge& key, std::int64_t now);
// When the key expires (Unix seconds); 0 when unknown.
std::int64_t key_expires_at(const KeyAge& key);
// Older than renewal_age or past half its lifetime, whichever comes first. A key of unknown
// age is due: renewing it costs one request and tells its age.
bool renewal_due(const KeyAge& key, std::int64_t now);
// Past its lifetime; never for a key of unknown age.
bool key_expired(const KeyAge& key, std::int64_t now);

enum class LoginKind { qq, wechat };

// WeChat when the site's cookies say so (tmeLoginType=1, a wxuin or a wxopenid), QQ otherwise.
LoginKind login_kind_of(std::string_view cookie);

// Whether the cookie text holds what a renewal needs: QQ psrf_qqrefresh_token,
// psrf_qqaccess_token and psrf_qqopenid; WeChat wxrefresh_token and wxopenid (all non-empty).
bool has_renewal_tokens(std::string_view cookie);

}  // namespace zarvex
