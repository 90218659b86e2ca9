// zarvex-cli login, logout and whoami against the stand-in's today era, and the login they
// keep: the QR code drawn in the terminal (read back to the stand-in's picture), its states as
// the test scans in the phone's place, the login saved and used by search and get without
// --cookie, and a key that ages (the stand-in's keys aged by its test route, the client's by
// its saved login) renewed before a download, or told expired.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "session/session_file.h"
#include "standin_fetch.h"
#include "support/cli_process.h"
#include "support/cli_runner.h"
#include "support/gray_png.h"
#include "support/half_block_reader.h"
#include "support/scratch_folder.h"
#include "support/standin_process.h"

namespace zarvex::test {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDays4 = 4 * 24 * kHour;
const char kWaiting[] = "请用手机QQ扫描二维码";
const char kScanned[] = "已扫描，请在手机上确认";
const char kRenewedCode[] = "二维码已失效，正在刷新";
const char kRefused[] = "已拒绝登录";
const char kExpired[] = "登录已过期，请重新登录";

int count_of(const std::string& text, const std::string& word) {
  int n = 0;
  for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
    ++n;
  return n;
}

// What zbarimg reads from a PNG picture ("" when it reads nothing).
std::string scanned_text(const std::string& png, const std::string& folder) {
  const std::string path = folder + "/scan.png";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return {};
  std::fwrite(png.data(), 1, png.size(), file);
  std::fclose(file);
  std::FILE* tool = ::popen(("zbarimg --quiet --raw '" + path + "' 2>/dev/null").c_str(), "r");
  if (tool == nullptr) return {};
  std::string text;
  char buffer[512];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, tool)) > 0)
    text.append(buffer, n);
  ::pclose(tool);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  return text;
}

class CliLoginTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> extra = {}) {
    ASSERT_FALSE(home_.empty());
    // Keys last three days, as the service's do; the tests age them past that.
    std::vector<std::string> args = {"--era",  "today",          "--key-lifetime",
                                     "259200", "--write-config", home_};
    args.insert(args.end(), extra.begin(), extra.end());
    standin_ = std::make_unique<StandinProcess>(args, 600);
    ASSERT_TRUE(standin_->ok()) << standin_->startup_output();
  }

  CliRun cli(const std::vector<std::string>& args, int seconds = 300) {
    std::vector<std::string> words = {"--home", home_};
    words.insert(words.end(), args.begin(), args.end());
    return run_cli(words, seconds);
  }
  std::unique_ptr<CliProcess> spawn_login(std::vector<std::string> extra = {}) {
    std::vector<std::string> words = {"--home", home_, "login"};
    words.insert(words.end(), extra.begin(), extra.end());
    return std::make_unique<CliProcess>(words);
  }
  // One of the test routes of the stand-in's plain port.
  Fetched test_route(const std::string& path) { return fetch(standin_->http_base() + path); }

  // Signs in by the QR code: scanned, then confirmed.
  void sign_in() {
    auto login = spawn_login();
    ASSERT_TRUE(login->wait_for(kWaiting)) << login->out() << login->err();
    ASSERT_EQ(test_route("/test/qr/scan").body, "67");
    ASSERT_TRUE(login->wait_for(kScanned)) << login->out() << login->err();
    ASSERT_EQ(test_route("/test/qr/scan").body, "0");
    const CliRun run = login->finish();
    ASSERT_EQ(run.exit_code, 0) << run.out << run.err;
    ASSERT_TRUE(load_session(login_folder()).has_value());
  }

  std::string login_folder() const { return home_ + "/data/login"; }
  StoredSession saved() const { return load_session(login_folder()).value_or(StoredSession{}); }
  // The saved login, its key made `seconds` earlier than it was.
  void age_saved_key(std::int64_t seconds) {
    StoredSession session = saved();
    session.key.created -= seconds;
    ASSERT_TRUE(save_session_keeping_picture(login_folder(), session));
  }
  void age_standin_keys(std::int64_t seconds) {
    ASSERT_EQ(test_route("/test/keys/age?seconds=" + std::to_string(seconds)).status, 200);
  }

  CliRun get_one_song() { return cli({"get", "--quality", "flac", "--search", "雨后的城市", "1"}); }

  ScratchFolder folder_;
  const std::string home_ = folder_.path();
  std::unique_ptr<StandinProcess> standin_;
};

