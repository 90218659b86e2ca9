#pragma once
// The avatar box is the login button. A click runs the login window, stores the account in the
// session, and shows either the account's round picture and "状态：已登录", or the built-in
// default avatar and "状态：未登录".

#include <QLabel>
#include <QWidget>
#include <string>

#include "platform/ui_port.h"
#include "service/endpoints.h"
#include "session/login_slots.h"
#include "session/session.h"

namespace zarvex {

// The click on the avatar box `avatar_box` (图片框_头像). When a login completed earlier, the
// user is asked first whether to log in again; No changes nothing. Runs on the GUI thread and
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

// What status part 2 shows for a signed-in session (GBK): "状态：已登录", or the line saying
// that downloads still need the site's login.
std::string login_state_text(const Session& session, const Endpoints& endpoints);

// Signing out: forgets the remembered login and every cookie of the login browser's profile,
// empties the session and the slots (a login window closed later brings no account back), and
// shows the default avatar and "状态：未登录".
void sign_out(Session& session, QLabel* avatar_box, Ui& ui, LoginSlots& results,
              const std::string& login_folder);

}  // namespace zarvex
