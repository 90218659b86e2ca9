#pragma once
// The gateway's login requests (today's era), answered from the login registry:
//
//   music.login.LoginServer / Login           the key's renewal: the tokens of the param must
//                                             be the ones the registry gave the account, and
//                                             the request's cookies must carry the same
//                                             refresh token and key; answers a new key
//   QQConnectLogin.LoginServer / QQLogin      an authorisation code (once) for the account's
//                                             credential
//
// A renewal with tokens of no login, or of another account, gets 1000 (sign in again); one
// missing a field gets 500001. With --renewal-code N every renewal gets N instead.

#include <map>
#include <string>

#include <rapidjson/document.h>

#include "json_writer.h"

namespace zarvex::standin {

// True when module/method is a login request; its member's content (code, data) is then
// written into `json`, inside the member's object.
bool write_login_request(JsonWriter& json, const std::string& module, const std::string& method,
                         const rapidjson::Value& comm, const rapidjson::Value& param,
                         const std::map<std::string, std::string>& cookies);

}  // namespace zarvex::standin
