#pragma once
// What makes a site login of a QR code the phone confirmed: the check_sig address the poll
// answer names (its cookies, p_skey among them), the authorisation that turns them into a
// code, and the gateway's QQLogin that answers the credential. The check_sig address comes
// from an answer, so it is followed only where the configured login hosts live.

#include <cstdint>
#include <string>
#include <string_view>

#include "service/endpoints.h"
#include "service/login_credential.h"
#include "session/key_age.h"

namespace zarvex {

// Whether a check_sig address may be followed: an http(s) address without user name or
// control characters whose host is the configured ptlogin or graph host itself (and its port),
// or a host inside their family on the scheme's own port — the family of a host of four or
// more labels is its parent (ssl.ptlogin2.qq.com: ptlogin2.qq.com and what is under it), of a
// shorter one the host itself (graph.qq.com: ptlogin2.graph.qq.com). Plain http only when the
// configured host is plain http too. An address of any other host is refused.
bool allowed_check_sig(std::string_view address, const Endpoints& endpoints);

// The value of parameter `name` in the query of an address ("" when absent).
std::string query_value(std::string_view address, std::string_view name);

// The authorisation's form for the cookies' p_skey, at `now_ms`.
std::string authorize_form(std::string_view p_skey, std::int64_t now_ms);

struct QrLogin {
  bool ok = false;
  std::string reason;  // why not, in the user's words (UTF-8)
  std::string uin;     // the account number
  std::string cookie;  // the login's cookie text (qq_login_cookie)
  std::string g_tk;    // the token today's service takes: the hash of the site's key
  KeyAge key;
};

// Follows `check_sig_address` (when allowed), asks for the authorisation's code and signs in
// at the gateway with it. `now` in Unix seconds.
QrLogin complete_qr_login(const Endpoints& endpoints, std::string_view check_sig_address,
                          std::int64_t now);

}  // namespace zarvex