// The drawn code is the stand-in's picture module for module (and scans to the same text),
// the states are told as they come, and the saved login serves search, get and whoami without
// --cookie until logout forgets it.
TEST_F(CliLoginTest, TheQrCodeIsDrawnAndTheLoginServesTheOtherCommands) {
  start();
  auto login = spawn_login();
  ASSERT_TRUE(login->started());
  ASSERT_TRUE(login->wait_for(kWaiting)) << login->out() << login->err();

  // The lines before the first state are the drawing.
  std::vector<std::string> drawing = lines_of(login->out().substr(0, login->out().find(kWaiting)));
  const ModuleMatrix drawn = read_half_blocks(drawing);
  ASSERT_FALSE(drawn.empty()) << login->out();
  const Fetched png = test_route("/test/qr/png");
  ASSERT_EQ(png.status, 200);
  const std::optional<GrayPicture> picture = gray_of_png(png.body);
  ASSERT_TRUE(picture);
  // The picture is the drawn modules, each a square of pixels; a drawing of an odd number of
  // rows has a light row below.
  const int columns = static_cast<int>(drawn[0].size());
  ASSERT_GT(columns, 21);
  ASSERT_EQ(picture->width % columns, 0);
  const int scale = picture->width / columns;
  const int rows = picture->height / scale;
  ASSERT_TRUE(static_cast<int>(drawn.size()) == rows || static_cast<int>(drawn.size()) == rows + 1);
  int differing = 0;
  for (int y = 0; y < picture->height; ++y)
    for (int x = 0; x < picture->width; ++x)
      differing += picture->dark(x, y) !=
                   drawn[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
  EXPECT_EQ(differing, 0);
  const std::string text = scanned_text(png.body, home_);
  EXPECT_EQ(text.rfind("https://txz.qq.com/p?k=", 0), 0u) << text;
  EXPECT_EQ(scanned_text(png_of_modules(drawn, 4), home_), text);

  EXPECT_EQ(test_route("/test/qr/scan").body, "67");
  ASSERT_TRUE(login->wait_for(kScanned)) << login->out() << login->err();
  EXPECT_EQ(test_route("/test/qr/scan").body, "0");
  const CliRun done = login->finish();
  ASSERT_EQ(done.exit_code, 0) << done.out << done.err;
  EXPECT_NE(done.out.find("登录成功：7654321"), std::string::npos) << done.out;
  EXPECT_EQ(count_of(done.out, kWaiting), 1);
  EXPECT_EQ(count_of(done.out, kScanned), 1);

  // Saved for both front ends, for its owner's eyes alone, with what renews it.
  const StoredSession session = saved();
  EXPECT_EQ(session.uin, "7654321");
  for (const char* cookie :
       {"uin=7654321", "qqmusic_key=Q_H_L_", "qm_keyst=Q_H_L_", "psrf_qqrefresh_token=",
        "psrf_qqaccess_token=", "psrf_qqopenid=", "psrf_musickey_createtime=", "tmeLoginType=2"})
    EXPECT_NE(session.cookie.find(cookie), std::string::npos) << cookie;
  EXPECT_GT(session.key.created, 0);
  struct stat info {};
  ASSERT_EQ(::stat((login_folder() + "/session").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  const CliRun found = cli({"search", "雨后的城市"});
  ASSERT_EQ(found.exit_code, 0) << found.err;
  EXPECT_NE(found.out.find("\t雨后的城市\t"), std::string::npos) << found.out;
  const CliRun got = get_one_song();
  EXPECT_EQ(got.exit_code, 0) << got.out << got.err;
  EXPECT_NE(got.out.find("雨后的城市\tfinished"), std::string::npos) << got.out;

  const CliRun who = cli({"whoami"});
  EXPECT_EQ(who.exit_code, 0) << who.err;
  EXPECT_NE(who.out.find("account\t7654321\n"), std::string::npos) << who.out;
  EXPECT_NE(who.out.find("login\tQQ\n"), std::string::npos) << who.out;
  EXPECT_NE(who.out.find("key age\t"), std::string::npos) << who.out;
  // Three days from its making, a second or two ago.
  EXPECT_TRUE(who.out.find("(in 2 d 23 h)\n") != std::string::npos ||
              who.out.find("(in 3 d 0 h)\n") != std::string::npos)
      << who.out;

  const CliRun out = cli({"logout"});
  EXPECT_EQ(out.exit_code, 0);
  EXPECT_EQ(out.out, "已退出登录\n");
  EXPECT_FALSE(load_session(login_folder()).has_value());
  const CliRun nobody = cli({"whoami"});
  EXPECT_EQ(nobody.exit_code, 1);
  EXPECT_NE(nobody.err.find("not signed in"), std::string::npos) << nobody.err;
}

// 65 shows a new code (at most three times), 68 ends the login; neither saves anything.
TEST_F(CliLoginTest, AnExpiredCodeIsReplacedAndARefusalEndsTheLogin) {
  start();
  auto login = spawn_login();
  ASSERT_TRUE(login->wait_for(kWaiting)) << login->out() << login->err();
  const std::string first = test_route("/test/qr/png").body;
  EXPECT_EQ(test_route("/test/qr/scan?state=65").body, "65");
  ASSERT_TRUE(login->wait_for(kRenewedCode)) << login->out() << login->err();
  ASSERT_TRUE(login->wait_for(kWaiting, 2)) << login->out() << login->err();
  EXPECT_NE(test_route("/test/qr/png").body, first);
  EXPECT_EQ(test_route("/test/qr/scan?state=68").body, "68");
  const CliRun refused = login->finish();
  EXPECT_EQ(refused.exit_code, 1) << refused.out << refused.err;
  EXPECT_NE(refused.out.find(kRefused), std::string::npos) << refused.out;
  EXPECT_FALSE(load_session(login_folder()).has_value());

  // A code that keeps expiring: three new ones, then the login gives up.
  auto patient = spawn_login({"--png", home_ + "/code.png"});
  for (int shown = 1; shown <= 4; ++shown) {
    ASSERT_TRUE(patient->wait_for(kWaiting, shown)) << patient->out() << patient->err();
    EXPECT_EQ(test_route("/test/qr/scan?state=65").body, "65");
  }
  const CliRun given_up = patient->finish();
  EXPECT_EQ(given_up.exit_code, 1);
  EXPECT_EQ(count_of(given_up.out, kRenewedCode), 3) << given_up.out;
  EXPECT_NE(given_up.err.find("expired 4 times"), std::string::npos) << given_up.err;
  // --png: the picture saved, nothing drawn.
  EXPECT_EQ(count_of(given_up.out, "\u2588"), 0);
  std::FILE* saved_picture = std::fopen((home_ + "/code.png").c_str(), "rb");
  ASSERT_NE(saved_picture, nullptr);
  std::fclose(saved_picture);
  EXPECT_FALSE(load_session(login_folder()).has_value());
}

// A check_sig address on another host is not followed; Ctrl-C ends a waiting login cleanly.
TEST_F(CliLoginTest, AForeignCheckSigAddressAndCtrlCLeaveNoLogin) {
  start();
  auto login = spawn_login();
  ASSERT_TRUE(login->wait_for(kWaiting)) << login->out() << login->err();
  EXPECT_EQ(test_route("/test/qr/scan?check_sig=https://evil.example/check_sig&state=0").body, "0");
  const CliRun refused = login->finish();
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("登录未完成：登录地址不是QQ登录的地址，已拒绝"), std::string::npos)
      << refused.err;
  EXPECT_FALSE(load_session(login_folder()).has_value());

  auto stopped = spawn_login();
  ASSERT_TRUE(stopped->wait_for(kWaiting)) << stopped->out() << stopped->err();
  stopped->signal(SIGINT);
  const CliRun run = stopped->finish(10);
  EXPECT_EQ(run.exit_code, 128 + SIGINT) << run.err;
  EXPECT_NE(run.err.find("stopped by SIGINT"), std::string::npos) << run.err;
  EXPECT_FALSE(load_session(login_folder()).has_value());
}

// A login 13 hours old is renewed before get's downloads: the stand-in has aged its key past
// its lifetime, so only the new key (and its g_tk) gets the song; the saved login holds it.
TEST_F(CliLoginTest, AnAgedLoginIsRenewedBeforeTheDownloadsAndSaved) {
  start();
  sign_in();
  if (HasFatalFailure()) return;
  const StoredSession before = saved();
  age_standin_keys(kDays4);
  age_saved_key(13 * kHour);

  const CliRun got = get_one_song();
  EXPECT_EQ(got.exit_code, 0) << got.out << got.err;
  EXPECT_NE(got.out.find("雨后的城市\tfinished"), std::string::npos) << got.out;
  EXPECT_EQ(got.err.find("登录续期失败"), std::string::npos) << got.err;
  const StoredSession after = saved();
  EXPECT_NE(after.cookie, before.cookie);
  EXPECT_EQ(after.cookie.find(before.cookie.substr(before.cookie.find("qqmusic_key="), 40)),
            std::string::npos);
  EXPECT_GE(after.key.created, before.key.created);
  EXPECT_EQ(after.uin, before.uin);

  // The old key is refused now: the same download with the cookie text of before fails.
  const CliRun old = run_cli({"--home", home_, "--cookie", before.cookie, "get", "--quality", "320",
                              "--search", "雨后的城市", "1"},
                             300);
  EXPECT_EQ(old.exit_code, 1) << old.out << old.err;
}

// An expired login without what renews it, and one the renewal calls no longer valid, download
// nothing and say so, never "付费歌曲"; a renewal refused for too many requests keeps the key
// and says so once.
TEST_F(CliLoginTest, ExpiredLoginsSaySoAndAFailedRenewalKeepsTheKey) {
  struct Case {
    const char* what;
    std::vector<std::string> standin;
    bool drop_tokens;
    std::int64_t client_age;
    std::int64_t standin_age;
    int exit_code;
    const char* told;
  };
  const Case cases[] = {
      {"no renewal tokens", {}, true, kDays4, kDays4, 1, kExpired},
      {"renewal answered 104400",
       {"--renewal-code", "104400"},
       false,
       13 * kHour,
       kDays4,
       1,
       kExpired},
      {"renewal answered 2001",
       {"--renewal-code", "2001"},
       false,
       13 * kHour,
       0,
       0,
       "登录续期失败：请求过于频繁或需要安全验证（2001）"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin_.reset();
    forget_session(login_folder());
    start(c.standin);
    sign_in();
    if (HasFatalFailure()) return;
    if (c.drop_tokens) {
      StoredSession session = saved();
      std::string kept;
      for (const std::string item : {"uin=", "qqmusic_key=", "qm_keyst="}) {
        const std::size_t at = session.cookie.find(item);
        const std::size_t end = session.cookie.find(';', at);
        kept += (kept.empty() ? "" : "; ") + session.cookie.substr(at, end - at);
      }
      session.cookie = kept;
      ASSERT_TRUE(save_session_keeping_picture(login_folder(), session));
    }
    const StoredSession before = saved();
    age_standin_keys(c.standin_age);
    age_saved_key(c.client_age);

    const CliRun got = get_one_song();
    EXPECT_EQ(got.exit_code, c.exit_code) << got.out << got.err;
    EXPECT_EQ(count_of(got.err, c.told), 1) << got.err;
    EXPECT_EQ(got.err.find("付费歌曲"), std::string::npos) << got.err;
    EXPECT_EQ(saved().cookie, before.cookie);
    if (c.exit_code != 0) {
      EXPECT_EQ(got.out.find("finished"), std::string::npos) << got.out;
      const CliRun who = cli({"whoami"});
      EXPECT_EQ(who.exit_code, 1);
      EXPECT_NE(who.err.find(kExpired), std::string::npos) << who.err;
    } else {
      EXPECT_NE(got.out.find("雨后的城市\tfinished"), std::string::npos) << got.out;
    }
  }
}

}  // namespace
}  // namespace zarvex::test
