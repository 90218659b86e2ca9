#pragma once
// What the stand-in remembers of the logins it made (today's era): the site keys it issued
// and when, the tokens that renew them, and the QR code logins on their way (codes, their
// states, the check_sig signatures, p_skey values and authorisation codes). Shared by the
// site, QR and gateway routes; every call takes the lock, so the servers' threads may call
// it at once.
//
// Keys it did not issue (a test's own cookie text) count as valid: the stand-in checks their
// token, not their age.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace zarvex::standin {

// What a login request answers: the site's key and the tokens that renew it.
struct IssuedLogin {
  std::string uin;  // digits, no leading zero
  std::string musickey;
  std::int64_t created = 0;  // Unix seconds
  std::string refresh_token;
  std::string access_token;
  std::string openid;
  std::string unionid;
  std::string encrypt_uin;
};

enum class KeyState { unknown, valid, expired };

struct QrLoginState {
  std::string text;       // what the code says
  std::string png;        // its picture
  int state = 66;         // 66 waiting, 67 scanned, 65 expired, 68 refused, 0 confirmed
  std::string uin;        // confirmed: the account
  std::string ptsigx;     // confirmed: the check_sig signature
  std::string check_sig;  // confirmed: the address the answer names
};

class LoginRegistry {
 public:
  static LoginRegistry& instance();

  // Keys expire after this many seconds; 0 (the default): never.
  void set_key_lifetime(std::int64_t seconds);
  // The lifetime the answers name (keyExpiresIn): the set one, else three days.
  std::int64_t named_key_lifetime() const;
  // The renewal answers every request with this code instead of renewing; 0: renews.
  void set_renewal_code(int code);
  int renewal_code() const;

  // A new key and tokens for the account (a site login, a QR code login).
  IssuedLogin issue(const std::string& uin);
  KeyState key_state(const std::string& key) const;
  // Every key issued so far counts `seconds` older (a test's way to age a login).
  void age_keys(std::int64_t seconds);
  // The login the refresh token renews; nullopt when it renews none.
  std::optional<IssuedLogin> login_of_refresh_token(const std::string& token) const;
  // A new key for the login of `refresh_token` (tokens kept but the access token).
  std::optional<IssuedLogin> renew(const std::string& refresh_token);

  // QR codes: a new code (its qrsig cookie value), the latest one, a state step.
  std::string add_qr(QrLoginState code);
  std::optional<QrLoginState> qr(const std::string& qrsig) const;
  std::optional<std::string> latest_qr() const;
  void set_qr(const std::string& qrsig, const QrLoginState& code);
  // check_sig's signature → the account, once.
  std::optional<std::string> take_signature(const std::string& ptsigx);
  // p_skey values the check_sig handed out → the account.
  void add_p_skey(const std::string& p_skey, const std::string& uin);
  std::optional<std::string> account_of_p_skey(const std::string& p_skey) const;
  // Authorisation codes → the account, once.
  void add_code(const std::string& code, const std::string& uin);
  std::optional<std::string> take_code(const std::string& code);

 private:
  mutable std::mutex mutex_;
  std::int64_t key_lifetime_ = 0;
  int renewal_code_ = 0;
  std::map<std::string, IssuedLogin> by_key_;
  std::map<std::string, std::string> key_of_refresh_;  // refresh token → current key
  std::map<std::string, QrLoginState> qr_;
  std::string latest_qr_;
  std::map<std::string, std::string> signatures_;
  std::map<std::string, std::string> p_skeys_;
  std::map<std::string, std::string> codes_;
};

// The login routes' hash: h = seed; h += (h << 5) + byte; h & 0x7fffffff.
long long login_hash33(const std::string& text, unsigned long long seed);

}  // namespace zarvex::standin
