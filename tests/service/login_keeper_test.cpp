// The login keeper: when the site's key is renewed, what a renewal sends and rewrites, what
// the service's answers make of the login, and the gateway requests that renew a key the
// service calls no longer valid and ask once more. The clock is the test's own.

#include "service/login_keeper.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "scripted_gateway.h"
#include "service/gateway_key.h"
#include "session/session_file.h"
#include "session/session_keys.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMade = 1738116127;
const std::string kOldKey = "Q_H_L_OLD";
const std::string kNewKey = "Q_H_L_NEW";
const std::string kRenewable =
    "uin=o0007654321; skey=@AbCdEfGhI; qqmusic_key=Q_H_L_OLD; qm_keyst=Q_H_L_OLD; "
    "psrf_qqopenid=OPEN; psrf_qqaccess_token=ACCESS; psrf_qqrefresh_token=REFRESH; "
    "psrf_qqunionid=UNION; psrf_musickey_createtime=1738116127; euin=EUIN; tmeLoginType=2";
const std::string kNotRenewable = "uin=o0007654321; skey=@AbCdEfGhI; qqmusic_key=Q_H_L_OLD";

// The renewal's answer: the new key made at `created`, lasting `lifetime`; no unionid, so the
// old one stays.
std::string renewed_answer(std::int64_t created, std::int64_t lifetime) {
  return R"({"code":0,"req_0":{"code":0,"data":{"musicid":7654321,"str_musicid":"7654321",)"
         R"("musickey":"Q_H_L_NEW","musickeyCreateTime":)" +
         std::to_string(created) + R"(,"keyExpiresIn":)" + std::to_string(lifetime) +
         R"(,"refresh_token":"REFRESH2","access_token":"ACCESS2","openid":"OPEN",)"
         R"("unionid":"","encryptUin":"EUIN2","loginType":2,"expired_at":1740000000}}})";
}

std::string key_answer(const std::string& purl, int result) {
  return R"({"code":0,"req_0":{"code":0,"data":{"sip":["http://media.test/"],)"
         R"("midurlinfo":[{"songmid":"MID","filename":"F000MEDIA.flac","purl":")" +
         purl + R"(","vkey":"","result":)" + std::to_string(result) + "}]}}}";
}

std::string module_of(const std::string& request) {
  return test::ScriptedGateway::body_of(request).get_text("req_0.module");
}

class LoginKeeperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gateway_.ok());
    endpoints_.api_u = gateway_.base();
    endpoints_.media = "http://media.test";
    endpoints_.http.deadline_ms = 5000;
  }

  // Signs in with `cookie`, its key made at kMade and remembered in the login folder.
  void sign_in(const std::string& cookie, std::int64_t lifetime = default_key_lifetime) {
    const KeyAge key{kMade, lifetime};
    session_.store("7654321", cookie, "1829304", key);
    session_.set_logged_in(true);
    ASSERT_TRUE(save_session(folder_, {"7654321", cookie, "1829304", "PICTURE", key}));
  }

  LoginKeeper& keeper() {
    if (!keeper_) {
      keeper_ = std::make_unique<LoginKeeper>(session_, endpoints_, folder_,
                                              [this] { return now_.load(); });
      keeper_->set_listener([this](const RenewalResult& result) { told_.push_back(result); });
    }
    return *keeper_;
  }

  test::ScriptedGateway gateway_;
  Endpoints endpoints_;
  test::ScratchFolder scratch_;
  const std::string folder_ = scratch_.file("login");
  Session session_;
  std::atomic<std::int64_t> now_{kMade + kHour};
  std::unique_ptr<LoginKeeper> keeper_;
  std::vector<RenewalResult> told_;
};

