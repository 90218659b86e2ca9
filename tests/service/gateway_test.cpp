// Today's gateway: the request body and what is read from its key and search answers.

#include "service/gateway.h"

#include <gtest/gtest.h>

#include "fake_service.h"
#include "platform/codepage.h"
#include "service/gateway_key.h"
#include "service/gateway_search.h"
#include "session/session_keys.h"

namespace zarvex {
namespace {

// Fills a signed-in session the way the session code derives it: site_key from the cookie and g_tk
// from derive_session_keys, so the tests can compare the body's token against both.
SessionRecord signed_in(std::string uin, std::string cookie) {
  SessionRecord session;
  session.uin = std::move(uin);
  session.cookie = std::move(cookie);
  session.site_key = site_key_of(session.cookie);
  session.g_tk = derive_session_keys(session.cookie).g_tk;
  session.logged_in = true;
  return session;
}

// A parse failure fails the test and prints the text, but the document is still returned so the
// later checks report their own mismatch.
JsonDocument parsed(const std::string& text) {
  JsonDocument document;
  EXPECT_EQ(document.parse_text(text), 0) << text;
  return document;
}

TEST(Gateway, BodyIsSignedWithTheSiteKeyAndNamesThePlainAccount) {
  const SessionRecord session =
      signed_in("0007654321", "uin=o0007654321; skey=@AbCdEfGhI; qqmusic_key=Q_H_L_k1");
  const GatewayCall call{"req_0", "music.vkey.GetVkey", "UrlGetVkey", R"({"a":1})"};
  const JsonDocument body = parsed(gateway_body(session, std::span(&call, 1)));
  const std::string token = gtk_hash("Q_H_L_k1");
  ASSERT_NE(token, session.g_tk);  // the older token is of skey, not of the site's key
  // Leading zeros of the uin are dropped: "0007654321" is sent as "7654321".
  EXPECT_EQ(body.get_text("comm.uin"), "7654321");
  // Both token fields carry the hash of the qqmusic_key value, not session.g_tk.
  EXPECT_EQ(body.get_text("comm.g_tk"), token);
  EXPECT_EQ(body.get_text("comm.g_tk_new_20200303"), token);
  EXPECT_EQ(body.get_text("comm.platform"), "yqq.json");
  EXPECT_EQ(body.get_text("req_0.module"), "music.vkey.GetVkey");
  EXPECT_EQ(body.get_text("req_0.method"), "UrlGetVkey");
  // The call's param JSON is placed under the call's own key, so its number 1 reads back as "1".
  EXPECT_EQ(body.get_text("req_0.param.a"), "1");

  // Nobody signed in: account "0" and the token of no key.
  const JsonDocument anonymous = parsed(gateway_body(SessionRecord{}, std::span(&call, 1)));
  EXPECT_EQ(anonymous.get_text("comm.uin"), "0");
  EXPECT_EQ(anonymous.get_text("comm.g_tk"), "5381");
}

// Each quality picks a file name prefix and extension around the media id: quality 3 with "MEDIA"
// gives "A000MEDIA.ape". guid echoes the given string and uin the session's.
TEST(Gateway, KeyParamNamesTheQualitysFile) {
  const SessionRecord session = signed_in("12345", "qm_keyst=Q_H_L_x");
  const struct {
    int quality;
    const char* filename;
  } cases[] = {
      {1, "M500MEDIA.mp3"}, {2, "M800MEDIA.mp3"}, {3, "A000MEDIA.ape"}, {4, "F000MEDIA.flac"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    const JsonDocument param =
        parsed(gateway_key_param(c.quality, "SONGMID", "MEDIA", "1700000000123", session));
    EXPECT_EQ(param.get_text("filename[0]"), c.filename);
    EXPECT_EQ(param.get_text("songmid[0]"), "SONGMID");
    EXPECT_EQ(param.get_text("guid"), "1700000000123");
    EXPECT_EQ(param.get_text("uin"), "12345");
  }
}

TEST(Gateway, KeyAnswerGivesTheAddressOrSaysWhyNot) {
  Endpoints endpoints;
  endpoints.media = "http://media.test";
  const SessionRecord with_key = signed_in("1", "qqmusic_key=Q_H_L_1");
  const SessionRecord without_key = signed_in("1", "skey=@x");
  // The path that is appended after whichever host is chosen.
  const std::string purl = "F000M.flac?guid=1&vkey=K&uin=1&fromtag=120032";
  // Builds an answer with top-level code 0, req_0's code, the sip host list and one midurlinfo
  // entry with purl and its result.
  const auto answer = [](const std::string& sip, const std::string& purl, int result,
                         int code = 0) {
    return R"({"code":0,"req_0":{"code":)" + std::to_string(code) + R"(,"data":{"sip":[)" + sip +
           R"(],"midurlinfo":[{"purl":")" + purl + R"(","result":)" + std::to_string(result) +
           "}]}}}";
  };
  struct Case {
    const char* what;
    std::string answer;
    const SessionRecord* session;
    std::string address;
    KeyRefusal refusal;
  };
  // The first sip host is used; with none, endpoints.media is used with a slash added; a sip that
  // is not http or https is skipped. An empty purl with result 104003 means no_rights when the
  // session has a site key and no_site_key when it has none. A nonzero req_0 code fails even when
  // a purl is present, and so does an answer without req_0.
  const Case cases[] = {
      {"first sip", answer(R"("http://ws.test/","http://isure.test/")", purl, 0), &with_key,
       "http://ws.test/" + purl, KeyRefusal::none},
      {"no sip", answer("", purl, 0), &with_key, "http://media.test/" + purl, KeyRefusal::none},
      {"sip not a web address", answer(R"("file:///etc/","https://ok.test")", purl, 0), &with_key,
       "https://ok.test/" + purl, KeyRefusal::none},
      {"paid", answer(R"("http://ws.test/")", "", 104003), &with_key, "", KeyRefusal::no_rights},
      {"no site key", answer(R"("http://ws.test/")", "", 104003), &without_key, "",
       KeyRefusal::no_site_key},
      {"key refused", answer(R"("http://ws.test/")", "", 104004), &with_key, "",
       KeyRefusal::key_refused},
      {"device refused", answer(R"("http://ws.test/")", "", 104013), &with_key, "",
       KeyRefusal::device_refused},
      {"request failed", answer(R"("http://ws.test/")", purl, 0, 500001), &with_key, "",
       KeyRefusal::failed},
      {"top-level failure", R"({"code":2000})", &with_key, "", KeyRefusal::failed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const GatewayKey key = read_gateway_key(parsed(c.answer), *c.session, endpoints);
    EXPECT_EQ(key.address, c.address);
    EXPECT_EQ(key.refusal, c.refusal);
    // Every refusal has a message, and only none has an empty one.
    EXPECT_EQ(refusal_text(key.refusal).empty(), c.refusal == KeyRefusal::none);
  }
}

TEST(Gateway, SearchAnswerFillsTheSongRows) {
  // The answer is built in GBK, and the rows' text fields are compared in GBK too, so the reader
  // keeps the answer's encoding.
  const std::string answer = gbk_from_utf8(
      R"({"code":0,"req_1":{"code":0,"data":{"body":{"song":{"list":[)"
      R"({"id":97773,"mid":"0039Mn","title":"晴天","singer":[{"name":"周杰伦"}],)"
      R"("album":{"name":"叶惠美","mid":"000MkM"},"file":{"media_mid":"0039Mm",)"
      R"("size_128mp3":4335296,"size_320mp3":0,"size_ape":0,"size_flac":31001220}}]}}}}})");
  std::vector<SongRow> rows;
  ASSERT_TRUE(read_gateway_search(parsed(answer), rows));
  ASSERT_EQ(rows.size(), 1u);
  const SongRow& row = rows[0];
  EXPECT_EQ(row.title, gbk_from_utf8("晴天"));
  EXPECT_EQ(row.singer, gbk_from_utf8("周杰伦"));
  EXPECT_EQ(row.album, gbk_from_utf8("叶惠美"));
  EXPECT_EQ(row.mid, "0039Mn");
  EXPECT_EQ(row.media_mid, "0039Mm");
  // The numeric id and the sizes are kept as text.
  EXPECT_EQ(row.id, "97773");
  EXPECT_EQ(row.size_128, "4335296");
  // Each has_ flag is set only when its size is nonzero: size_320mp3 is 0, so has_320 is false,
  // while size_flac is 31001220, so has_flac is true.
  EXPECT_FALSE(row.has_320);
  EXPECT_FALSE(row.has_ape);
  EXPECT_TRUE(row.has_flac);

  std::vector<SongRow> none;
  // A nonzero req_1 code yields false and adds no row.
  EXPECT_FALSE(read_gateway_search(parsed(R"({"code":0,"req_1":{"code":2001}})"), none));
  EXPECT_TRUE(none.empty());
}

TEST(Gateway, RequestCarriesTheSessionsCookiesAndTheSitesReferer) {
  test::FakeService service;
  ASSERT_TRUE(service.ok());
  service.serve("/cgi-bin/musicu.fcg",
                R"({"code":0,"req_1":{"code":0,"data":{"body":{"song":{"list":[]}}}}})");
  Endpoints endpoints;
  endpoints.api_u = service.base();
  endpoints.site = "https://site.test";
  std::vector<SongRow> rows;
  ServiceOutcome outcome;
  // The search is the first request the service records and carries no cookie, as checked below.
  EXPECT_TRUE(gateway_search_songs("x", endpoints, rows, &outcome));
  EXPECT_TRUE(outcome.parsed);

  const SessionRecord session = signed_in("1", "uin=o0000000001; qqmusic_key=Q_H_L_c");
  JsonDocument answer;
  const GatewayCall call{"req_0", "m", "f", "{}"};
  EXPECT_TRUE(call_gateway(session, std::span(&call, 1), endpoints, answer));
  const auto requests = service.requests();
  // Requests are recorded in the order they were made: index 0 is the search and index 1 is
  // call_gateway.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].rfind("POST /cgi-bin/musicu.fcg HTTP/1.1\r\n", 0), 0u);
  // The session's cookie is sent exactly as stored.
  EXPECT_NE(requests[1].find("\r\nCookie: uin=o0000000001; qqmusic_key=Q_H_L_c\r\n"),
            std::string::npos);
  // The site address gets a trailing slash in the Referer.
  EXPECT_NE(requests[1].find("\r\nReferer: https://site.test/\r\n"), std::string::npos);
  EXPECT_NE(requests[1].find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].find("\r\nCookie:"), std::string::npos);  // the search goes unsigned

  // No answer, or one that is not the gateway's: a failure, never an empty success.
  for (const std::string& body : {std::string(), std::string("<html>error</html>")}) {
    service.serve("/cgi-bin/musicu.fcg", body);
    ServiceOutcome failed;
    EXPECT_FALSE(gateway_search_songs("x", endpoints, rows, &failed));
    // parsed stays false, so a caller can tell a missing answer from a gateway answer with an
    // empty list.
    EXPECT_FALSE(failed.parsed);
  }
}

}  // namespace
}  // namespace zarvex
