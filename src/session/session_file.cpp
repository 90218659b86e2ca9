/*
 * Keeps the remembered login as two files in the login folder: a text file of "name=value" lines
 * and a picture. The writers first check that each text fits on one line and that the folder
 * exists, then write each file with mode 0600. load_session reads the lines back, and the key's
 * age falls back to what the cookie text gives. remember_avatar and forget_session act on the same
 * two paths.
 */
#include "session/session_file.h"

#include <charconv>
#include <string_view>

#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/places.h"

namespace zarvex {
namespace {

// Owner read and write only.
constexpr unsigned kPrivate = 0600;

std::string session_path(const std::string& login_folder) {
  return gbk_from_utf8(login_folder + "/session");
}

std::string avatar_path(const std::string& login_folder) {
  return gbk_from_utf8(login_folder + "/avatar.png");
}

// A line break would split a value into a line of its own, which the loader would misread.
bool one_line(std::string_view text) {
  return text.find_first_of("\r\n") == std::string_view::npos;
}

std::string session_text(const StoredSession& session) {
  return "uin=" + session.uin + "\ncookie=" + session.cookie + "\ng_tk=" + session.g_tk +
         "\nkey_created=" + std::to_string(session.key.created) +
         "\nkey_lifetime=" + std::to_string(session.key.lifetime) + "\n";
}

// The texts are checked first, so the folder is created only for a session that can be written.
bool writable(const std::string& login_folder, const StoredSession& session) {
  return one_line(session.uin) && one_line(session.cookie) && one_line(session.g_tk) &&
         create_private_folder(login_folder);
}

// A whole positive number of seconds, else `fallback`.
std::int64_t seconds_or(std::string_view text, std::int64_t fallback) {
  std::int64_t value = 0;
  // The whole text must be digits: "42" gives 42, while "", "0", "-5" and "12x" give the fallback.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value > 0 ? value : fallback;
}

}  // namespace

bool save_session(const std::string& login_folder, const StoredSession& session) {
  if (!writable(login_folder, session)) return false;
  // The picture first: a session file never names an account whose picture is another's.
  if (session.avatar_png.empty()) {
    // A session without a picture deletes the old one, so no other account's picture remains.
    delete_file(avatar_path(login_folder));
  } else if (!write_file(avatar_path(login_folder), session.avatar_png, kPrivate)) {
    return false;
  }
  return write_file(session_path(login_folder), session_text(session), kPrivate);
}

bool save_session_keeping_picture(const std::string& login_folder, const StoredSession& session) {
  if (!writable(login_folder, session)) return false;
  return write_file(session_path(login_folder), session_text(session), kPrivate);
}

bool remember_avatar(const std::string& login_folder, const std::string& uin,
                     const std::string& avatar_png) {
  // The stored uin is compared, so a picture is only written for the account that is saved now.
  const std::optional<StoredSession> stored = load_session(login_folder);
  if (!stored || stored->uin != uin || avatar_png.empty()) return false;
  return write_file(avatar_path(login_folder), avatar_png, kPrivate);
}

std::optional<StoredSession> load_session(const std::string& login_folder) {
  const std::optional<std::string> text = read_file(session_path(login_folder));
  if (!text) return std::nullopt;
  StoredSession session;
  bool has_account = false;
  std::string created, lifetime;
  std::size_t pos = 0;
  while (pos < text->size()) {
    std::size_t end = text->find('\n', pos);
    if (end == std::string::npos) end = text->size();
    const std::string_view line = std::string_view(*text).substr(pos, end - pos);
    // After the last line pos moves past the end, which ends the loop.
    pos = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = line.substr(0, equals);
    // Only the first "=" splits the line, so a cookie value that holds "=" stays whole.
    const std::string value(line.substr(equals + 1));
    if (name == "uin") {
      session.uin = value;
      has_account = true;
    }
    // A name found again replaces the earlier value; unknown names are ignored.
    if (name == "cookie") session.cookie = value;
    if (name == "g_tk") session.g_tk = value;
    if (name == "key_created") created = value;
    if (name == "key_lifetime") lifetime = value;
  }
  // A file without a uin line is taken as no session at all.
  if (!has_account) return std::nullopt;
  // The age comes from the cookie text first, and the stored fields override it only when they
  // hold a positive number.
  session.key = key_age_of(session.cookie, 0);
  session.key.created = seconds_or(created, session.key.created);
  session.key.lifetime = seconds_or(lifetime, default_key_lifetime);
  // A missing picture file reads as an empty picture.
  session.avatar_png = read_file(avatar_path(login_folder)).value_or("");
  return session;
}

bool forget_session(const std::string& login_folder) {
  delete_file(session_path(login_folder));
  delete_file(avatar_path(login_folder));
  // The result checks what is left on disk rather than what the deletes returned, so files that
  // were already absent also count as forgotten.
  return !path_exists(session_path(login_folder)) && !path_exists(avatar_path(login_folder));
}

}  // namespace zarvex
