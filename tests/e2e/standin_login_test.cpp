// The stand-in's logins in the today era: the site login's renewal cookies, the key renewal
// with its checks, keys that age past --key-lifetime (no media key, 1000 elsewhere), and the
// QR code pages from the code to the gateway's QQLogin.

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <map>
#include <string>

#include "session/session_keys.h"
#include "standin_fetch.h"
#include "support/standin_process.h"

namespace zarvex::test {
namespace {

// The name=value of every Set-Cookie of an answer.
std::map<std::string, std::string> set_cookies(const Fetched& answer) {
  // Each Set-Cookie value is cut at its first ';' to drop the attributes, then split at its first
  // '='. A later header with the same name overwrites an earlier one in the map.
  std::map<std::string, std::string> cookies;
  for (const std::string& value : answer.header_values("Set-Cookie")) {
    const std::string pair = value.substr(0, value.find(';'));
    const std::size_t equals = pair.find('=');
    cookies[pair.substr(0, equals)] = pair.substr(equals + 1);
  }
  return cookies;
}

// Joins the cookies as "name=value" with "; " between them and no leading separator, in the map's
// name order. An empty map gives an empty text, and gateway then sends no Cookie header.
std::string cookie_text(const std::map<std::string, std::string>& cookies) {
  std::string text;
  for (const auto& [name, value] : cookies)
    text += (text.empty() ? "" : "; ") + name + "=" + value;
  return text;
}

class StandinLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = std::make_unique<StandinProcess>(
        std::vector<std::string>{"--era", "today", "--key-lifetime", "259200"});
    ASSERT_TRUE(standin_->ok()) << standin_->startup_output();
  }

  Fetched https(const std::string& path, const RequestExtras& extras = {}) {
    return fetch(standin_->https_base() + path, standin_->ca_file(), false, extras);
  }
  // One gateway request with `cookie`; the answer parsed into `doc`.
  void gateway(const std::string& body, const std::string& cookie, rapidjson::Document& doc) {
    // The body always goes as a JSON POST, and the Cookie header is added only for a non-empty
    // cookie. An ASSERT here ends only this helper, so every caller checks HasFatalFailure before
    // reading doc.
    RequestExtras post{{"Content-Type: application/json"}, body};
    if (!cookie.empty()) post.headers.push_back("Cookie: " + cookie);
    const Fetched got = https("/cgi-bin/musicu.fcg", post);
    ASSERT_EQ(got.status, 200) << got.error;
    // Parse replaces whatever doc held before, so tests can reuse one Document across gateway
    // calls.
    doc.Parse(got.body.c_str());
    ASSERT_FALSE(doc.HasParseError()) << got.body;
  }
  // The site login of account 7654321: its cookies, the account's too.
  std::map<std::string, std::string> site_login() {
    const std::string account = "uin=o0007654321; skey=@AbCdEfGhI";
    const Fetched got = https("/cgi-bin/site_login", {{"Cookie: " + account}, {}});
    EXPECT_EQ(got.status, 200);
    // The uin and skey the request carried are written after the Set-Cookies, overriding any of
    // the same name. The map is then the whole cookie set of this login.
    std::map<std::string, std::string> cookies = set_cookies(got);
    cookies["uin"] = "o0007654321";
    cookies["skey"] = "@AbCdEfGhI";
    return cookies;
  }
  // Builds a LoginServer.Login body from the login's cookies. A cookie that is missing becomes an
  // empty string through at instead of throwing. param_tail goes inside param after musickey, so
  // it must start with a comma: with `,"x":1` the body ends `"musickey":"K","x":1}}}`.
  static std::string renewal(const std::map<std::string, std::string>& c,
                             const std::string& param_tail = {}) {
    const auto at = [&](const char* name) {
      const auto it = c.find(name);
      return it == c.end() ? std::string() : it->second;
    };
    return R"({"comm":{"ct":"19","cv":"1891","tmeAppID":"qqmusic","tmeLoginType":2,"uin":"0"},)"
           R"("req_0":{"module":"music.login.LoginServer","method":"Login","param":{)"
           R"("appid":100497308,"musicid":7654321,"access_token":")" +
           at("psrf_qqaccess_token") + R"(","refresh_token":")" + at("psrf_qqrefresh_token") +
           R"(","openid":")" + at("psrf_qqopenid") + R"(","musickey":")" + at("qqmusic_key") +
           R"(")" + param_tail + "}}}";
  }
  static std::string key_request(const std::string& key, const std::string& mid,
                                 const std::string& filename) {
    // The g_tk comes from the key through gtk_hash and is written unquoted as a number, with the
    // same value under both g_tk names.
    const std::string token = gtk_hash(key);
    return R"({"comm":{"uin":"7654321","g_tk":)" + token + R"(,"g_tk_new_20200303":)" + token +
           R"(},"req_0":{"module":"music.vkey.GetVkey","method":"UrlGetVkey","param":{)"
           R"("guid":"1","songmid":[")" +
           mid + R"("],"filename":[")" + filename + R"("]}}})";
  }
  // A free song's mid and its FLAC file.
  void free_song(std::string& mid, std::string& filename) {
    // Searches without cookies and takes the first hit, so filename becomes "F000" + media_mid +
    // ".flac"; a media_mid of "abc" gives "F000abc.flac". If gateway asserted, the function
    // returns before indexing and leaves mid and filename untouched.
    rapidjson::Document found;
    gateway(R"({"comm":{"uin":"0","g_tk":5381},"req_1":{"module":"music.search.SearchCgiService",)"
            R"("method":"DoSearchForQQMusicDesktop","param":{"query":"雨后的城市"}}})",
            "", found);
    // The ASSERT inside gateway returns only from gateway, so this check stops free_song before it
    // reads a document that was never parsed.
    if (HasFatalFailure()) return;
    const auto& song = found["req_1"]["data"]["body"]["song"]["list"][0];
    mid = song["mid"].GetString();
    filename = std::string("F000") + song["file"]["media_mid"].GetString() + ".flac";
  }

  std::unique_ptr<StandinProcess> standin_;
};

