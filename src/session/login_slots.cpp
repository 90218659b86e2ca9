/*
 * Gates the reading of the login page's cookies: begin_completion claims a single completion, and
 * finish_completion or abandon_completion must follow to release it. remember and clear set the
 * kept result directly and leave busy_ alone.
 */
#include "session/login_slots.h"

#include <utility>

#include "session/login_address.h"
#include "session/session_keys.h"

namespace zarvex {

bool LoginSlots::begin_completion(std::string_view address) {
  if (busy_ || !carries_login_completion(address)) return false;
  busy_ = true;
  return true;
}

void LoginSlots::finish_completion(std::string cookie) {
  // The keys are derived before the cookie is moved into the result, which would leave it empty.
  SessionKeys keys = derive_session_keys(cookie);
  result_.cookie = std::move(cookie);
  result_.g_tk = std::move(keys.g_tk);
  result_.uin = std::move(keys.uin);
  result_.ok = true;
  busy_ = false;
}

void LoginSlots::remember(std::string uin, std::string cookie, std::string g_tk) {
  result_.uin = std::move(uin);
  result_.cookie = std::move(cookie);
  result_.g_tk = std::move(g_tk);
  result_.ok = true;
}

void LoginSlots::abandon_completion() {
  busy_ = false;
}

void LoginSlots::clear() {
  result_ = LoginResult{};
}

}  // namespace zarvex
