#pragma once
// The remembered login: the last signed-in account (number, cookie text with the site's key and
// the tokens that renew it, g_tk, the key's creation time and lifetime) and its round picture,
// kept in the login data folder. Both front ends read and write it: the desktop program and the
// terminal client sign in with the same login, and either one's renewal is the other's next
// start. The files hold cookies and are readable by the user alone (mode 0600, in a 0700
// folder), and are written beside and renamed, so a reader never sees half a file.

#include <optional>
#include <string>

#include "session/session.h"

namespace zarvex {

struct StoredSession {
  std::string uin;
  std::string cookie;
  std::string g_tk;
  std::string avatar_png;  // the round picture shown last; may be empty
  // When the site's key was made and how long it lasts. A file written before these were kept
  // reads them from the cookie text (psrf_musickey_createtime), else as unknown.
  KeyAge key;
};

// Writes the session into `login_folder` (UTF-8), replacing what was there. False when it
// cannot be written, or when a text holds a line break (the file keeps one text a line).
bool save_session(const std::string& login_folder, const StoredSession& session);

// The same with the picture saved last left as it is (a renewal changes the key, not the
// account).
bool save_session_keeping_picture(const std::string& login_folder, const StoredSession& session);

// Keeps `avatar_png` as the picture of the login remembered in `login_folder`, when that login
// is still account `uin`'s (a login made by the terminal client has none yet). False otherwise.
bool remember_avatar(const std::string& login_folder, const std::string& uin,
                     const std::string& avatar_png);

// The session saved last, or nullopt when there is none (or it is no session file).
std::optional<StoredSession> load_session(const std::string& login_folder);

// Forgets the saved session; true when none is left.
bool forget_session(const std::string& login_folder);

}  // namespace zarvex