TEST_F(StandinLogin, TheSiteLoginLeavesWhatRenewsItsKey) {
  const auto cookies = site_login();
  for (const char* name :
       {"qqmusic_key", "qm_keyst", "psrf_qqopenid", "psrf_qqaccess_token", "psrf_qqrefresh_token",
        "psrf_qqunionid", "psrf_musickey_createtime", "euin", "tmeLoginType"}) {
    // The count check comes first so that at() is never called for a cookie that is missing.
    EXPECT_FALSE(cookies.count(name) == 0 || cookies.at(name).empty()) << name;
  }
  EXPECT_EQ(cookies.at("tmeLoginType"), "2");
}

// The renewal answers a new key only to the tokens and cookies of one login.
TEST_F(StandinLogin, TheRenewalChecksItsTokensAndCookies) {
  // other_refresh copies the login and changes only the refresh token, so each case differs from
  // the right one in a single point.
  const auto login = site_login();
  auto other_refresh = login;
  other_refresh["psrf_qqrefresh_token"] = "0123";
  struct Case {
    const char* what;
    std::string body;
    std::string cookie;
    int code;
  };
  // Each case pairs a body and a cookie text with the code expected in req_0. Only the last case
  // expects 0, and only that case reaches the data checks below.
  const Case cases[] = {
      {"tokens not of the cookies", renewal(login), cookie_text(other_refresh), 1000},
      {"an unknown refresh token", renewal(other_refresh), cookie_text(other_refresh), 1000},
      {"no cookies", renewal(login), "", 1000},
      {"missing musicid",
       R"({"comm":{"tmeLoginType":2},"req_0":{"module":"music.login.LoginServer","method":"Login",)"
       R"("param":{"appid":100497308}}})",
       cookie_text(login), 500001},
      {"a WeChat login",
       renewal(login).replace(renewal(login).find("\"tmeLoginType\":2"), 16, "\"tmeLoginType\":1"),
       cookie_text(login), 1000},
      {"right", renewal(login), cookie_text(login), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rapidjson::Document doc;
    gateway(c.body, c.cookie, doc);
    // A fatal failure inside gateway ends the whole test here, not just this case.
    if (HasFatalFailure()) return;
    ASSERT_EQ(doc["req_0"]["code"].GetInt(), c.code);
    if (c.code != 0) continue;
    const auto& data = doc["req_0"]["data"];
    // The renewal hands out a new key but echoes the same refresh token. keyExpiresIn equals the
    // --key-lifetime given in SetUp.
    EXPECT_NE(std::string(data["musickey"].GetString()), login.at("qqmusic_key"));
    EXPECT_EQ(data["musicid"].GetInt64(), 7654321);
    EXPECT_EQ(data["keyExpiresIn"].GetInt64(), 259200);
    EXPECT_GT(data["musickeyCreateTime"].GetInt64(), 0);
    EXPECT_EQ(std::string(data["refresh_token"].GetString()), login.at("psrf_qqrefresh_token"));
  }
}

// Past its lifetime a key gets no media key (104003, as a paid song) and 1000 from the other
// requests; the renewal still answers its tokens, and the new key gets media keys again.
TEST_F(StandinLogin, AnAgedKeyIsRefusedUntilRenewed) {
  // Kept non-const because qqmusic_key is replaced after the renewal further down.
  auto login = site_login();
  std::string mid;
  std::string filename;
  free_song(mid, filename);
  if (HasFatalFailure()) return;
  rapidjson::Document doc;
  // Before aging, the login's own key gets result 0 for the free song. This proves that the later
  // 104003 comes from aging alone.
  gateway(key_request(login.at("qqmusic_key"), mid, filename), cookie_text(login), doc);
  if (HasFatalFailure()) return;
  EXPECT_EQ(doc["req_0"]["data"]["midurlinfo"][0]["result"].GetInt(), 0);

  // The aging endpoint is reached on the plain HTTP base, not through https(). 259200 seconds is
  // exactly the lifetime set in SetUp.
  ASSERT_EQ(fetch(standin_->http_base() + "/test/keys/age?seconds=259200").status, 200);
  // Not on the pages' other ports.
  EXPECT_EQ(https("/test/keys/age?seconds=1").status, 404);
  gateway(key_request(login.at("qqmusic_key"), mid, filename), cookie_text(login), doc);
  if (HasFatalFailure()) return;
  EXPECT_EQ(doc["req_0"]["data"]["midurlinfo"][0]["result"].GetInt(), 104003);
  EXPECT_STREQ(doc["req_0"]["data"]["midurlinfo"][0]["purl"].GetString(), "");
  gateway(R"({"comm":{"uin":"7654321"},"req_1":{"module":"music.search.SearchCgiService",)"
          R"("method":"DoSearchForQQMusicDesktop","param":{"query":"雨"}}})",
          cookie_text(login), doc);
  if (HasFatalFailure()) return;
  EXPECT_EQ(doc["req_1"]["code"].GetInt(), 1000);

  // The aged key's cookies are still accepted for renewal, so the renewal expects code 0.
  gateway(renewal(login), cookie_text(login), doc);
  if (HasFatalFailure()) return;
  ASSERT_EQ(doc["req_0"]["code"].GetInt(), 0);
  // Only the key changes. The next request sends the new key in its cookie text, and key_request
  // derives g_tk from it.
  login["qqmusic_key"] = doc["req_0"]["data"]["musickey"].GetString();
  gateway(key_request(login.at("qqmusic_key"), mid, filename), cookie_text(login), doc);
  if (HasFatalFailure()) return;
  EXPECT_EQ(doc["req_0"]["data"]["midurlinfo"][0]["result"].GetInt(), 0);
}

// From the code to the credential: the qrsig's token, the states a test steps, a check_sig
// that works once and sets p_skey, an authorisation that wants p_skey's g_tk, and a code
// QQLogin takes once.
TEST_F(StandinLogin, TheQrCodePagesLeadToTheCredential) {
  const Fetched shown = https("/ptqrshow?appid=716027609&e=2&l=M&s=3&d=72&v=4&t=0.5");
  ASSERT_EQ(shown.status, 200);
  // A PNG file's first byte is followed by the letters "PNG", so bytes 1 to 3 identify the image.
  EXPECT_EQ(shown.body.substr(1, 3), "PNG");
  const std::string qrsig = set_cookies(shown)["qrsig"];
  ASSERT_FALSE(qrsig.empty());
  // Each poll sends the qrsig cookie with the given token and returns only the body.
  const auto poll = [&](const std::string& token) {
    return https("/ptqrlogin?ptqrtoken=" + token + "&action=0-0-1",
                 {{"Cookie: qrsig=" + qrsig}, {}})
        .body;
  };
  // The poll token is hash33 of qrsig with seed 0. These steps must run in this order, because
  // each /test/qr/scan call moves the code to its next state: 66 before any scan, 67 after a scan,
  // and 0 after a scan that names uin 10001.
  const std::string token = std::to_string(hash33(qrsig, 0));
  EXPECT_EQ(poll("1").rfind("ptuiCB('10000'", 0), 0u);
  EXPECT_EQ(poll(token).rfind("ptuiCB('66'", 0), 0u);
  EXPECT_EQ(fetch(standin_->http_base() + "/test/qr/scan").body, "67");
  EXPECT_EQ(poll(token).rfind("ptuiCB('67'", 0), 0u);
  EXPECT_EQ(fetch(standin_->http_base() + "/test/qr/scan?uin=10001").body, "0");
  const std::string done = poll(token);
  ASSERT_EQ(done.rfind("ptuiCB('0','0','" + standin_->https_base() + "/check_sig?", 0), 0u) << done;
  const std::size_t start = done.find(standin_->https_base());
  const std::string check_sig =
      done.substr(start + standin_->https_base().size(),
                  done.find('\'', start) - start - standin_->https_base().size());

  // The check_sig path is fetched on the same HTTPS base, where it answers a redirect that sets
  // the account's cookies.
  const Fetched signature = https(check_sig);
  EXPECT_EQ(signature.status, 302);
  const auto cookies = set_cookies(signature);
  ASSERT_EQ(cookies.count("p_skey"), 1u);
  EXPECT_EQ(cookies.at("uin"), "o0000010001");
  EXPECT_EQ(https(check_sig).status, 403) << "a signature works once";

  // The form ends with "g_tk=" so that each request appends its own token last. The redirect
  // address inside it is percent-encoded.
  const std::string form_head =
      "response_type=code&client_id=100497308&redirect_uri=https%3A%2F%2Fy.qq.com%2Fportal%2F"
      "wx_redirect.html%3Flogin_type%3D1&state=state&g_tk=";
  const RequestExtras wrong{{"Cookie: " + cookie_text(cookies)}, form_head + "1"};
  EXPECT_EQ(https("/oauth2.0/authorize", wrong).status, 403);
  const RequestExtras right{{"Cookie: " + cookie_text(cookies)},
                            form_head + std::to_string(hash33(cookies.at("p_skey"), 5381))};
  const Fetched authorised = https("/oauth2.0/authorize", right);
  ASSERT_EQ(authorised.status, 302);
  const std::string location = authorised.header_values("Location").at(0);
  ASSERT_EQ(location.rfind("https://y.qq.com/portal/wx_redirect.html?login_type=1&code=", 0), 0u)
      << location;
  // Takes the text from just after "code=" up to the next '&'. If no '&' follows, find gives npos,
  // and substr then takes the rest of the address.
  const std::string code =
      location.substr(location.find("code=") + 5,
                      location.find('&', location.find("code=")) - location.find("code=") - 5);

  const std::string qq_login =
      R"({"comm":{"tmeLoginType":2,"g_tk":5381,"platform":"yqq","ct":24,"cv":0},"req_0":)"
      R"({"module":"QQConnectLogin.LoginServer","method":"QQLogin","param":{"code":")" +
      code + R"("}}})";
  rapidjson::Document doc;
  // The QQLogin call sends no cookies at all; the code alone must be enough for it.
  gateway(qq_login, "", doc);
  if (HasFatalFailure()) return;
  ASSERT_EQ(doc["req_0"]["code"].GetInt(), 0);
  EXPECT_EQ(doc["req_0"]["data"]["musicid"].GetInt64(), 10001);
  EXPECT_EQ(std::string(doc["req_0"]["data"]["musickey"].GetString()).rfind("Q_H_L_", 0), 0u);
  // The same body is sent a second time to check that the code is used up.
  gateway(qq_login, "", doc);
  if (HasFatalFailure()) return;
  EXPECT_EQ(doc["req_0"]["code"].GetInt(), 1000) << "a code works once";
}

}  // namespace
}  // namespace zarvex::test
