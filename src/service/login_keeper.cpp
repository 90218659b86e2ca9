#include "service/login_keeper.h"

#include <optional>
#include <utility>

#include "session/session_file.h"

namespace zarvex {
namespace {

// A renewal that failed is not tried again for this long when a request finds the login no
// longer valid: the songs of one batch do not each ask again. The next occasion
// (renew_if_due) always asks.
constexpr std::int64_t kRetryPause = 60;

}  // namespace

LoginKeeper::LoginKeeper(Session& session, Endpoints endpoints, std::string login_folder, Clock now)
    : session_(session),
      endpoints_(std::move(endpoints)),
      login_folder_(std::move(login_folder)),
      now_(std::move(now)) {}

SessionRecord LoginKeeper::current() {
  return session_.snapshot();
}

bool LoginKeeper::known_expired() {
  const SessionRecord session = session_.snapshot();
  return session.expired || key_expired(session.key, now_());
}

RenewalResult LoginKeeper::renew_if_due() {
  RenewalResult result;
  {
    std::lock_guard lock(renewal_mutex_);
    const SessionRecord session = session_.snapshot();
    if (!session.logged_in || session.site_key.empty()) return result;
    const std::int64_t now = now_();
    if (!session.expired && !renewal_due(session.key, now)) return result;
    if (has_renewal_tokens(session.cookie)) {
      result = renew(session);
    } else if (session.expired || key_expired(session.key, now)) {
      result = expire();
    } else {
      return result;  // due, but nothing to renew with until it expires
    }
  }
  tell(result);
  return result;
}

bool LoginKeeper::renew_after_expiry(const SessionRecord& sent) {
  RenewalResult result;
  {
    std::lock_guard lock(renewal_mutex_);
    const SessionRecord session = session_.snapshot();
    // Renewed (or signed in anew) since the request went out: ask again with that key.
    if (session.site_key != sent.site_key) return !session.site_key.empty() && !session.expired;
    // Nobody signed in, or no site login: nothing to renew, and no login that expired.
    if (!session.logged_in || session.site_key.empty()) return false;
    session_.mark_expired();
    if (!has_renewal_tokens(session.cookie)) {
      result = expire();
    } else if (failed_key_ == session.site_key && now_() - failed_at_ < kRetryPause) {
      return false;  // told already; the next occasion asks again
    } else {
      result = renew(session);
    }
  }
  tell(result);
  return result.state == RenewalState::renewed;
}

RenewalResult LoginKeeper::renew(const SessionRecord& session) {
  RenewalResult result = request_renewal(session, endpoints_);
  if (result.state == RenewalState::expired) {
    session_.mark_expired();
  } else if (result.state == RenewalState::failed) {
    failed_key_ = session.site_key;
    failed_at_ = now_();
  } else if (result.state == RenewalState::renewed) {
    const LoginKind kind = login_kind_of(session.cookie);
    const LoginCredential& credential = result.credential;
    const bool taken = session_.take_renewed_key(
        session.site_key,
        [&](const std::string& cookie) { return renewed_cookie(cookie, credential, kind); },
        key_age_of(credential, now_()));
    // A new login came meanwhile: its key stands, and nothing is saved over it.
    if (!taken) return RenewalResult{};
    failed_key_.clear();
    save();
  }
  return result;
}

RenewalResult LoginKeeper::expire() {
  session_.mark_expired();
  RenewalResult result;
  result.state = RenewalState::expired;
  return result;
}

void LoginKeeper::save() {
  if (login_folder_.empty()) return;
  const SessionRecord session = session_.snapshot();
  // Only the login remembered there: one signed out, or another account's, is left alone.
  const std::optional<StoredSession> stored = load_session(login_folder_);
  if (!stored || stored->uin != session.uin) return;
  StoredSession renewed = *stored;
  renewed.cookie = session.cookie;
  renewed.g_tk = session.g_tk;
  renewed.key = session.key;
  save_session_keeping_picture(login_folder_, renewed);
}

void LoginKeeper::tell(const RenewalResult& result) {
  if (!listener_ || result.state == RenewalState::not_due) return;
  {
    std::lock_guard lock(told_mutex_);
    const std::string key = session_.snapshot().site_key;
    // The same bad news about the same key is told once.
    if (result.state != RenewalState::renewed && result.state == last_told_ && key == told_key_) {
      return;
    }
    last_told_ = result.state;
    told_key_ = key;
  }
  listener_(result);
}

}  // namespace zarvex
