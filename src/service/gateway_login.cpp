/*
 * Recognises the service's login-expiry codes and runs gateway calls for a GatewayLogin in at most
 * two rounds, asking the login to renew between them.
 */
#include "service/gateway_login.h"

#include <string>

namespace zarvex {

bool is_login_expiry_code(std::string_view code) {
  return code == "1000" || code == "104400" || code == "104401";
}

// Checks the top-level code first, then each call's own "<name>.code"; any single expiry code is
// enough.
bool answer_says_login_expired(const JsonDocument& answer, std::span<const GatewayCall> calls) {
  if (is_login_expiry_code(answer.get_text("code"))) return true;
  for (const GatewayCall& call : calls) {
    if (is_login_expiry_code(answer.get_text(std::string(call.name) + ".code"))) return true;
  }
  return false;
}

bool FixedLogin::known_expired() {
  return session_.expired || key_expired(session_.key, unix_now());
}

bool call_gateway(GatewayLogin& login, std::span<const GatewayCall> calls,
                  const Endpoints& endpoints, JsonDocument& answer, ServiceOutcome* outcome,
                  const ExpiredAnswer& also_expired) {
  ServiceOutcome seen;
  bool answered = false;
  // At most two rounds: the second only with a key renewed after the first.
  for (int round = 0; round < 2; ++round) {
    const SessionRecord sent = login.current();
    answered = call_gateway(sent, calls, endpoints, answer, &seen);
    // The caller's extra test is consulted only when it is set and the HTTP status is 200.
    seen.login_expired =
        seen.login_expired || (seen.http.status == 200 && also_expired && also_expired(answer));
    // Stops after a round that found no expiry, after the second round, or when the login could
    // not renew from the session that was sent.
    if (!seen.login_expired || round > 0 || !login.renew_after_expiry(sent)) break;
  }
  if (outcome != nullptr) *outcome = seen;
  return answered;
}

}  // namespace zarvex
