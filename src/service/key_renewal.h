#pragma once
// The renewal of the site's key: one gateway request, music.login.LoginServer / Login, sent
// with the session's cookies and its renewal tokens; the answer's credential is the new key.
// The request and the reading of its answer; login_keeper.h decides when it is made.

#include <string>
#include <string_view>

#include "json/json_document.h"
#include "service/endpoints.h"
#include "service/login_credential.h"
#include "service/service_outcome.h"
#include "session/session.h"

namespace zarvex {

enum class RenewalState {
  not_due,  // nothing done: the key is young enough (or there is no login to renew)
  renewed,  // a new key is in the session (and saved)
  expired,  // the login is no longer valid and cannot be renewed: sign in again
  failed,   // no new key this time (no answer, 2001, another code); the key is kept
};

struct RenewalResult {
  RenewalState state = RenewalState::not_due;
  std::string reason;          // why it failed, in the user's words (UTF-8); empty otherwise
  LoginCredential credential;  // renewed: what the answer gave
};

// The request's "comm": the app, the login kind, no account, a fresh guid (32 hex digits).
std::string renewal_comm(LoginKind kind, std::string_view guid);
// Its "param": the renewal tokens of the session's cookie text and its key; the QQ login's
// account number as a JSON number, the WeChat login's wxuin as a text.
std::string renewal_param(const SessionRecord& session, LoginKind kind);

// What a renewal's answer means. `answered` is call_gateway's result for it.
RenewalResult read_renewal_answer(bool answered, const ServiceOutcome& outcome,
                                  const JsonDocument& answer);

// Sends the renewal for `session` (one request, bounded by the endpoints' deadline).
RenewalResult request_renewal(const SessionRecord& session, const Endpoints& endpoints);

// What the user is told when a renewal failed (UTF-8): "登录续期失败：" and the reason.
std::string renewal_failed_text(std::string_view reason);

}  // namespace zarvex
