#pragma once
// Today's download key: when the older key request gives no key, the gateway's
// music.vkey.GetVkey / UrlGetVkey request names the media address of the chosen file, or says
// why there is none.

#include <string>
#include <string_view>

#include "json/json_document.h"
#include "service/endpoints.h"
#include "service/gateway_login.h"
#include "service/service_outcome.h"
#include "session/session.h"

namespace zarvex {

// Why the gateway gave no address.
enum class KeyRefusal {
  none,            // an address was given
  no_site_key,     // the session has no site login key, so no key can be given
  no_rights,       // 104003: a paid song or quality, or the account's region
  key_refused,     // 104004
  device_refused,  // 104013
  failed,          // no answer, an answer that does not parse, or another code
  // The login is no longer valid (the service said so, or the key is past its lifetime and
  // the service gave none) and could not be renewed: not the song's fault.
  login_expired,
};

struct GatewayKey {
  std::string address;  // the media address; "" when refused
  KeyRefusal refusal = KeyRefusal::failed;
  int result = 0;  // the answer's "result" code of the file, 0 when none was read
};

// The request's "param" for quality 1..4 of song `mid` whose media is `media_mid`.
std::string gateway_key_param(int quality, std::string_view mid, std::string_view media_mid,
                              std::string_view guid, const SessionRecord& session);

// Reads an answer (GBK JSON text already parsed into `answer`): the first "sip" entry that is an
// http or https address, else {media}/, followed by "purl".
GatewayKey read_gateway_key(const JsonDocument& answer, const SessionRecord& session,
                            const Endpoints& endpoints);

// The key request for the login's account. An answer that says the login is no longer valid,
// or an empty key while the key is known to be past its lifetime, renews the key where the
// login can and asks once more (gateway_login.h); when it stays so, the refusal is
// login_expired, never no_rights.
GatewayKey request_gateway_key(int quality, std::string_view mid, std::string_view media_mid,
                               std::string_view guid, GatewayLogin& login,
                               const Endpoints& endpoints, ServiceOutcome* outcome = nullptr);
// The same for a session as it is, never renewed.
GatewayKey request_gateway_key(int quality, std::string_view mid, std::string_view media_mid,
                               std::string_view guid, const SessionRecord& session,
                               const Endpoints& endpoints, ServiceOutcome* outcome = nullptr);

// What the user is told for a refusal (UTF-8); "" for none.
std::string_view refusal_text(KeyRefusal refusal);

}  // namespace zarvex
