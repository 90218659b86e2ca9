#pragma once
// The avatar box is the login button. A click runs the login window, stores the account in the
// session, and shows either the account's round picture and "状态：已登录", or the built-in
// default avatar and "状态：未登录".

#include <QLabel>
#include <QWidget>
#include <string>

#include "platform/ui_port.h"
#include "service/endpoints.h"
#include "service/key_renewal.h"
#include "session/login_slots.h"
#include "session/session.h"

namespace zarvex {

// The click on the avatar box `avatar_box` (图片框_头像). When a login completed earlier, the
// user is asked first whether to log in again; No changes nothing. A login known to be
// expired is not asked about: the login window opens at once. Runs on the GUI thread and
// returns when the login window has closed and the picture is shown. `results` are the login
// result slots (the program uses the process's own).
void sign_in(QWidget* parent, Session& session, const Endpoints& endpoints, QLabel* avatar_box,
             Ui& ui, LoginSlots& results);

// The same for a login that lasts: the login window's browser keeps its cookies under
// `login_folder` (UTF-8), and a completed login is remembered there for the next start. An
// empty folder keeps the login for this run only.
void sign_in(QWidget* parent, Session& session, const Endpoints& endpoints, QLabel* avatar_box,
             Ui& ui, LoginSlots& results, const std::string& login_folder);

// At start: the login remembered in `login_folder` signs the program in again without the
// login window: the session and the slots get it back and the avatar box its round picture;
// the caller shows login_state_text. False (nothing changed) when none is remembered.
bool restore_sign_in(Session& session, QLabel* avatar_box, LoginSlots& results,
                     const std::string& login_folder);

// What status part 2 shows for a signed-in session (GBK): "状态：已登录", the line saying
// that downloads still need the site's login, or "登录已过期，请重新登录" for a login the
// service no longer takes or whose key is past its lifetime.
std::string login_state_text(const Session& session, const Endpoints& endpoints);

// A signed-in session whose login is known to be no longer valid.
bool login_known_expired(const Session& session);

// What the window shows of a renewal (the login keeper's listener; any thread): a renewed
// login's state, "登录已过期，请重新登录" in status part 2, or "登录续期失败：…" in part 0.
void show_renewal(const RenewalResult& result, const Session& session, const Endpoints& endpoints,
                  Ui& ui);

// Signing out: forgets the remembered login and every cookie of the login browser's profile,
// empties the session and the slots (a login window closed later brings no account back), and
// shows the default avatar and "状态：未登录".
void sign_out(Session& session, QLabel* avatar_box, Ui& ui, LoginSlots& results,
              const std::string& login_folder);

}  // namespace zarvex
