/*
 * Answers the gateway's two login requests from the shared LoginRegistry. write_login_request
 * picks the handler by module and method. Each handler writes into the caller's open object either
 * a bare code or code 0 with a data object. A renewal is checked field by field against the login
 * its refresh token names and against the request's cookies before the registry makes a new key. A
 * QQLogin spends an authorisation code and issues a fresh login. Both successful paths end in
 * write_credential, so they answer the same fields.
 */
#include "login_gateway.h"

#include <optional>

#include "login_registry.h"

namespace zarvex::standin {

namespace {

// 1000 tells the client to sign in again; 500001 marks a request of the wrong login type or one
// missing a field.
constexpr int kLoginInvalid = 1000;
constexpr int kBadRequest = 500001;
// 30 days, 2592000 seconds; it sets only the tokens' expired_at, while the key's own expiry is the
// registry's lifetime.
constexpr std::int64_t kTokenLifetime = 30 * 24 * 3600;

std::optional<std::string> text_of(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return std::nullopt;
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return std::nullopt;
  return std::string(it->value.GetString());
}

// IsInt64 is false for a number parsed with a fraction, so 2.0 counts as missing rather than as 2.
std::optional<long long> number_of(const rapidjson::Value& object, const char* name) {
  if (!object.IsObject()) return std::nullopt;
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsInt64()) return std::nullopt;
  return it->value.GetInt64();
}

std::string cookie(const std::map<std::string, std::string>& cookies, const char* name) {
  const auto it = cookies.find(name);
  return it == cookies.end() ? std::string() : it->second;
}

// Example: created 1000 gives expired_at 2593000, while keyExpiresIn is the set lifetime, or
// 259200 when none is set.
void write_credential(JsonWriter& json, const IssuedLogin& login) {
  const std::int64_t account = std::stoll(login.uin);
  json.member("code", 0).key("data").begin_object();
  json.member("musicid", account)
      .member("str_musicid", login.uin)
      .member("musickey", login.musickey)
      .member("musickeyCreateTime", login.created)
      .member("keyExpiresIn", LoginRegistry::instance().named_key_lifetime())
      .member("refresh_token", login.refresh_token)
      .member("access_token", login.access_token)
      .member("openid", login.openid)
      .member("unionid", login.unionid)
      .member("encryptUin", login.encrypt_uin)
      .member("loginType", 2)
      .member("expired_at", login.created + kTokenLifetime);
  json.end_object();
}

void renewal(JsonWriter& json, const rapidjson::Value& comm, const rapidjson::Value& param,
             const std::map<std::string, std::string>& cookies) {
  LoginRegistry& registry = LoginRegistry::instance();
  // Checked first, so a set code answers even a malformed renewal.
  if (const int code = registry.renewal_code(); code != 0) {
    json.member("code", code);
    return;
  }
  const auto kind = number_of(comm, "tmeLoginType");
  const auto appid = number_of(param, "appid");
  const auto musicid = number_of(param, "musicid");
  const auto refresh = text_of(param, "refresh_token");
  const auto access = text_of(param, "access_token");
  const auto openid = text_of(param, "openid");
  const auto musickey = text_of(param, "musickey");
  if (kind == 1) {  // no WeChat login is ever made here
    json.member("code", kLoginInvalid);
    return;
  }
  // An absent optional compares unequal to any number, so a missing tmeLoginType or appid also
  // lands here.
  if (kind != 2 || appid != 100497308 || !musicid || !refresh || !access || !openid || !musickey) {
    json.member("code", kBadRequest);
    return;
  }
  const std::optional<IssuedLogin> login = registry.login_of_refresh_token(*refresh);
  std::string sent_key = cookie(cookies, "qqmusic_key");
  // An empty qqmusic_key counts as absent and falls back to qm_keyst.
  if (sent_key.empty()) sent_key = cookie(cookies, "qm_keyst");
  // Every token must be the registry's current one, so after a renewal only the new key and access
  // token pass. A refresh token of another account fails on musicid.
  const bool same = login && std::to_string(*musicid) == login->uin &&
                    *access == login->access_token && *openid == login->openid &&
                    *musickey == login->musickey && sent_key == login->musickey &&
                    cookie(cookies, "psrf_qqrefresh_token") == *refresh &&
                    cookie(cookies, "psrf_qqaccess_token") == *access;
  const std::optional<IssuedLogin> renewed = same ? registry.renew(*refresh) : std::nullopt;
  if (!renewed) {
    json.member("code", kLoginInvalid);
    return;
  }
  write_credential(json, *renewed);
}

void qq_login(JsonWriter& json, const rapidjson::Value& comm, const rapidjson::Value& param) {
  const auto code = text_of(param, "code");
  if (number_of(comm, "tmeLoginType") != 2 || !code) {
    json.member("code", kBadRequest);
    return;
  }
  LoginRegistry& registry = LoginRegistry::instance();
  // take_code erases the code, so a second QQLogin with it gets 1000.
  const std::optional<std::string> uin = registry.take_code(*code);
  if (!uin) {
    json.member("code", kLoginInvalid);
    return;
  }
  write_credential(json, registry.issue(*uin));
}

}  // namespace

bool write_login_request(JsonWriter& json, const std::string& module, const std::string& method,
                         const rapidjson::Value& comm, const rapidjson::Value& param,
                         const std::map<std::string, std::string>& cookies) {
  if (module == "music.login.LoginServer" && method == "Login") {
    renewal(json, comm, param, cookies);
    return true;
  }
  if (module == "QQConnectLogin.LoginServer" && method == "QQLogin") {
    qq_login(json, comm, param);
    return true;
  }
  return false;
}

}  // namespace zarvex::standin
