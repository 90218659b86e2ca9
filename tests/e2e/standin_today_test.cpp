// The stand-in as the service answers today: the old key request refused, the old search
// empty, keys and search through the gateway, and the site's own login setting its keys.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "session/session_keys.h"
#include "standin_fetch.h"
#include "support/standin_process.h"

namespace zarvex::test {
namespace {

class StandinToday : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { standin_ = new StandinProcess({"--era", "today"}); }
  // The pointer is reset after the delete so nothing later in the run can reach the freed process.
  static void TearDownTestSuite() {
    delete standin_;
    standin_ = nullptr;
  }
  // Every test stops here, printing what the process wrote while starting, if the suite's process
  // failed to come up; without this check each test would fail later on an address nobody serves.
  void SetUp() override { ASSERT_TRUE(standin_->ok()) << standin_->startup_output(); }

  // One gateway request; the answer parsed into `doc`.
  static void gateway(const std::string& body, const std::string& cookie,
                      rapidjson::Document& doc) {
    RequestExtras post{{"Content-Type: application/json"}, body};
    if (!cookie.empty()) post.headers.push_back("Cookie: " + cookie);
    const Fetched got =
        fetch(standin_->https_base() + "/cgi-bin/musicu.fcg", standin_->ca_file(), false, post);
    // These ASSERTs leave only this helper, not the calling test, so callers must check
    // HasFatalFailure before they read `doc`.
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_EQ(got.status, 200);
    doc.Parse(got.body.c_str());
    ASSERT_FALSE(doc.HasParseError()) << got.body.substr(0, 200);
    // Only a top-level code of 0 is taken here; a refusal of one request shows up inside its own
    // req_N part instead, which the key test reads.
    ASSERT_EQ(doc["code"].GetInt(), 0) << got.body.substr(0, 200);
  }

  // The gateway's songs for a keyword: req_1.data.body.song.list.
  static void search(const std::string& keyword, rapidjson::Document& doc) {
    // The keyword is pasted into the JSON text as it stands, so it must hold no character JSON
    // needs escaped; only the first page of up to 40 songs is asked for.
    gateway(R"({"comm":{"uin":"0","g_tk":5381},"req_1":{"module":"music.search.SearchCgiService",)"
            R"("method":"DoSearchForQQMusicDesktop","param":{"query":")" +
                keyword + R"(","num_per_page":40,"page_num":1,"search_type":0}}})",
            "", doc);
  }

  // The uin goes in twice and quoted, and g_tk goes in twice and unquoted, so g_tk must be plain
  // digits. For example, uin "7654321" and g_tk "5381" give "uin":"7654321","g_tk":5381.
  static std::string key_request(const std::string& uin, const std::string& g_tk,
                                 const std::string& mid, const std::string& filename) {
    return R"({"comm":{"ct":24,"cv":4747474,"uin":")" + uin + R"(","g_tk":)" + g_tk +
           R"(,"g_tk_new_20200303":)" + g_tk +
           R"(},"req_0":{"module":"music.vkey.GetVkey","method":"UrlGetVkey","param":{)"
           R"("guid":"1700000000000","songmid":[")" +
           mid + R"("],"songtype":[0],"uin":")" + uin +
           R"(","loginflag":1,"platform":"20","filename":[")" + filename + R"("]}}})";
  }

  // The suite owns this process, and every test reaches it through this pointer.
  static StandinProcess* standin_;
};

StandinProcess* StandinToday::standin_ = nullptr;

// The old key path answers over plain HTTP with a fixed refusal whose item fields are all empty,
// compared as exact text, and the old search answers with an empty song list.
TEST_F(StandinToday, OldRequestsNoLongerGiveKeysOrSongs) {
  const Fetched key = fetch(standin_->http_base() +
                            "/base/fcgi-bin/fcg_music_express_mobile3.fcg?songmid=x&filename=y");
  ASSERT_TRUE(key.ok) << key.error;
  EXPECT_EQ(key.body,
            R"({"cid":205361747,"code":104003,"data":{"items":[{"filename":"","songmid":"",)"
            R"("vkey":""}]},"errinfo":"merror"})");
  const Fetched found =
      fetch(standin_->http_base() + "/soso/fcgi-bin/client_search_cp?w=%E9%9B%A8&n=40");
  ASSERT_TRUE(found.ok) << found.error;
  EXPECT_NE(found.body.find(R"("list":[])"), std::string::npos) << found.body.substr(0, 300);
}

