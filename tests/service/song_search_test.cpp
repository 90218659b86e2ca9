/*
 * Tests song search against a local FakeService: the exact search address, reading an answer's
 * songs in order and how search_worker reports good and bad answers. It also covers the one-time
 * fallback to the gateway search and the login check in begin_search. Each test points api_https,
 * and api_u where the gateway matters, at the fake's base, so every request lands there and its
 * request lines can be inspected afterwards.
 */
#include "service/song_search.h"

#include <gtest/gtest.h>

#include "fake_service.h"
#include "platform/codepage.h"
#include "support/recording_listener.h"

namespace zarvex {
namespace {

// Must equal the path search_address builds, or the fake would not answer the worker's request.
constexpr const char* search_path = "/soso/fcgi-bin/client_search_cp";

// A search answer with the given songs (UTF-8 JSON objects), wrapped like the service's.
std::string search_answer(const std::string& songs) {
  // Wraps the songs in the JSONP call the reader expects. Text after the closing parenthesis makes
  // the answer unreadable, as a later case shows.
  return "callback({\"code\":0,\"data\":{\"song\":{\"curnum\":2,\"list\":[" + songs + "]}}})";
}

// Sizes come both as numbers and as quoted text ("9", "0"), so the reader must accept both forms.
// The second song has only 128 and flac sizes.
const std::string two_songs =
    R"({"id":101,"mid":"mid1","title":"晴天","singer":[{"name":"周杰伦"},{"name":"X"}],)"
    R"("album":{"name":"叶惠美"},"file":{"media_mid":"mm1","size_128":3,"size_320":"9",)"
    R"("size_ape":0,"size_flac":"0"}},)"
    R"({"id":102,"mid":"mid2","title":"Who?","singer":[{"name":"B"}],"album":{"name":"C.D"},)"
    R"("file":{"media_mid":"mm2","size_128":1,"size_320":0,"size_ape":0,"size_flac":77}})";

TEST(SongSearch, AddressCarriesThePercentEncodedKeyword) {
  Endpoints endpoints;
  endpoints.api_https = "https://api.test";
  // Only the w value between head and tail varies, so any change to the fixed parameters or their
  // order fails every case.
  const std::string head =
      "https://api.test/soso/fcgi-bin/client_search_cp?ct=24&qqmusic_ver=1298&new_json=1"
      "&remoteplace=txt.yqq.center&t=0&aggr=1&cr=1&catZhida=1&lossless=0&flag_qc=0&p=1&n=40&w=";
  const std::string tail =
      "&&jsonpCallback=searchCallbacksong2020&format=jsonp&inCharset=utf8&outCharset=utf-8"
      "&notice=0&platform=yqq&needNewCode=0";
  struct Case {
    std::string keyword;
    const char* encoded;
  } cases[] = {{"a b", "%61%20%62"}, {"", ""}, {gbk_from_utf8("晴天"), "%E6%99%B4%E5%A4%A9"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encoded);
    EXPECT_EQ(search_address(c.keyword, endpoints), head + c.encoded + tail);
  }
}

TEST(SongSearch, ReadsEverySongOfTheAnswerInOrder) {
  test::FakeService service;
  ASSERT_TRUE(service.ok());
  service.serve(search_path, search_answer(two_songs));
  Endpoints endpoints;
  endpoints.api_https = service.base();

  std::vector<SongRow> rows;
  // The keyword and the expected texts are GBK, while the answer is UTF-8 JSON, so rows come back
  // converted.
  ASSERT_TRUE(search_songs(gbk_from_utf8("晴天"), endpoints, rows));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, gbk_from_utf8("晴天"));
  EXPECT_EQ(rows[0].singer, gbk_from_utf8("周杰伦"));
  EXPECT_EQ(rows[0].album, gbk_from_utf8("叶惠美"));
  EXPECT_EQ(rows[0].mid, "mid1");
  EXPECT_EQ(rows[0].media_mid, "mm1");
  EXPECT_EQ(rows[0].id, "101");
  // size_128 keeps the answer's text. has_320 is set from the quoted "9", and a quoted "0" flac
  // counts as absent.
  EXPECT_EQ(rows[0].size_128, "3");
  EXPECT_TRUE(rows[0].has_320);
  EXPECT_FALSE(rows[0].has_ape);
  EXPECT_FALSE(rows[0].has_flac);
  EXPECT_EQ(rows[1].title, "Who?");
  EXPECT_TRUE(rows[1].has_flac);
  EXPECT_FALSE(rows[1].has_320);
  // Proves the fake received the built address with the keyword escaped, not just that rows were
  // parsed.
  EXPECT_NE(service.request_lines().at(0).find("&w=%E6%99%B4%E5%A4%A9&&jsonpCallback="),
            std::string::npos);
}

// Collects the UI call kinds in order, so a test can compare the whole sequence of calls at once.
std::vector<std::string> kinds(const test::RecordingUi& ui) {
  std::vector<std::string> out;
  for (const auto& call : ui.calls())
    out.push_back(call.kind);
  return out;
}

TEST(SongSearch, WorkerHandsOverListedSongsOnlyForASearchAnswer) {
  test::FakeService service;
  ASSERT_TRUE(service.ok());
  Endpoints endpoints;
  endpoints.api_https = service.base();
  endpoints.api_u = service.base();  // no gateway route: its search fails with 404
  const std::string done = gbk_from_utf8("搜索完毕");
  const std::string failed = gbk_from_utf8("搜索失败：");
  using Kinds = std::vector<std::string>;

  // api_u gets a 404 here, so a gateway attempt fails and the older answer's outcome stands. That
  // is why an empty list is still parsed with 0 songs.
  struct Case {
    const char* what;
    std::string body;
    bool parsed;
    std::size_t songs;
    std::string reason;  // after "搜索失败：" when not parsed
  } cases[] = {
      {"two songs", search_answer(two_songs), true, 2, ""},
      {"an empty song list", "callback({\"code\":0,\"data\":{\"song\":{\"list\":[]}}})", true, 0,
       ""},
      {"text after the call", search_answer(two_songs) + ";", false, 0,
       gbk_from_utf8("回答不是搜索结果")},
      {"no answer", "", false, 0, gbk_from_utf8("没有收到回答")},
      // An answer without a song list is no search answer, never a list of one empty song.
      {"no song list", "callback({\"code\":0,\"data\":{}})", false, 0,
       gbk_from_utf8("回答不是搜索结果")},
      {"an error answer", "callback({\"code\":1000,\"msg\":\"need login\"})", false, 0,
       gbk_from_utf8("回答不是搜索结果")},
      {"garbage", "<html>502 Bad Gateway</html>", false, 0, gbk_from_utf8("回答不是搜索结果")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // serve replaces the answer at the same path, so each case sees only its own body.
    service.serve(search_path, c.body);
    test::RecordingUi ui;
    test::RecordingListener<std::vector<SongRow>> listener(ui);
    ServiceOutcome outcome = search_worker("kw", endpoints, listener, ui);
    EXPECT_EQ(outcome.parsed, c.parsed);
    // An answer that is no search answer leaves the front end's list as it was. The list is
    // filled before the status text and the end, which gives the search control back.
    ASSERT_EQ(listener.answer().has_value(), c.parsed);
    if (c.parsed) {
      EXPECT_EQ(listener.answer()->size(), c.songs);
    }
    // On failure no "arrived" call is made, so the listener's answer stays empty.
    const Kinds expected =
        c.parsed ? Kinds{"arrived", "status", "ended"} : Kinds{"status", "ended"};
    EXPECT_EQ(kinds(ui), expected);
    if (c.parsed) {
      EXPECT_EQ(ui.status(status_service), done);
    } else {
      // A prefix test: the reason may be followed by further detail. The failure message prints
      // the status as UTF-8 for reading.
      EXPECT_EQ(ui.status(status_service).rfind(failed + c.reason, 0), 0u)
          << utf8_from_gbk(ui.status(status_service));
    }
  }

  // The songs come cleaned as a list shows them: their texts become file names.
  service.serve(search_path, search_answer(two_songs));
  // Fresh recorders, so only this run's calls are seen.
  test::RecordingUi ui;
  test::RecordingListener<std::vector<SongRow>> listener(ui);
  search_worker("kw", endpoints, listener, ui);
  ASSERT_EQ(listener.answer()->size(), 2u);
  // The title's "?" gets the two-byte replacement, and "C.D" loses its dot; media_mid passes
  // through.
  EXPECT_EQ(listener.answer()->at(1).title, "Who\xA3\xBF");
  EXPECT_EQ(listener.answer()->at(1).album, "CD");
  EXPECT_EQ(listener.answer()->at(1).media_mid, "mm2");
}

// Today the older search is empty on some days: one gateway search stands in, and only then.
TEST(SongSearch, GatewaySearchAnswersWhenTheOlderSearchHasNoSong) {
  test::FakeService service;
  ASSERT_TRUE(service.ok());
  Endpoints endpoints;
  endpoints.api_https = service.base();
  endpoints.api_u = service.base();
  // The gateway answer names its sizes size_128mp3 and size_320mp3, unlike the older search.
  service.serve("/cgi-bin/musicu.fcg",
                R"({"code":0,"req_1":{"code":0,"data":{"body":{"song":{"list":[)"
                R"({"id":7,"mid":"g1","title":"晴天","singer":[{"name":"周"}],)"
                R"("album":{"name":"叶"},"file":{"media_mid":"g1m","size_128mp3":10,)"
                R"("size_320mp3":0,"size_ape":0,"size_flac":0}}]}}}}})");
  // Counts POST lines to the gateway over the fake's whole request history. Each check therefore
  // compares against a count taken just before.
  const auto gateway_asked = [&] {
    int asked = 0;
    for (const std::string& line : service.request_lines())
      asked += line.rfind("POST /cgi-bin/musicu.fcg ", 0) == 0;
    return asked;
  };
  // An empty list and a body that is no search answer both trigger exactly one gateway request,
  // and the gateway's song is handed over.
  for (const std::string& older :
       {std::string("callback({\"code\":0,\"data\":{\"song\":{\"list\":[]}}})"),
        std::string("<html>busy</html>")}) {
    SCOPED_TRACE(older);
    const int before = gateway_asked();
    service.serve(search_path, older);
    test::RecordingUi ui;
    test::RecordingListener<std::vector<SongRow>> listener(ui);
    const ServiceOutcome outcome = search_worker("kw", endpoints, listener, ui);
    EXPECT_TRUE(outcome.parsed);
    ASSERT_TRUE(listener.answer().has_value());
    ASSERT_EQ(listener.answer()->size(), 1u);
    EXPECT_EQ(listener.answer()->at(0).mid, "g1");
    // Only 128mp3, since size_128mp3 is the gateway song's only nonzero size.
    EXPECT_EQ(quality_tags(listener.answer()->at(0)), "128mp3");
    // The status reads as a normal finished search even when the songs came from the gateway.
    EXPECT_EQ(ui.status(status_service), gbk_from_utf8("搜索完毕"));
    EXPECT_EQ(gateway_asked(), before + 1);
  }
  // Songs from the older search: the gateway is not asked.
  const int before = gateway_asked();
  service.serve(search_path, search_answer(two_songs));
  test::RecordingUi ui;
  test::RecordingListener<std::vector<SongRow>> listener(ui);
  search_worker("kw", endpoints, listener, ui);
  // An older answer with songs ends the search without a gateway request.
  EXPECT_EQ(gateway_asked(), before);
}

TEST(SongSearch, StartingASearchNeedsALogin) {
  test::RecordingUi refused;
  test::RecordingListener<std::vector<SongRow>> refused_listener(refused);
  // Without a login the only UI call is a message; no start or status is recorded.
  EXPECT_FALSE(begin_search(false, refused_listener, refused));
  ASSERT_EQ(refused.calls().size(), 1u);
  EXPECT_EQ(refused.calls()[0].kind, "message");
  EXPECT_EQ(refused.calls()[0].text, gbk_from_utf8("请点击头像登录后使用"));

  test::RecordingUi started;
  test::RecordingListener<std::vector<SongRow>> listener(started);
  // With a login, begin_search reports started and then sets the searching status text.
  EXPECT_TRUE(begin_search(true, listener, started));
  EXPECT_EQ(kinds(started), (std::vector<std::string>{"started", "status"}));
  EXPECT_EQ(started.status(status_service), gbk_from_utf8("正在搜索，请稍后"));
}

}  // namespace
}  // namespace zarvex
