#pragma once
// The login a gateway request goes out with, and the one place where an answer saying that
// this login is no longer valid is recognised and acted on. The service answers such a
// request with code 1000, 104400 or 104401 (at the top or in the request's own member); the
// login is then marked expired and, when it can be, renewed, and the request is asked once
// more with the new key. Every gateway request made for the signed-in account goes out
// through call_gateway(GatewayLogin&, …); a routine that later signs its requests, or asks for
// albums and singers, gets the same care by going through it too.

#include <functional>
#include <span>
#include <string_view>

#include "json/json_document.h"
#include "service/endpoints.h"
#include "service/gateway.h"
#include "service/service_outcome.h"
#include "session/session.h"

namespace zarvex {

// What the user is told when the login is no longer valid and cannot be renewed (UTF-8).
inline constexpr std::string_view login_expired_text = "登录已过期，请重新登录";

// The codes that say the login itself is no longer valid: sign in again (or renew the key).
bool is_login_expiry_code(std::string_view code);

// True when the answer's top-level code, or the code of one of `calls`' members, is an
// expiry code.
bool answer_says_login_expired(const JsonDocument& answer, std::span<const GatewayCall> calls);

class GatewayLogin {
 public:
  virtual ~GatewayLogin() = default;
  // The session a request goes out with, as it is now.
  virtual SessionRecord current() = 0;
  // Whether the login is known to be no longer valid: the service said so, or the key is past
  // its lifetime.
  virtual bool known_expired() = 0;
  // The service said the login `sent` carried is no longer valid. Marks it, and renews the key
  // when it can (one renewal at a time; one made meanwhile is taken as it is). True when a
  // renewed key is ready, so the request is asked once more with current().
  virtual bool renew_after_expiry(const SessionRecord& sent) = 0;
};

// The login as it was when the caller took it, never renewed: for callers without the
// program's login keeper (a one-off request, tests).
class FixedLogin : public GatewayLogin {
 public:
  explicit FixedLogin(SessionRecord session) : session_(std::move(session)) {}
  SessionRecord current() override { return session_; }
  bool known_expired() override;
  bool renew_after_expiry(const SessionRecord&) override { return false; }

 private:
  SessionRecord session_;
};

// Also counts as "no longer valid": an answer the caller reads as such (a key request's empty
// key while the key is known to be past its lifetime, as the service answers an aged key).
using ExpiredAnswer = std::function<bool(const JsonDocument& answer)>;

// call_gateway with the login's session. An answer that says the login is no longer valid
// (an expiry code, or `also_expired`) goes to login.renew_after_expiry; when that renewed the
// key, the calls go out once more with it. `outcome` tells about the last answer, its
// login_expired set when it still said so.
bool call_gateway(GatewayLogin& login, std::span<const GatewayCall> calls,
                  const Endpoints& endpoints, JsonDocument& answer,
                  ServiceOutcome* outcome = nullptr, const ExpiredAnswer& also_expired = {});

}  // namespace zarvex