// The sizes the gateway search reports are the media host's own, 0 where it has no file.
TEST_F(StandinToday, GatewaySearchReportsTheMediaFilesSizes) {
  rapidjson::Document doc;
  search("雨后的城市", doc);
  // search asserts inside a helper, which leaves only the helper; this return keeps the test from
  // reading a document that was never filled.
  if (HasFatalFailure()) return;
  const auto& list = doc["req_1"]["data"]["body"]["song"]["list"];
  ASSERT_TRUE(list.IsArray());
  ASSERT_GE(list.Size(), 1u);
  const auto& song = list[0];
  EXPECT_STREQ(song["title"].GetString(), "雨后的城市");
  const std::string media_mid = song["file"]["media_mid"].GetString();
  // Each size field is paired with the name the media host serves its file under, built as prefix
  // + media_mid + extension; for example, size_flac is checked against F000<media_mid>.flac.
  const struct {
    const char* field;
    const char* prefix;
    const char* extension;
  } files[] = {{"size_128mp3", "M500", ".mp3"},
               {"size_320mp3", "M800", ".mp3"},
               {"size_ape", "A000", ".ape"},
               {"size_flac", "F000", ".flac"}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.field);
    // The field must be an integer before GetInt64 is called, even for a file the host lacks.
    ASSERT_TRUE(song["file"][file.field].IsInt64());
    const Fetched head =
        fetch(standin_->http_base() + "/" + file.prefix + media_mid + file.extension + "?vkey=k",
              {}, true);
    ASSERT_TRUE(head.ok) << head.error;
    const auto length = head.header_values("Content-Length");
    // Exactly one Content-Length must come back, so a missing or repeated header fails here
    // instead of being compared.
    ASSERT_EQ(length.size(), 1u);
    // The reported size and the header are compared as decimal text.
    EXPECT_EQ(std::to_string(song["file"][file.field].GetInt64()), length[0]);
  }
}

