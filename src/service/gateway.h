#pragma once
// The service's gateway as it answers today: one POST to {api_u}/cgi-bin/musicu.fcg of a JSON
// body with a "comm" member (who asks, signed with the site's login key) and one member per
// named request; the answer repeats the names. Requests of the gateway are a fallback: they are
// made only where the older requests give nothing.

#include <span>
#include <string>
#include <string_view>

#include "json/json_document.h"
#include "service/endpoints.h"
#include "service/service_outcome.h"
#include "session/session.h"

namespace zarvex {

struct GatewayCall {
  std::string_view name;    // "req_0", …
  std::string_view module;  // "music.vkey.GetVkey", …
  std::string_view method;  // "UrlGetVkey", …
  std::string param;        // the request's "param" object as JSON text (UTF-8)
};

// The account number as the gateway wants it: digits without leading zeros; "0" when there is
// none.
std::string gateway_uin(const SessionRecord& session);

// `text` (UTF-8) as a quoted JSON string.
std::string json_quoted(std::string_view text);

// The usual "comm" member: the account and the site key's token.
std::string gateway_comm(const SessionRecord& session);

// The request body: "comm" with the account and the site key's token, then the calls in order.
std::string gateway_body(const SessionRecord& session, std::span<const GatewayCall> calls);
// The same with a "comm" of the caller's (the login requests name the app and login kind).
std::string gateway_body(std::string_view comm, std::span<const GatewayCall> calls);

// Sends the calls and parses the answer (converted to GBK) into `answer`. True when an answer
// arrived that parses and whose top-level "code" is 0; `outcome` says what was seen, also
// whether the answer says the login is no longer valid.
bool call_gateway(const SessionRecord& session, std::span<const GatewayCall> calls,
                  const Endpoints& endpoints, JsonDocument& answer,
                  ServiceOutcome* outcome = nullptr);
// The same with the caller's "comm" and cookie text (may be empty: no Cookie header).
bool call_gateway(std::string_view comm, std::string_view cookie,
                  std::span<const GatewayCall> calls, const Endpoints& endpoints,
                  JsonDocument& answer, ServiceOutcome* outcome = nullptr);

}  // namespace zarvex
