#include "ui/login/sign_in.h"

#include <QByteArray>
#include <QPixmap>
#include <string>

#include "platform/codepage.h"
#include "service/gateway_login.h"
#include "session/session_file.h"
#include "ui/built_in_picture.h"
#include "ui/login/avatar_fetch.h"
#include "ui/login/login_profile.h"
#include "ui/login/login_window.h"
#include "ui/login/round_avatar.h"

namespace zarvex {

namespace {

struct SignInTexts {
  std::string relogin_question = gbk_from_utf8("已经登录一个QQ账户了，要重新登录吗？");
  std::string relogin_caption = gbk_from_utf8("提示");
  std::string logged_in = gbk_from_utf8("状态：已登录");
  // Signed in at the account service, but not at the music site: searching works, downloads
  // need the site's key; a click on the avatar offers the login again.
  std::string logged_in_without_site = gbk_from_utf8("状态：已登录（下载需登录QQ音乐）");
  std::string logged_out = gbk_from_utf8("状态：未登录");
  std::string expired = gbk_from_utf8(login_expired_text);
};

const SignInTexts& texts() {
  static const SignInTexts t;
  return t;
}

void show_signed_out(QLabel* avatar_box, Ui& ui) {
  avatar_box->setPixmap(built_in_picture(QStringLiteral("default_avatar")));
  ui.set_status_text(status_login, texts().logged_out);
}

// The round picture (PNG bytes; none after a failed fetch).
void show_round_avatar(const std::string& picture, QLabel* avatar_box) {
  // A failed fetch leaves the box without a picture; the login itself still counts.
  if (picture.empty()) {
    avatar_box->clear();
  } else {
    avatar_box->setPixmap(QPixmap::fromImage(decode_png(QByteArray::fromStdString(picture))));
  }
}

}  // namespace

bool login_known_expired(const Session& session) {
  const SessionRecord record = session.snapshot();
  return record.logged_in && (record.expired || key_expired(record.key, unix_now()));
}

std::string login_state_text(const Session& session, const Endpoints& endpoints) {
  if (login_known_expired(session)) return texts().expired;
  return endpoints.site_login && session.snapshot().site_key.empty()
             ? texts().logged_in_without_site
             : texts().logged_in;
}

void show_renewal(const RenewalResult& result, const Session& session, const Endpoints& endpoints,
                  Ui& ui) {
  switch (result.state) {
    case RenewalState::renewed:
      ui.set_status_text(status_login, login_state_text(session, endpoints));
      break;
    case RenewalState::expired:
      ui.set_status_text(status_login, texts().expired);
      break;
    case RenewalState::failed:
      ui.set_status_text(status_service, gbk_from_utf8(renewal_failed_text(result.reason)));
      break;
    case RenewalState::not_due:
      break;
  }
}

void sign_in(QWidget* parent, Session& session, const Endpoints& endpoints, QLabel* avatar_box,
             Ui& ui, LoginSlots& results) {
  sign_in(parent, session, endpoints, avatar_box, ui, results, std::string());
}

void sign_in(QWidget* parent, Session& session, const Endpoints& endpoints, QLabel* avatar_box,
             Ui& ui, LoginSlots& results, const std::string& login_folder) {
  // An expired login is offered the login window at once: there is no login to keep.
  if (session.logged_in() && !login_known_expired(session) &&
      !ui.ask_yes_no(texts().relogin_question, texts().relogin_caption, MessageIcon::information)) {
    return;
  }
  // A window closed without a login gives back the session as it is now (its key may have
  // been renewed since it completed), and the session keeps its key's age.
  const SessionRecord before = session.snapshot();
  if (before.logged_in) results.remember(before.uin, before.cookie, before.g_tk);
  const LoginResult result = run_login(parent, endpoints, results, login_profile(login_folder));
  const bool same_login = before.logged_in && result.cookie == before.cookie;
  if (!same_login) {
    session.store(result.uin, result.cookie, result.g_tk, key_age_of(result.cookie, unix_now()));
  }

  if (result.ok) {
    const std::string picture = make_round_avatar(fetch_avatar(session.snapshot(), endpoints));
    session.set_logged_in(true);
    show_round_avatar(picture, avatar_box);
    ui.set_status_text(status_login, login_state_text(session, endpoints));
    // Remembered for the next start; a login that cannot be saved still counts for this run.
    if (!login_folder.empty()) {
      const SessionRecord now = session.snapshot();
      save_session(login_folder, {now.uin, now.cookie, now.g_tk, picture, now.key});
    }
  } else {
    session.set_logged_in(false);
    show_signed_out(avatar_box, ui);
  }
}

bool restore_sign_in(Session& session, QLabel* avatar_box, LoginSlots& results,
                     const std::string& login_folder) {
  if (login_folder.empty()) return false;
  const std::optional<StoredSession> stored = load_session(login_folder);
  if (!stored) return false;
  session.store(stored->uin, stored->cookie, stored->g_tk, stored->key);
  session.set_logged_in(true);
  // As saved: a login the terminal client made has its account number from the service, not
  // from a "uin=o…" cookie.
  results.remember(stored->uin, stored->cookie, stored->g_tk);
  // The browser's profile, and with it the web engine, starts only with the next login window.
  show_round_avatar(stored->avatar_png, avatar_box);
  return true;
}

void sign_out(Session& session, QLabel* avatar_box, Ui& ui, LoginSlots& results,
              const std::string& login_folder) {
  if (!login_folder.empty()) {
    forget_session(login_folder);
    login_profile(login_folder).clear_all_cookies();
  }
  session.store({}, {}, {});
  session.set_logged_in(false);
  results.clear();
  show_signed_out(avatar_box, ui);
}

}  // namespace zarvex