// A key only for a request signed with the site's key of the account it names, and never for a
// paid-only song or a file the song lacks.
TEST_F(StandinToday, GatewayGivesKeysOnlyToSignedRequestsForFreeSongs) {
  rapidjson::Document found;
  search("雨后的城市", found);
  if (HasFatalFailure()) return;
  // The first song of each search is taken: the first search gives the free song, the second the
  // paid-only one.
  const auto& free_song = found["req_1"]["data"]["body"]["song"]["list"][0];
  const std::string mid = free_song["mid"].GetString();
  const std::string media_mid = free_song["file"]["media_mid"].GetString();
  rapidjson::Document paid_found;
  search("窗台上的猫", paid_found);
  if (HasFatalFailure()) return;
  const auto& paid_song = paid_found["req_1"]["data"]["body"]["song"]["list"][0];
  const std::string paid_mid = paid_song["mid"].GetString();
  const std::string paid_media = paid_song["file"]["media_mid"].GetString();

  // The site key the cookies carry; the signed cases use gtk_hash of this key as g_tk, and a token
  // hashed from the skey value must not earn a key.
  const std::string key = "Q_H_L_5aa0fcbd1e3b0f2";
  const std::string right = gtk_hash(key);
  const std::string skey_token = gtk_hash("@AbCdEfGhI");
  const std::string cookie = "uin=o0007654321; skey=@AbCdEfGhI; qqmusic_key=" + key;
  struct Case {
    const char* what;
    std::string cookie, uin, g_tk, mid, filename;
    bool key_given;
  };
  // Only the first two cases get a key, with the site key under either of its two cookie names.
  // Each other case breaks one condition of the first: the token made from skey, no site key at
  // all, the uin written with its o and leading zeros, a paid-only song, or a C400 file the song
  // lacks.
  const Case cases[] = {
      {"signed", cookie, "7654321", right, mid, "F000" + media_mid + ".flac", true},
      {"signed with qm_keyst", "uin=o0007654321; qm_keyst=" + key, "7654321", right, mid,
       "M500" + media_mid + ".mp3", true},
      {"token of skey", cookie, "7654321", skey_token, mid, "F000" + media_mid + ".flac", false},
      {"no site key", "uin=o0007654321; skey=@AbCdEfGhI", "7654321", "5381", mid,
       "F000" + media_mid + ".flac", false},
      {"account with its o", cookie, "o0007654321", right, mid, "F000" + media_mid + ".flac",
       false},
      {"paid-only song", cookie, "7654321", right, paid_mid, "M500" + paid_media + ".mp3", false},
      {"a file the song lacks", cookie, "7654321", right, mid, "C400" + media_mid + ".m4a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rapidjson::Document doc;
    gateway(key_request(c.uin, c.g_tk, c.mid, c.filename), c.cookie, doc);
    if (HasFatalFailure()) return;
    const auto& data = doc["req_0"]["data"];
    // One mid is asked for per request, so only the first midurlinfo entry is read.
    const auto& info = data["midurlinfo"][0];
    const std::string purl = info["purl"].GetString();
    // A refusal carries the same 104003 code that the old key path answers with in the test above.
    EXPECT_EQ(info["result"].GetInt(), c.key_given ? 0 : 104003);
    EXPECT_EQ(!purl.empty(), c.key_given);
    // The empty-purl check keeps the media fetch from running after a failed expectation, when no
    // key was given.
    if (!c.key_given || purl.empty()) continue;
    // The first sip entry and the purl make the media address, which the media host serves.
    const Fetched media = fetch(std::string(data["sip"][0].GetString()) + purl, {}, true);
    ASSERT_TRUE(media.ok) << media.error;
    EXPECT_EQ(media.status, 200) << data["sip"][0].GetString() << purl;
  }
}

TEST_F(StandinToday, SiteLoginSetsTheKeysOnlyForASignedInAccount) {
  const std::string url = standin_->https_base() + "/cgi-bin/site_login";
  // Without a cookie, the login is refused with 403 and sets no cookie at all.
  const Fetched refused = fetch(url, standin_->ca_file());
  ASSERT_TRUE(refused.ok) << refused.error;
  EXPECT_EQ(refused.status, 403);
  EXPECT_TRUE(refused.header_values("Set-Cookie").empty());

  const Fetched signed_in =
      fetch(url, standin_->ca_file(), false, {{"Cookie: uin=o0007654321; skey=@AbCdEfGhI"}, {}});
  ASSERT_TRUE(signed_in.ok) << signed_in.error;
  EXPECT_EQ(signed_in.status, 200);
  // The values are joined back into "Set-Cookie: " lines so that value_of can find a cookie by the
  // text that starts its line.
  std::string headers;
  for (const auto& value : signed_in.header_values("Set-Cookie"))
    headers += "Set-Cookie: " + value + "\n";
  const auto value_of = [&](const std::string& name) {
    const auto at = headers.find("Set-Cookie: " + name + "=");
    if (at == std::string::npos) return std::string();
    // 13 is the 12 characters of "Set-Cookie: " plus the '=' after the name; for qm_keyst, the
    // value starts 13 + 8 = 21 characters past the match.
    const auto start = at + 13 + name.size();
    // When no ';' follows, find gives npos, and substr takes the rest of the text, its newline
    // included.
    return headers.substr(start, headers.find(';', start) - start);
  };
  const std::string key = value_of("qqmusic_key");
  // rfind from position 0 tests only for the prefix; a cookie that was not found gives an empty
  // key and fails here.
  EXPECT_EQ(key.rfind("Q_H_L_", 0), 0u) << headers;
  EXPECT_EQ(value_of("qm_keyst"), key);
  // The joined text is searched, so one HttpOnly among the cookies passes.
  EXPECT_NE(headers.find("HttpOnly"), std::string::npos);
}

// Each round starts its own process with its own options. The button is on the page both times,
// and only the page without the button option calls siteLogin by itself through setTimeout.
TEST(StandinTodayPages, HomePageSignsInBySelfOrOnItsButton) {
  for (const bool button : {false, true}) {
    SCOPED_TRACE(button ? "button" : "auto");
    StandinProcess standin(
        button ? std::vector<std::string>{"--era", "today", "--site-login", "button"}
               : std::vector<std::string>{"--era", "today"});
    ASSERT_TRUE(standin.ok()) << standin.startup_output();
    const Fetched home = fetch(standin.https_base() + "/", standin.ca_file());
    ASSERT_TRUE(home.ok) << home.error;
    EXPECT_NE(home.body.find("id=\"site_login_button\""), std::string::npos);
    EXPECT_EQ(home.body.find("setTimeout(siteLogin") != std::string::npos, !button);
  }
}

}  // namespace
}  // namespace zarvex::test
