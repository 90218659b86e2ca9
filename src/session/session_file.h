#pragma once
// The remembered login: the last signed-in account (number, cookie text, g_tk) and its round
// picture, kept in the login data folder so the next start is signed in without a new login.
// The files hold cookies and are readable by the user alone (mode 0600, in a 0700 folder).

#include <optional>
#include <string>

#include "session/session.h"

namespace zarvex {

struct StoredSession {
  std::string uin;
  std::string cookie;
  std::string g_tk;
  std::string avatar_png;  // the round picture shown last; may be empty
};

// Writes the session into `login_folder` (UTF-8), replacing what was there. False when it
// cannot be written, or when a text holds a line break (the file keeps one text a line).
bool save_session(const std::string& login_folder, const StoredSession& session);

// The session saved last, or nullopt when there is none (or it is no session file).
std::optional<StoredSession> load_session(const std::string& login_folder);

// Forgets the saved session; true when none is left.
bool forget_session(const std::string& login_folder);

}  // namespace zarvex