TEST_F(LoginKeeperTest, AnAgedKeyIsRenewedRewrittenAndSaved) {
  sign_in(kRenewable);
  gateway_.then(renewed_answer(kMade + 13 * kHour, 72000));

  // An hour old: nothing to do, nothing asked.
  EXPECT_EQ(keeper().renew_if_due().state, RenewalState::not_due);
  EXPECT_TRUE(gateway_.requests().empty());

  now_ = kMade + 13 * kHour;
  const RenewalResult result = keeper().renew_if_due();
  ASSERT_EQ(result.state, RenewalState::renewed) << result.reason;
  ASSERT_EQ(gateway_.requests().size(), 1u);

  // What went out: the session's cookies, the app and login kind, the renewal tokens.
  const std::string request = gateway_.requests()[0];
  EXPECT_EQ(test::ScriptedGateway::header(request, "Cookie"), kRenewable);
  const JsonDocument sent = test::ScriptedGateway::body_of(request);
  EXPECT_EQ(sent.get_text("comm.tmeLoginType"), "2");
  EXPECT_EQ(sent.get_text("comm.tmeAppID"), "qqmusic");
  EXPECT_EQ(sent.get_text("comm.ct"), "19");
  EXPECT_EQ(sent.get_text("comm.uin"), "0");
  EXPECT_EQ(sent.get_text("comm.guid").size(), 32u);
  EXPECT_EQ(sent.get_text("req_0.module"), "music.login.LoginServer");
  EXPECT_EQ(sent.get_text("req_0.method"), "Login");
  const struct {
    const char* field;
    const char* value;
  } fields[] = {{"appid", "100497308"},       {"musicid", "7654321"}, {"access_token", "ACCESS"},
                {"refresh_token", "REFRESH"}, {"openid", "OPEN"},     {"unionid", "UNION"},
                {"musickey", "Q_H_L_OLD"},    {"expired_in", "0"},    {"forceRefreshToken", "0"},
                {"onlyNeedAccessToken", "0"}};
  for (const auto& f : fields) {
    EXPECT_EQ(sent.get_text(std::string("req_0.param.") + f.field), f.value) << f.field;
  }
  EXPECT_NE(sent.find_node("req_0.param.musicid"), 0);

  // The cookies are rewritten where they stand, only with the answer's non-empty values.
  const SessionRecord renewed = session_.snapshot();
  EXPECT_EQ(renewed.cookie,
            "uin=o0007654321; skey=@AbCdEfGhI; qqmusic_key=Q_H_L_NEW; qm_keyst=Q_H_L_NEW; "
            "psrf_qqopenid=OPEN; psrf_qqaccess_token=ACCESS2; psrf_qqrefresh_token=REFRESH2; "
            "psrf_qqunionid=UNION; psrf_musickey_createtime=" +
                std::to_string(kMade + 13 * kHour) + "; euin=EUIN2; tmeLoginType=2");
  EXPECT_EQ(renewed.site_key, kNewKey);
  EXPECT_EQ(renewed.key, (KeyAge{kMade + 13 * kHour, 72000}));
  EXPECT_FALSE(renewed.expired);
  // The gateway's token follows the new key.
  const GatewayCall call{"req_0", "m", "f", "{}"};
  JsonDocument body;
  ASSERT_EQ(body.parse_text(gateway_body(keeper().current(), std::span(&call, 1))), 0);
  EXPECT_EQ(body.get_text("comm.g_tk"), gtk_hash(kNewKey));

  // Saved for both front ends, the picture kept, readable by its owner alone.
  const std::optional<StoredSession> stored = load_session(folder_);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->cookie, renewed.cookie);
  EXPECT_EQ(stored->key, renewed.key);
  EXPECT_EQ(stored->avatar_png, "PICTURE");
  struct stat info {};
  ASSERT_EQ(::stat((folder_ + "/session").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  ASSERT_EQ(told_.size(), 1u);
  EXPECT_EQ(told_[0].state, RenewalState::renewed);
  // The new key is young: the next occasion asks nothing.
  EXPECT_EQ(keeper().renew_if_due().state, RenewalState::not_due);
  EXPECT_EQ(gateway_.requests().size(), 1u);
}

// What the renewal's answer (or its absence) makes of the login. Failed renewals keep the key
// and are told once; the next occasion asks again.
TEST_F(LoginKeeperTest, WhatTheAnswerMakesOfTheLogin) {
  struct Case {
    const char* what;
    std::string cookie;
    std::int64_t age;
    std::string answer;  // "": no answer at all
    RenewalState state;
    std::size_t requests;
    bool expired;
    const char* reason;
  };
  const std::int64_t past = default_key_lifetime + kHour;
  const Case cases[] = {
      {"no tokens, past its lifetime", kNotRenewable, past, "", RenewalState::expired, 0, true, ""},
      {"no tokens, aged but alive", kNotRenewable, 13 * kHour, "", RenewalState::not_due, 0, false,
       ""},
      {"104400", kRenewable, 13 * kHour, R"({"code":0,"req_0":{"code":104400}})",
       RenewalState::expired, 1, true, ""},
      {"1000 in the request", kRenewable, past, R"({"code":0,"req_0":{"code":1000}})",
       RenewalState::expired, 1, true, ""},
      {"1000 at the top", kRenewable, 13 * kHour, R"({"code":1000})", RenewalState::expired, 1,
       true, ""},
      {"2001", kRenewable, 13 * kHour, R"({"code":0,"req_0":{"code":2001}})", RenewalState::failed,
       1, false, "请求过于频繁或需要安全验证（2001）"},
      {"another code", kRenewable, 13 * kHour, R"({"code":0,"req_0":{"code":500001}})",
       RenewalState::failed, 1, false, "QQ音乐回应了错误代码 500001"},
      {"no new key", kRenewable, 13 * kHour, R"({"code":0,"req_0":{"code":0,"data":{}}})",
       RenewalState::failed, 1, false, "QQ音乐的回应中没有新的密钥"},
      {"a key that could not be a cookie", kRenewable, 13 * kHour,
       R"({"code":0,"req_0":{"code":0,"data":{"musickey":"Q; uin=o666"}}})", RenewalState::failed,
       1, false, "QQ音乐的回应中没有新的密钥"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedGateway gateway;
    ASSERT_TRUE(gateway.ok());
    gateway.then(c.answer);
    endpoints_.api_u = gateway.base();
    keeper_.reset();
    told_.clear();
    sign_in(c.cookie);
    now_ = kMade + c.age;

    const RenewalResult result = keeper().renew_if_due();
    EXPECT_EQ(result.state, c.state);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(gateway.requests().size(), c.requests);
    const SessionRecord after = session_.snapshot();
    EXPECT_EQ(after.expired, c.expired);
    EXPECT_EQ(after.cookie, c.cookie) << "a failed renewal keeps the key";
    EXPECT_EQ(load_session(folder_)->cookie, c.cookie);

    // Asked again at the next occasion; the same news is not told twice.
    keeper().renew_if_due();
    EXPECT_EQ(gateway.requests().size(), c.requests * 2);
    EXPECT_EQ(told_.size(), c.state == RenewalState::not_due ? 0u : 1u);
  }
}

TEST_F(LoginKeeperTest, NoAnswerIsAFailureThatKeepsTheKey) {
  sign_in(kRenewable);
  endpoints_.api_u = "http://127.0.0.1:1";  // nobody listens
  now_ = kMade + 13 * kHour;
  const RenewalResult result = keeper().renew_if_due();
  EXPECT_EQ(result.state, RenewalState::failed);
  EXPECT_EQ(result.reason.rfind("没有收到QQ音乐的回应", 0), 0u) << result.reason;
  EXPECT_EQ(renewal_failed_text(result.reason).rfind("登录续期失败：没有收到QQ音乐的回应", 0), 0u);
  EXPECT_EQ(session_.snapshot().site_key, kOldKey);
  EXPECT_FALSE(session_.snapshot().expired);
}

// A key request the gateway answers with an expiry code renews the key and is asked once more
// with it; one that stays refused is the login's fault, never the song's.
TEST_F(LoginKeeperTest, AKeyRequestAnsweredWithAnExpiryCodeIsAskedOnceMoreWithTheNewKey) {
  sign_in(kRenewable);
  gateway_.then(R"({"code":0,"req_0":{"code":1000}})");
  gateway_.then(renewed_answer(kMade + kHour, default_key_lifetime));
  gateway_.then(key_answer("F000MEDIA.flac?vkey=K", 0));
  const GatewayKey key =
      request_gateway_key(4, "MID", "MEDIA", "1738116127000", keeper(), endpoints_);
  EXPECT_EQ(key.refusal, KeyRefusal::none);
  EXPECT_EQ(key.address, "http://media.test/F000MEDIA.flac?vkey=K");
  const auto requests = gateway_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(module_of(requests[0]), "music.vkey.GetVkey");
  EXPECT_EQ(module_of(requests[1]), "music.login.LoginServer");
  EXPECT_EQ(module_of(requests[2]), "music.vkey.GetVkey");
  // The repeat carries the new key and its token.
  EXPECT_EQ(test::ScriptedGateway::body_of(requests[0]).get_text("comm.g_tk"), gtk_hash(kOldKey));
  EXPECT_EQ(test::ScriptedGateway::body_of(requests[2]).get_text("comm.g_tk"), gtk_hash(kNewKey));
  EXPECT_NE(test::ScriptedGateway::header(requests[2], "Cookie").find("qqmusic_key=Q_H_L_NEW"),
            std::string::npos);
  EXPECT_EQ(load_session(folder_)->key, session_.snapshot().key);
}

TEST_F(LoginKeeperTest, AKeyRequestStillRefusedAfterTheRenewalIsNotAskedAgain) {
  sign_in(kRenewable);
  gateway_.then(R"({"code":0,"req_0":{"code":104401}})");
  gateway_.then(renewed_answer(kMade + kHour, default_key_lifetime));
  gateway_.then(R"({"code":0,"req_0":{"code":104401}})");
  const GatewayKey key =
      request_gateway_key(4, "MID", "MEDIA", "1738116127000", keeper(), endpoints_);
  EXPECT_EQ(key.refusal, KeyRefusal::login_expired);
  EXPECT_EQ(refusal_text(key.refusal), "登录已过期，请重新登录");
  EXPECT_EQ(gateway_.requests().size(), 3u);
}

// Nobody signed in: an expiry code is no login that expired, and there is nothing to renew.
TEST_F(LoginKeeperTest, AnExpiryCodeWithoutALoginRenewsNothing) {
  gateway_.then(R"({"code":0,"req_0":{"code":1000}})");
  const GatewayKey key = request_gateway_key(4, "MID", "MEDIA", "1", keeper(), endpoints_);
  EXPECT_EQ(key.refusal, KeyRefusal::failed);  // a failed request, as any other code
  EXPECT_EQ(gateway_.requests().size(), 1u);
  EXPECT_FALSE(session_.snapshot().expired);
  EXPECT_TRUE(told_.empty());
}

// An empty key (104003) is a paid song's while the key is young, and the login's once the key
// is past its lifetime: renewed and asked again where it can be, else said so.
TEST_F(LoginKeeperTest, AnEmptyKeyIsTheLoginsFaultOnlyOnceTheKeyIsPastItsLifetime) {
  struct Case {
    const char* what;
    std::string cookie;
    std::int64_t age;
    KeyRefusal refusal;
    std::size_t requests;
  };
  const std::int64_t past = default_key_lifetime + kHour;
  const Case cases[] = {
      {"young key: a paid song", kRenewable, kHour, KeyRefusal::no_rights, 1},
      {"expired, no tokens", kNotRenewable, past, KeyRefusal::login_expired, 1},
      {"expired, renewed and asked again", kRenewable, past, KeyRefusal::none, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScriptedGateway gateway;
    ASSERT_TRUE(gateway.ok());
    gateway.then(key_answer("", 104003));
    gateway.then(renewed_answer(kMade + past, default_key_lifetime));
    gateway.then(key_answer("F000MEDIA.flac?vkey=K", 0));
    endpoints_.api_u = gateway.base();
    keeper_.reset();
    sign_in(c.cookie);
    now_ = kMade + c.age;
    const GatewayKey key = request_gateway_key(4, "MID", "MEDIA", "1", keeper(), endpoints_);
    EXPECT_EQ(key.refusal, c.refusal);
    EXPECT_EQ(gateway.requests().size(), c.requests);
  }
}

// Two occasions at once (a batch while the start's renewal runs): one renewal; the other
// waits for it and finds the key young.
TEST_F(LoginKeeperTest, RenewalsNeverRunTwiceAtOnce) {
  sign_in(kRenewable);
  now_ = kMade + 13 * kHour;
  gateway_.then([](const std::string&) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return renewed_answer(kMade + 13 * kHour, default_key_lifetime);
  });
  RenewalResult first;
  RenewalResult second;
  keeper();
  std::thread a([&] { first = keeper_->renew_if_due(); });
  std::thread b([&] { second = keeper_->renew_if_due(); });
  a.join();
  b.join();
  EXPECT_EQ(gateway_.requests().size(), 1u);
  EXPECT_EQ((first.state == RenewalState::renewed) + (second.state == RenewalState::renewed), 1);
  EXPECT_EQ((first.state == RenewalState::not_due) + (second.state == RenewalState::not_due), 1);
}

TEST(KeyRenewal, WeChatLoginsRenewWithTheirOwnTokensAndNames) {
  SessionRecord session;
  session.uin = "";
  session.cookie =
      "wxuin=1152921504; qqmusic_key=W_X_OLD; wxopenid=WXOPEN; wxrefresh_token=WXREFRESH; "
      "wxunionid=WXUNION; psrf_qqopenid=; tmeLoginType=1";
  session.site_key = "W_X_OLD";
  ASSERT_EQ(login_kind_of(session.cookie), LoginKind::wechat);
  JsonDocument param;
  ASSERT_EQ(param.parse_text(renewal_param(session, LoginKind::wechat)), 0);
  EXPECT_EQ(param.get_text("strAppid"), "wx48db31d50e334801");
  EXPECT_EQ(param.get_text("str_musicid"), "1152921504");
  EXPECT_EQ(param.get_text("openid"), "WXOPEN");
  EXPECT_EQ(param.get_text("refresh_token"), "WXREFRESH");
  EXPECT_EQ(param.get_text("unionid"), "WXUNION");
  EXPECT_EQ(param.get_text("access_token"), "");
  EXPECT_EQ(param.get_text("musickey"), "W_X_OLD");
  JsonDocument comm;
  ASSERT_EQ(comm.parse_text(renewal_comm(LoginKind::wechat, "0123456789abcdef0123456789abcdef")),
            0);
  EXPECT_EQ(comm.get_text("tmeLoginType"), "1");

  LoginCredential credential;
  credential.musickey = "W_X_NEW";
  credential.refresh_token = "WXREFRESH2";
  credential.access_token = "WXACCESS2";
  EXPECT_EQ(renewed_cookie(session.cookie, credential, LoginKind::wechat),
            "wxuin=1152921504; qqmusic_key=W_X_NEW; wxopenid=WXOPEN; wxrefresh_token=WXREFRESH2; "
            "wxunionid=WXUNION; psrf_qqopenid=; tmeLoginType=1; qm_keyst=W_X_NEW; "
            "wxaccess_token=WXACCESS2");
}

}  // namespace
}  // namespace zarvex
