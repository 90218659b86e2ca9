/*
 * Covers how a song's media address is made. The key is cut from the answer's text, the address is
 * built for each quality, and the older key request goes out with a fixed query and fixed headers.
 * The gateway is asked only when that request yields no key, and quality words are mapped to
 * numbers. The fake and loopback servers record every request, so the tests check both what is
 * sent and what comes back.
 */
#include "service/media_address.h"

#include <gtest/gtest.h>

#include "fake_service.h"
#include "net/loopback_server.h"
#include "service/quality.h"

namespace zarvex {
namespace {

using test::LoopbackServer;

// A session with only a uin and a g_tk: the uin shows up in built addresses and queries, the g_tk
// only in the older request's query.
SessionRecord account() {
  SessionRecord session;
  session.uin = "12345";
  session.g_tk = "67890";
  return session;
}

// The cases show the marker begins with a comma. "NOCOMMA" follows "{" and is not found, and the
// first ",\"vkey\":\"" wins. A key with no closing quote, or with a NUL before that quote, gives
// an empty key.
TEST(MediaAddress, KeyIsTheTextAfterTheMarkerUpToTheNextQuote) {
  struct Case {
    std::string answer;
    const char* key;
  } cases[] = {
      {R"({"code":0,"data":{"items":[{"filename":"C400x.m4a","vkey":"ABC","x":1}]}})", "ABC"},
      {R"({"a":1,"vkey":"FIRST"},{"b":2,"vkey":"SECOND"})", "FIRST"},
      {R"({"a":1,"vkey":"UNCLOSED)", ""},
      {R"({"vkey":"NOCOMMA"})", ""},
      {R"({"a":1,"vkey":""})", ""},
      {"", ""},
      {std::string(R"({"a":1,"vkey":"K)") + '\0' + R"(LATE"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    EXPECT_EQ(extract_vkey(c.answer), c.key);
  }
}

// Qualities 1 to 4 choose the prefix and extension (M500 mp3, M800 mp3, A000 ape, F000 flac), and
// 0 or 5 give an empty address. An empty key still yields a full address with an empty vkey.
TEST(MediaAddress, BuildsTheAddressOfEachQuality) {
  Endpoints endpoints;
  endpoints.media = "http://media.test:81";
  struct Case {
    int quality;
    const char* address;
  } cases[] = {
      {1, "http://media.test:81/M500MM.mp3?vkey=K&guid=1700000000123&uin=12345&fromtag=64"},
      {2, "http://media.test:81/M800MM.mp3?vkey=K&guid=1700000000123&uin=12345&fromtag=64"},
      {3, "http://media.test:81/A000MM.ape?vkey=K&guid=1700000000123&uin=12345&fromtag=64"},
      {4, "http://media.test:81/F000MM.flac?vkey=K&guid=1700000000123&uin=12345&fromtag=64"},
      {0, ""},
      {5, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    EXPECT_EQ(build_media_address(c.quality, "MM", "K", "1700000000123", account(), endpoints),
              c.address);
  }
  EXPECT_EQ(build_media_address(4, "MM", "", "1700000000123", account(), endpoints),
            "http://media.test:81/F000MM.flac?vkey=&guid=1700000000123&uin=12345&fromtag=64");
}

// The answer holds two keys. V1 follows "{", so it is not matched, and V2 is used. The request
// asks for the C400 m4a file of the song mid. The address uses the media mid with quality 2's M800
// prefix, and the same guid is sent and built in.
TEST(MediaAddress, ResolveAsksForTheKeyWithTheSameGuidAndTheDalvikAgent) {
  LoopbackServer server([](const std::string&) {
    return LoopbackServer::answer(
        200, "", R"({"code":0,"data":{"items":[{"vkey":"V1"}]},"x":1,"vkey":"V2"})");
  });
  ASSERT_GT(server.port(), 0);
  Endpoints endpoints;
  endpoints.api_http = server.base();
  endpoints.site = "https://site.test";
  endpoints.media = "http://media.test";

  const std::string guid = "1700000000456";
  EXPECT_EQ(resolve_media_address(2, "SONGMID", guid, account(), "MEDIAMID", endpoints),
            "http://media.test/M800MEDIAMID.mp3?vkey=V2&guid=" + guid + "&uin=12345&fromtag=64");

  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  // g_tk is the session's g_tk; loginUin and uin are both its uin.
  EXPECT_EQ(LoopbackServer::request_line(request),
            "GET /base/fcgi-bin/fcg_music_express_mobile3.fcg?g_tk=67890&loginUin=12345"
            "&hostUin=0&format=json&inCharset=utf8&outCharset=utf-8&notice=0&platform=yqq"
            "&needNewCode=0&cid=205361747&uin=12345&songmid=SONGMID&filename=C400SONGMID.m4a"
            "&guid=1700000000456 HTTP/1.1");
  // The headers must match these exact lines in this exact order.
  const std::vector<std::string> lines = {
      "Host: 127.0.0.1:" + std::to_string(server.port()),
      "User-Agent: Dalvik/2.1.0 (Linux; U; Android 5.1.1; vivo x5s l Build/LMY48Z)",
      "Referer: https://site.test/portal/profile.html",
      "Accept: */*",
      "Accept-Language: zh-cn",
      "Content-Type: application/x-www-form-urlencoded"};
  EXPECT_EQ(LoopbackServer::header_lines(request), lines);
}

// The older key request first; the gateway only when it gives no key, once, and its refusal
// reaches the caller instead of an address that would fetch an error page.
TEST(MediaAddress, GatewayAnswersWhenTheOlderRequestGivesNoKey) {
  test::FakeService service;
  ASSERT_TRUE(service.ok());
  Endpoints endpoints;
  endpoints.api_http = service.base();
  endpoints.api_u = service.base();
  endpoints.media = "http://media.test";
  SessionRecord session = account();
  session.site_key = "Q_H_L_k";
  // An older answer whose only vkey is empty: it is preceded by a comma, so it is found but empty,
  // which sends the request on to the gateway.
  const std::string no_key =
      R"({"cid":205361747,"code":104003,"data":{"items":[{"filename":"","songmid":"",)"
      R"("vkey":""}]},"errinfo":"merror"})";
  // Builds a gateway answer whose address is the sip base followed by purl; a non-zero result
  // together with an empty purl is a refusal.
  const auto gateway = [](const std::string& purl, int result) {
    return R"({"code":0,"req_0":{"code":0,"data":{"sip":["http://ws.test/"],)"
           R"("midurlinfo":[{"purl":")" +
           purl + R"(","result":)" + std::to_string(result) + "}]}}}";
  };
  const std::string key_path = "/base/fcgi-bin/fcg_music_express_mobile3.fcg";
  const std::string gateway_path = "/cgi-bin/musicu.fcg";
  struct Case {
    const char* what;
    std::string older, answer;
    std::string address;
    KeyRefusal refusal;
    int gateway_requests;
  };
  // In the "older key" case the gateway is served but never asked. When the gateway is
  // unreachable, the result falls back to the older address with an empty vkey and no refusal. A
  // 104003 result gives no_rights and no address.
  const Case cases[] = {
      {"older key", R"({"a":1,"vkey":"OLD"})", gateway("F000M.flac?vkey=G", 0),
       "http://media.test/F000MM.flac?vkey=OLD&guid=1700000000123&uin=12345&fromtag=64",
       KeyRefusal::none, 0},
      {"gateway key", no_key, gateway("F000MM.flac?vkey=G", 0), "http://ws.test/F000MM.flac?vkey=G",
       KeyRefusal::none, 1},
      {"paid song", no_key, gateway("", 104003), "", KeyRefusal::no_rights, 1},
      {"gateway unreachable", no_key, "",
       "http://media.test/F000MM.flac?vkey=&guid=1700000000123&uin=12345&fromtag=64",
       KeyRefusal::none, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    service.serve(key_path, c.older);
    service.serve(gateway_path, c.answer);
    // The service keeps every request across cases, so only the lines after this count are this
    // case's.
    const std::size_t before = service.request_lines().size();
    const MediaResolution media =
        resolve_song_media(4, "SONGMID", "1700000000123", session, "MM", endpoints);
    EXPECT_EQ(media.address, c.address);
    EXPECT_EQ(media.refusal, c.refusal);
    int asked = 0;
    const auto lines = service.request_lines();
    // Counts the POST lines to the gateway path that begin the request line.
    for (std::size_t i = before; i < lines.size(); ++i)
      asked += lines[i].rfind("POST " + gateway_path, 0) == 0;
    EXPECT_EQ(asked, c.gateway_requests);
  }
}

// Only lowercase "128", "320", "ape", "flac" and the digits 1 to 4 map to a quality. "FLAC", "12",
// "0", "5" and "" all give 0.
TEST(MediaAddress, QualityWordsAndNumbers) {
  const struct {
    const char* word;
    int quality;
  } cases[] = {{"128", 1}, {"1", 1}, {"320", 2}, {"2", 2},    {"ape", 3}, {"3", 3}, {"flac", 4},
               {"4", 4},   {"0", 0}, {"5", 0},   {"FLAC", 0}, {"", 0},    {"12", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(quality_from_word(c.word), c.quality);
  }
}

}  // namespace
}  // namespace zarvex
