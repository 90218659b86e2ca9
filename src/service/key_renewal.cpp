/*
 * Builds the gateway's login-renewal request from the session's cookie tokens and site key, sends
 * it with a fresh guid, and turns the outcome into a RenewalResult. The login kind, read from the
 * cookie, picks the comm's login type and the param's field names. read_renewal_answer checks, in
 * order: expiry, whether an answer came, HTTP status, the 2001 code, readability, and the call's
 * own code. Only then does it read the credential.
 */
#include "service/key_renewal.h"

#include <random>

#include "service/gateway.h"
#include "service/gateway_login.h"
#include "session/session_keys.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

// The call's member name; the reader looks up "req_0.code" and "req_0.data" under it.
constexpr std::string_view kCall = "req_0";
// This code is looked for both at the top level and in the call's own member.
constexpr std::string_view kTooMany = "2001";

// Yields 32 lowercase hex digits from a Mersenne Twister seeded once per call from random_device.
std::string random_guid() {
  static constexpr char hex[] = "0123456789abcdef";
  std::random_device device;
  std::mt19937 random(device());
  std::uniform_int_distribution<int> digit(0, 15);
  std::string guid;
  for (int i = 0; i < 32; ++i)
    guid += hex[digit(random)];
  return guid;
}

// Takes the named cookie from the session's cookie text and converts it from GBK to UTF-8.
std::string cookie(const SessionRecord& session, std::string_view name) {
  return gbk_to_utf8(named_cookie_value(session.cookie, name));
}

RenewalResult failure(std::string reason) {
  RenewalResult result;
  result.state = RenewalState::failed;
  result.reason = std::move(reason);
  return result;
}

}  // namespace

std::string renewal_comm(LoginKind kind, std::string_view guid) {
  return R"({"ct":"19","cv":"1891","tmeAppID":"qqmusic","tmeLoginType":)" +
         std::string(kind == LoginKind::wechat ? "1" : "2") + R"(,"uin":"0","authst":"","guid":)" +
         json_quoted(guid) + "}";
}

std::string renewal_param(const SessionRecord& session, LoginKind kind) {
  // The site key, converted from GBK, reaches both kinds' param through the shared tail.
  const std::string musickey = json_quoted(gbk_to_utf8(session.site_key));
  const std::string tail = R"(,"musickey":)" + musickey +
                           R"(,"expired_in":0,"forceRefreshToken":0,"onlyNeedAccessToken":0})";
  if (kind == LoginKind::wechat) {
    return R"({"strAppid":"wx48db31d50e334801","access_token":)" +
           json_quoted(cookie(session, "wxaccess_token")) + R"(,"str_musicid":)" +
           json_quoted(cookie(session, "wxuin")) + R"(,"openid":)" +
           json_quoted(cookie(session, "wxopenid")) + R"(,"refresh_token":)" +
           json_quoted(cookie(session, "wxrefresh_token")) + R"(,"unionid":)" +
           json_quoted(cookie(session, "wxunionid")) + tail;
  }
  // Here musicid is gateway_uin unquoted, a JSON number, whereas the wechat branch sends wxuin as
  // quoted text.
  return R"({"appid":100497308,"access_token":)" +
         json_quoted(cookie(session, "psrf_qqaccess_token")) + R"(,"musicid":)" +
         gateway_uin(session) + R"(,"openid":)" + json_quoted(cookie(session, "psrf_qqopenid")) +
         R"(,"refresh_token":)" + json_quoted(cookie(session, "psrf_qqrefresh_token")) +
         R"(,"unionid":)" + json_quoted(cookie(session, "psrf_qqunionid")) + tail;
}

RenewalResult read_renewal_answer(bool answered, const ServiceOutcome& outcome,
                                  const JsonDocument& answer) {
  // Expiry is checked first, so it is reported even when the later checks would fail.
  if (outcome.login_expired) {
    RenewalResult result;
    result.state = RenewalState::expired;
    return result;
  }
  if (!outcome.http.answered) {
    return failure("没有收到QQ音乐的回应" +
                   (outcome.http.error.empty() ? std::string() : "（" + outcome.http.error + "）"));
  }
  if (outcome.http.status != 200)
    return failure("QQ音乐回应了状态 " + std::to_string(outcome.http.status));
  const std::string top = answer.get_text("code");
  const std::string own = answer.get_text(std::string(kCall) + ".code");
  // 2001 is checked before the answered flag, so it is reported even for an answer that could not
  // be read.
  if (top == kTooMany || own == kTooMany) return failure("请求过于频繁或需要安全验证（2001）");
  // For an unreadable answer, a top-level code is named if there is one; otherwise the answer is
  // called unreadable.
  if (!answered) {
    return top.empty() ? failure("QQ音乐的回应无法读取") : failure("QQ音乐回应了错误代码 " + top);
  }
  if (own != "0") {
    return failure(own.empty() ? std::string("QQ音乐的回应无法读取")
                               : "QQ音乐回应了错误代码 " + own);
  }
  RenewalResult result;
  result.credential = read_login_credential(answer, std::string(kCall) + ".data");
  // A success without a new musickey still counts as failed, so the old key is kept.
  if (result.credential.musickey.empty()) return failure("QQ音乐的回应中没有新的密钥");
  result.state = RenewalState::renewed;
  return result;
}

RenewalResult request_renewal(const SessionRecord& session, const Endpoints& endpoints) {
  const LoginKind kind = login_kind_of(session.cookie);
  const GatewayCall call{kCall, "music.login.LoginServer", "Login", renewal_param(session, kind)};
  JsonDocument answer;
  ServiceOutcome outcome;
  // This call_gateway overload takes comm and cookie directly, not a GatewayLogin, so the renewal
  // request itself never enters the renew-and-retry loop.
  const bool answered = call_gateway(renewal_comm(kind, random_guid()), session.cookie,
                                     std::span(&call, 1), endpoints, answer, &outcome);
  return read_renewal_answer(answered, outcome, answer);
}

std::string renewal_failed_text(std::string_view reason) {
  return "登录续期失败：" + std::string(reason);
}

}  // namespace zarvex
