#pragma once
// Keeps the signed-in account's login working: the one routine that renews the site's key,
// used by both front ends. It renews when the key is older than 12 hours or past half its
// lifetime and the session holds the renewal tokens — at start, before a download batch, and
// when a gateway answer says the login is no longer valid (it is the GatewayLogin of those
// requests). A renewal rewrites the session's cookies (the gateway's g_tk follows the new
// key) and saves the remembered login. A login past its lifetime that cannot be renewed, or
// that the service calls no longer valid, is marked expired.
//
// Threads: every call may block on the network and runs on a worker (or the terminal's own
// thread), never on the GUI thread. Renewals never run two at once: a call that comes while
// one runs waits for it and takes its key. The listener is called on the caller's thread,
// with no lock held, and tells a failure once until a renewal succeeds.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "service/endpoints.h"
#include "service/gateway_login.h"
#include "service/key_renewal.h"
#include "session/session.h"

namespace zarvex {

class LoginKeeper : public GatewayLogin {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix seconds
  using Listener = std::function<void(const RenewalResult&)>;

  // `login_folder` (UTF-8) holds the remembered login a renewal saves; "" for a login that is
  // not remembered (a --cookie run). `session` must outlive the keeper.
  LoginKeeper(Session& session, Endpoints endpoints, std::string login_folder,
              Clock now = unix_now);

  // Told of every renewal, of a login found expired, and of a failed renewal (once until a
  // renewal succeeds or a new login is stored). Set before the keeper is used.
  void set_listener(Listener listener) { listener_ = std::move(listener); }

  // The occasions (start, a download batch): renews when the key is due and the session can be
  // renewed; marks the login expired when its key is past its lifetime and it cannot be.
  RenewalResult renew_if_due();

  // GatewayLogin.
  SessionRecord current() override;
  bool known_expired() override;
  bool renew_after_expiry(const SessionRecord& sent) override;

  Session& session() { return session_; }
  std::int64_t now() const { return now_(); }

 private:
  // The renewal itself, under renewal_mutex_.
  RenewalResult renew(const SessionRecord& session);
  RenewalResult expire();
  // Saves the session's login as it is now (when the keeper has a login folder).
  void save();
  // The listener, for results worth telling.
  void tell(const RenewalResult& result);

  Session& session_;
  const Endpoints endpoints_;
  const std::string login_folder_;
  const Clock now_;
  Listener listener_;
  std::mutex renewal_mutex_;  // one renewal at a time
  std::mutex told_mutex_;
  RenewalState last_told_ = RenewalState::not_due;
  std::string told_key_;  // the site key the last told result was about
  // The key whose renewal failed last, and when (under renewal_mutex_).
  std::string failed_key_;
  std::int64_t failed_at_ = 0;
};

}  // namespace zarvex
