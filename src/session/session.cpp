/*
 * Every accessor of the shared record holds the one mutex for its whole body.
 */
#include "session/session.h"

#include <utility>

#include "session/session_keys.h"

namespace zarvex {

SessionRecord Session::snapshot() const {
  std::lock_guard lock(mutex_);
  return record_;
}

void Session::store(std::string uin, std::string cookie, std::string g_tk, KeyAge key) {
  std::lock_guard lock(mutex_);
  record_.uin = std::move(uin);
  record_.cookie = std::move(cookie);
  record_.g_tk = std::move(g_tk);
  // Every change of the cookie text recomputes site_key from it, so the two never disagree.
  record_.site_key = site_key_of(record_.cookie);
  record_.key = key;
  record_.expired = false;
}

bool Session::logged_in() const {
  std::lock_guard lock(mutex_);
  return record_.logged_in;
}

void Session::set_logged_in(bool value) {
  std::lock_guard lock(mutex_);
  record_.logged_in = value;
}

std::string Session::cookie() const {
  std::lock_guard lock(mutex_);
  return record_.cookie;
}

void Session::set_cookie(std::string cookie) {
  std::lock_guard lock(mutex_);
  record_.cookie = std::move(cookie);
  record_.site_key = site_key_of(record_.cookie);
}

void Session::update_cookie(const std::function<std::string(const std::string&)>& merge) {
  std::lock_guard lock(mutex_);
  // The read and the write happen under one lock, so no other change can fall between them.
  record_.cookie = merge(record_.cookie);
  record_.site_key = site_key_of(record_.cookie);
}

void Session::set_key_age(KeyAge key) {
  std::lock_guard lock(mutex_);
  record_.key = key;
}

void Session::mark_expired() {
  std::lock_guard lock(mutex_);
  record_.expired = true;
}

bool Session::take_renewed_key(const std::string& renewed_key,
                               const std::function<std::string(const std::string&)>& rewrite,
                               KeyAge key) {
  std::lock_guard lock(mutex_);
  // A different site key means another login replaced the one that was renewed; that login is left
  // untouched.
  if (record_.site_key != renewed_key) return false;
  record_.cookie = rewrite(record_.cookie);
  record_.site_key = site_key_of(record_.cookie);
  record_.key = key;
  record_.expired = false;
  return true;
}

}  // namespace zarvex
