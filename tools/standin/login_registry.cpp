#include "login_registry.h"

#include <ctime>

#include "random_text.h"

namespace zarvex::standin {

namespace {

constexpr std::int64_t kThreeDays = 3 * 24 * 3600;

std::int64_t now_seconds() {
  return static_cast<std::int64_t>(std::time(nullptr));
}

}  // namespace

// A function-local static is built on first use, and C++ makes that initialisation thread-safe.
LoginRegistry& LoginRegistry::instance() {
  static LoginRegistry registry;
  return registry;
}

void LoginRegistry::set_key_lifetime(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  key_lifetime_ = seconds;
}

std::int64_t LoginRegistry::named_key_lifetime() const {
  std::lock_guard lock(mutex_);
  // Any value of 0 or below names three days, 259200 seconds.
  return key_lifetime_ > 0 ? key_lifetime_ : kThreeDays;
}

void LoginRegistry::set_renewal_code(int code) {
  std::lock_guard lock(mutex_);
  renewal_code_ = code;
}

int LoginRegistry::renewal_code() const {
  std::lock_guard lock(mutex_);
  return renewal_code_;
}

IssuedLogin LoginRegistry::issue(const std::string& uin) {
  IssuedLogin login;
  login.uin = uin;
  login.musickey = "Q_H_L_" + random_alnum(48);
  login.created = now_seconds();
  login.refresh_token = random_hex_upper(32);
  login.access_token = random_hex_upper(32);
  login.openid = random_hex_upper(32);
  login.unionid = "UID_" + random_alnum(24);
  login.encrypt_uin = "oK" + random_alnum(20);
  // The random values are made before the lock is taken; only the two map writes happen under it,
  // and a repeated key text would overwrite its entry.
  std::lock_guard lock(mutex_);
  by_key_[login.musickey] = login;
  key_of_refresh_[login.refresh_token] = login.musickey;
  return login;
}

KeyState LoginRegistry::key_state(const std::string& key) const {
  std::lock_guard lock(mutex_);
  const auto it = by_key_.find(key);
  if (it == by_key_.end()) return KeyState::unknown;
  // Example: lifetime 60 and created 100 give expired from now 160 on. With lifetime 0, no key
  // ever expires.
  if (key_lifetime_ > 0 && now_seconds() - it->second.created >= key_lifetime_)
    return KeyState::expired;
  return KeyState::valid;
}

void LoginRegistry::age_keys(std::int64_t seconds) {
  std::lock_guard lock(mutex_);
  // Only keys already stored shift; a key issued afterwards starts at the current time.
  for (auto& [key, login] : by_key_)
    login.created -= seconds;
}

std::optional<IssuedLogin> LoginRegistry::login_of_refresh_token(const std::string& token) const {
  std::lock_guard lock(mutex_);
  const auto key = key_of_refresh_.find(token);
  if (key == key_of_refresh_.end()) return std::nullopt;
  return by_key_.at(key->second);
}

std::optional<IssuedLogin> LoginRegistry::renew(const std::string& refresh_token) {
  std::lock_guard lock(mutex_);
  const auto key = key_of_refresh_.find(refresh_token);
  if (key == key_of_refresh_.end()) return std::nullopt;
  // The old key lasts its own lifetime; the new one starts now.
  IssuedLogin login = by_key_.at(key->second);
  // The old entry stays in by_key_, so key_state still knows it; only the refresh token's entry
  // moves to the new key, which the next renewal must then present with the new access token.
  login.musickey = "Q_H_L_" + random_alnum(48);
  login.created = now_seconds();
  login.access_token = random_hex_upper(32);
  by_key_[login.musickey] = login;
  key->second = login.musickey;
  return login;
}

std::string LoginRegistry::add_qr(QrLoginState code) {
  const std::string qrsig = random_alnum(40);
  std::lock_guard lock(mutex_);
  qr_[qrsig] = std::move(code);
  // latest_qr_ names the most recently added code, even when an older one is later changed through
  // set_qr.
  latest_qr_ = qrsig;
  return qrsig;
}

std::optional<QrLoginState> LoginRegistry::qr(const std::string& qrsig) const {
  std::lock_guard lock(mutex_);
  const auto it = qr_.find(qrsig);
  if (it == qr_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> LoginRegistry::latest_qr() const {
  std::lock_guard lock(mutex_);
  if (latest_qr_.empty()) return std::nullopt;
  return latest_qr_;
}

void LoginRegistry::set_qr(const std::string& qrsig, const QrLoginState& code) {
  std::lock_guard lock(mutex_);
  qr_[qrsig] = code;
  // Only a state carrying a signature registers it, once per confirmation, for take_signature.
  if (!code.ptsigx.empty()) signatures_[code.ptsigx] = code.uin;
}

std::optional<std::string> LoginRegistry::take_signature(const std::string& ptsigx) {
  std::lock_guard lock(mutex_);
  const auto it = signatures_.find(ptsigx);
  if (it == signatures_.end()) return std::nullopt;
  std::string uin = it->second;
  // Erased on first use, so a second check with the same signature finds no account.
  signatures_.erase(it);
  return uin;
}

void LoginRegistry::add_p_skey(const std::string& p_skey, const std::string& uin) {
  std::lock_guard lock(mutex_);
  p_skeys_[p_skey] = uin;
}

std::optional<std::string> LoginRegistry::account_of_p_skey(const std::string& p_skey) const {
  std::lock_guard lock(mutex_);
  const auto it = p_skeys_.find(p_skey);
  if (it == p_skeys_.end()) return std::nullopt;
  return it->second;
}

void LoginRegistry::add_code(const std::string& code, const std::string& uin) {
  std::lock_guard lock(mutex_);
  codes_[code] = uin;
}

std::optional<std::string> LoginRegistry::take_code(const std::string& code) {
  std::lock_guard lock(mutex_);
  const auto it = codes_.find(code);
  if (it == codes_.end()) return std::nullopt;
  std::string uin = it->second;
  codes_.erase(it);
  return uin;
}

long long login_hash33(const std::string& text, unsigned long long seed) {
  unsigned long long h = seed;
  // Masking each step to 32 bits matches unsigned 32-bit arithmetic. Example: "a" with seed 5381
  // gives 5381·33 + 97 = 177670, and the final mask leaves it as is.
  for (unsigned char c : text)
    h = (h + (h << 5) + c) & 0xffffffffull;
  return static_cast<long long>(h & 0x7fffffffull);
}

}  // namespace zarvex::standin
