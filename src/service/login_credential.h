#pragma once
// The credential the gateway's login requests answer with (the key renewal and the QR code
// login's QQLogin): the account, the site's new key with its creation time and lifetime, and
// the tokens that renew it next time; and the cookie texts made from it.

#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_document.h"
#include "session/key_age.h"

namespace zarvex {

struct LoginCredential {
  std::string musicid;            // the account number, digits
  std::string musickey;           // the site's new key (qqmusic_key and qm_keyst)
  std::int64_t key_created = 0;   // musickeyCreateTime; 0 when not given
  std::int64_t key_lifetime = 0;  // keyExpiresIn; 0 when not given
  std::string refresh_token;
  std::string access_token;
  std::string openid;
  std::string unionid;
  std::string encrypt_uin;  // encryptUin, the site's euin cookie
};

// The credential at `data_path` of an answer ("req_0.data"). A value that could not travel in
// a cookie (anything but printable ASCII, a blank, a quote, ";", "," or "\\") is read as
// missing, so a hostile answer cannot slip a cookie of its own into the login.
LoginCredential read_login_credential(const JsonDocument& answer, std::string_view data_path);

// The key's age the credential names: its creation time (else `now`) and lifetime (else
// three days).
KeyAge key_age_of(const LoginCredential& credential, std::int64_t now);

// A renewal's cookie text: `cookie` with qqmusic_key and qm_keyst (the new key),
// psrf_musickey_createtime, the tokens and euin rewritten — the QQ login's psrf_qq* names or
// the WeChat login's wx* names — each only where the credential has a value.
std::string renewed_cookie(std::string_view cookie, const LoginCredential& credential,
                           LoginKind kind);

// The cookie text of a QQ login made from the credential alone (the QR code login):
// "uin=<musicid>; qqmusic_key=…; qm_keyst=…; psrf_qqopenid=…; psrf_qqaccess_token=…;
// psrf_qqrefresh_token=…; psrf_qqunionid=…; psrf_musickey_createtime=…; euin=…;
// tmeLoginType=2", values the credential lacks left out.
std::string qq_login_cookie(const LoginCredential& credential);

}  // namespace zarvex
