/*
 * Builds a media file's download address in two steps: a key request to the service, whose answer
 * yields the vkey, then an address on the media host that joins the quality's prefix and
 * extension, the media mid, that key, the guid and the account number. resolve_song_media falls
 * back to the gateway's key request when the older request yields no key. The session overload
 * wraps its record in a FixedLogin so both overloads share one body.
 */
#include "service/media_address.h"

#include "service/quality.h"
#include "text/text_codecs.h"

namespace zarvex {

// The account number goes in twice (loginUin and uin), and the mid twice (songmid and the
// C400….m4a file name).
std::string vkey_address(const SessionRecord& session, std::string_view guid, std::string_view mid,
                         const Endpoints& endpoints) {
  std::string address = endpoints.api_http;
  address += "/base/fcgi-bin/fcg_music_express_mobile3.fcg?g_tk=";
  address += session.g_tk;
  address += "&loginUin=";
  address += session.uin;
  address +=
      "&hostUin=0&format=json&inCharset=utf8&outCharset=utf-8&notice=0&platform=yqq"
      "&needNewCode=0&cid=205361747&uin=";
  address += session.uin;
  address += "&songmid=";
  address += mid;
  address += "&filename=C400";
  address += mid;
  address += ".m4a&guid=";
  address += guid;
  return address;
}

std::string vkey_headers(const Endpoints& endpoints) {
  return "User-Agent: Dalvik/2.1.0 (Linux; U; Android 5.1.1; vivo x5s l Build/LMY48Z)\r\n"
         "Referer: " +
         endpoints.site + "/portal/profile.html";
}

// The answer is converted from GBK before the marker is searched for.
std::string extract_vkey(std::string_view answer) {
  return text_between(gbk_text(answer), ",\"vkey\":\"", "\"");
}

std::string request_vkey(const SessionRecord& session, std::string_view guid, std::string_view mid,
                         const Endpoints& endpoints, HttpOutcome* outcome) {
  std::string body = fetch_with_headers(vkey_address(session, guid, mid, endpoints),
                                        vkey_headers(endpoints), endpoints.http, outcome);
  return extract_vkey(body);
}

std::string build_media_address(int quality, std::string_view media_mid, std::string_view vkey,
                                std::string_view guid, const SessionRecord& session,
                                const Endpoints& endpoints) {
  const QualityInfo* info = quality_info(quality);
  // An unknown quality has no table entry, so the result is the empty address rather than a
  // partial one.
  if (info == nullptr) return {};
  std::string address = endpoints.media;
  address += "/";
  address += info->prefix;
  address += media_mid;
  address += info->address_extension;
  address += vkey;
  address += "&guid=";
  address += guid;
  address += "&uin=";
  address += session.uin;
  address += "&fromtag=64";
  return address;
}

std::string resolve_media_address(int quality, std::string_view mid, std::string_view guid,
                                  const SessionRecord& session, std::string_view media_mid,
                                  const Endpoints& endpoints, HttpOutcome* outcome) {
  std::string vkey = request_vkey(session, guid, mid, endpoints, outcome);
  return build_media_address(quality, media_mid, vkey, guid, session, endpoints);
}

MediaResolution resolve_song_media(int quality, std::string_view mid, std::string_view guid,
                                   const SessionRecord& session, std::string_view media_mid,
                                   const Endpoints& endpoints, HttpOutcome* outcome) {
  FixedLogin login(session);
  return resolve_song_media(quality, mid, guid, login, media_mid, endpoints, outcome);
}

MediaResolution resolve_song_media(int quality, std::string_view mid, std::string_view guid,
                                   GatewayLogin& login, std::string_view media_mid,
                                   const Endpoints& endpoints, HttpOutcome* outcome) {
  MediaResolution resolution;
  // One snapshot of the login serves the older request and the address built from it, so both
  // carry the same uin and g_tk.
  const SessionRecord session = login.current();
  const std::string vkey = request_vkey(session, guid, mid, endpoints, outcome);
  if (!vkey.empty()) {
    resolution.address = build_media_address(quality, media_mid, vkey, guid, session, endpoints);
    return resolution;
  }
  const GatewayKey key =
      request_gateway_key(quality, mid, media_mid, guid, login, endpoints, nullptr);
  // failed means the gateway could not be reached or read: the older address with its empty key is
  // returned, with refusal none and from_gateway false.
  if (key.refusal == KeyRefusal::failed) {
    resolution.address = build_media_address(quality, media_mid, vkey, guid, session, endpoints);
    return resolution;
  }
  // Otherwise the gateway decided: its address and refusal pass on as they are, and from_gateway
  // is set only when nothing was refused.
  resolution.address = key.address;
  resolution.refusal = key.refusal;
  resolution.from_gateway = key.refusal == KeyRefusal::none;
  return resolution;
}

}  // namespace zarvex
