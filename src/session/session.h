#pragma once
// The signed-in account: its number, the login cookie text and the g_tk hash, whether a
// login completed, how old the site's key is and whether the service has said the login is no
// longer valid. The GUI thread writes it at login while workers read it (and a renewal
// rewrites its key), so every access takes the lock; workers act on a snapshot.

#include <functional>
#include <mutex>
#include <string>

#include "session/key_age.h"

namespace zarvex {

struct SessionRecord {
  std::string uin;     // account number (GBK/ASCII digits); empty until the first login
  std::string cookie;  // "name=value; name=value" of the login page, merged with answer cookies
  std::string g_tk;    // decimal hash of the skey cookie
  // The site's own login key (qqmusic_key, else qm_keyst) found in the cookie text; "" when the
  // site has not signed in. Kept in step with the cookie text by every change of it.
  std::string site_key;
  bool logged_in = false;
  KeyAge key;            // when the site's key was made and how long it lasts
  bool expired = false;  // the service said the login is no longer valid (until a new key)
};

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // A plain copy of all fields, taken at once.
  SessionRecord snapshot() const;

  // Replaces the three texts and the key's age together (the login result); logged_in is left
  // as it is, and a login stored anew is not known to be expired.
  void store(std::string uin, std::string cookie, std::string g_tk, KeyAge key = {});

  bool logged_in() const;
  void set_logged_in(bool value);

  std::string cookie() const;
  void set_cookie(std::string cookie);
  // Replaces the cookie text by merge(current cookie text) under the lock, so two merges never
  // lose each other's cookies. `merge` must not call back into this object.
  void update_cookie(const std::function<std::string(const std::string&)>& merge);

  void set_key_age(KeyAge key);
  // The service answered that the login is no longer valid.
  void mark_expired();
  // A renewal's result: the cookie text becomes rewrite(current cookie text), with the new key,
  // and the key's age becomes `key` — but only while the session's key is still `renewed_key`
  // (a login made meanwhile is not overwritten). True when it was taken; the login is then no
  // longer known to be expired. `rewrite` must not call back into this object.
  bool take_renewed_key(const std::string& renewed_key,
                        const std::function<std::string(const std::string&)>& rewrite, KeyAge key);

 private:
  mutable std::mutex mutex_;
  SessionRecord record_;
};

}  // namespace zarvex
