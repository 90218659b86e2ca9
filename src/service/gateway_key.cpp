/*
 * Builds the gateway's key request for one song file, sends it through the login-aware
 * call_gateway, and turns the answer into a media address or a KeyRefusal. gateway_key_param names
 * the file from the quality table's prefix and extension around the media mid. read_gateway_key
 * picks the host and classifies the file's result code. request_gateway_key joins the two with the
 * login: an empty key while the login is known expired counts as expiry, so call_gateway may renew
 * and ask once more. refusal_text turns the refusal into what the user reads.
 */
#include "service/gateway_key.h"

#include <charconv>

#include "service/gateway.h"
#include "service/quality.h"

namespace zarvex {
namespace {

// The single call's member name; the reader looks its answer up under the same name, so both must
// agree.
constexpr std::string_view kCall = "req_0";

bool web_address(std::string_view address) {
  return address.starts_with("http://") || address.starts_with("https://");
}

// Parses the whole text or nothing: an empty, partly numeric or overflowing text gives -1. For
// example, "104003" gives 104003, and "104003x" gives -1.
int number_of(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

}  // namespace

std::string gateway_key_param(int quality, std::string_view mid, std::string_view media_mid,
                              std::string_view guid, const SessionRecord& session) {
  // For an unknown quality, info is null and the filename is empty, but the request still goes
  // out.
  const QualityInfo* info = quality_info(quality);
  const std::string filename =
      info == nullptr
          ? std::string()
          : std::string(info->prefix) + std::string(media_mid) + std::string(info->file_extension);
  const std::string uin = json_quoted(gateway_uin(session));
  return R"({"guid":)" + json_quoted(guid) + R"(,"songmid":[)" + json_quoted(mid) +
         R"(],"songtype":[0],"uin":)" + uin + R"(,"loginflag":1,"platform":"20","filename":[)" +
         json_quoted(filename) + "]}";
}

GatewayKey read_gateway_key(const JsonDocument& answer, const SessionRecord& session,
                            const Endpoints& endpoints) {
  GatewayKey key;
  const std::string call(kCall);
  // If either code is not "0", the default key is returned: no address, result 0 and refusal
  // failed.
  if (answer.get_text("code") != "0" || answer.get_text(call + ".code") != "0") return key;
  const std::string info = call + ".data.midurlinfo[0]";
  // The result is read before the purl check so that a refusal keeps the file's code. A missing or
  // non-numeric result becomes -1 and reaches the default case.
  key.result = number_of(answer.get_text(info + ".result"));
  const std::string purl = answer.get_text(info + ".purl");
  if (!purl.empty()) {
    // This is the fallback host when no sip entry is an http(s) address; otherwise the first one
    // that is wins.
    std::string base = endpoints.media + "/";
    const int hosts = answer.get_member_count(call + ".data.sip");
    for (int k = 0; k < hosts; ++k) {
      const std::string sip = answer.get_text(call + ".data.sip[" + std::to_string(k) + "]");
      if (web_address(sip)) {
        base = sip;
        break;
      }
    }
    if (!base.ends_with('/')) base += '/';
    key.address = base + purl;
    key.refusal = KeyRefusal::none;
    return key;
  }
  // There is no purl, so the result code picks the refusal. Without a site key, 104003 and unknown
  // codes are put down to the missing login rather than the song.
  switch (key.result) {
    case 104003:
      key.refusal = session.site_key.empty() ? KeyRefusal::no_site_key : KeyRefusal::no_rights;
      break;
    case 104004:
      key.refusal = KeyRefusal::key_refused;
      break;
    case 104013:
      key.refusal = KeyRefusal::device_refused;
      break;
    default:
      key.refusal = session.site_key.empty() ? KeyRefusal::no_site_key : KeyRefusal::failed;
  }
  return key;
}

GatewayKey request_gateway_key(int quality, std::string_view mid, std::string_view media_mid,
                               std::string_view guid, GatewayLogin& login,
                               const Endpoints& endpoints, ServiceOutcome* outcome) {
  // A renewal changes the key, not the account the param names.
  const SessionRecord session = login.current();
  const GatewayCall call{kCall, "music.vkey.GetVkey", "UrlGetVkey",
                         gateway_key_param(quality, mid, media_mid, guid, session)};
  // An aged key is answered like a paid song: an empty key with 104003.
  const auto empty_aged_key = [&](const JsonDocument& got) {
    // Reads the answer against the session taken before any renewal. A no_rights refusal counts as
    // expiry only while the login is known expired, so an ordinary refusal is not retried.
    return read_gateway_key(got, session, endpoints).refusal == KeyRefusal::no_rights &&
           login.known_expired();
  };
  JsonDocument answer;
  ServiceOutcome seen;
  const bool answered =
      call_gateway(login, std::span(&call, 1), endpoints, answer, &seen, empty_aged_key);
  // The outcome is handed out even when no answer could be read.
  if (outcome != nullptr) *outcome = seen;
  // The final answer is read against the session as it is after any renewal.
  GatewayKey key = answered ? read_gateway_key(answer, login.current(), endpoints) : GatewayKey{};
  // Only a login with the site's key can have expired; without one the key is what is missing.
  if (key.refusal != KeyRefusal::none && !session.site_key.empty() &&
      (seen.login_expired || login.known_expired())) {
    key.address.clear();
    key.refusal = KeyRefusal::login_expired;
  }
  return key;
}

GatewayKey request_gateway_key(int quality, std::string_view mid, std::string_view media_mid,
                               std::string_view guid, const SessionRecord& session,
                               const Endpoints& endpoints, ServiceOutcome* outcome) {
  // FixedLogin never renews, so call_gateway makes a single round here.
  FixedLogin login(session);
  return request_gateway_key(quality, mid, media_mid, guid, login, endpoints, outcome);
}

std::string_view refusal_text(KeyRefusal refusal) {
  // Each enumerator returns fixed UTF-8 text; the return after the switch covers a value outside
  // the enum.
  switch (refusal) {
    case KeyRefusal::none:
      return {};
    case KeyRefusal::no_site_key:
      return "无法下载：下载歌曲需要登录QQ音乐，请点击头像重新登录，并在页面上登录QQ音乐";
    case KeyRefusal::no_rights:
      return "无法下载：没有这首歌曲这个音质的下载权限（付费歌曲或地区限制）";
    case KeyRefusal::key_refused:
      return "无法下载：QQ音乐拒绝了下载密钥，请点击头像重新登录后再试";
    case KeyRefusal::device_refused:
      return "无法下载：QQ音乐拒绝了本设备的下载请求";
    case KeyRefusal::failed:
      return "哎呀，好像获取不到下载地址了~~";
    case KeyRefusal::login_expired:
      return login_expired_text;
  }
  return {};
}

}  // namespace zarvex
