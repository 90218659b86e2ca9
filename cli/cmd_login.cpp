// zarvex-cli login [--png PATH]: signs in with the account service's QR code, without a
// browser. The code is drawn in the terminal (or saved as a picture), its state is told as the
// phone scans and confirms it, an expired code is replaced (at most three times), and the
// login is saved where the desktop program keeps its own, so both are signed in.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "command.h"
#include "half_blocks.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "qr_picture.h"
#include "service/endpoints.h"
#include "service/qr_code.h"
#include "service/qr_login_completion.h"
#include "session/session_file.h"
#include "stop_signals.h"

namespace zarvex::cli {
namespace {

constexpr const char* kUsage = "login [--png PATH]";
constexpr int kNewCodes = 3;                          // codes fetched after the first expired
constexpr auto kPollPause = std::chrono::seconds(2);  // between two polls
constexpr long kPollDeadlineMs = 10000;               // one poll's answer
// A code nobody scans is given up after this long, as if it had expired.
constexpr auto kCodeLifetime = std::chrono::minutes(3);
constexpr int kFailedPolls = 5;  // unanswered polls in a row before giving up

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// What the user is told of a state (UTF-8); "" for a state with nothing new to say.
const char* state_text(QrState state) {
  switch (state) {
    case QrState::waiting:
      return "请用手机QQ扫描二维码";
    case QrState::scanned:
      return "已扫描，请在手机上确认";
    case QrState::expired:
      return "二维码已失效，正在刷新";
    case QrState::refused:
      return "已拒绝登录";
    default:
      return "";
  }
}

void say(const char* text) {
  std::printf("%s\n", text);
  std::fflush(stdout);
}

// Waits `pause` unless a stop signal comes; false when one came.
bool pause_unless_stopped(std::chrono::milliseconds pause) {
  const auto until = std::chrono::steady_clock::now() + pause;
  while (std::chrono::steady_clock::now() < until) {
    if (caught_stop_signal() != 0) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return caught_stop_signal() == 0;
}

int stopped() {
  const int number = caught_stop_signal();
  std::fprintf(stderr, "zarvex-cli: stopped by %s; not signed in\n",
               number == SIGINT ? "SIGINT" : "SIGTERM");
  return 128 + number;
}

// Draws the code, or saves its picture at `png_path`. False (after saying why) when neither
// can be done.
bool show_code(const std::string& png, const std::string& png_path) {
  if (!png_path.empty()) {
    if (!write_file(gbk_from_utf8(png_path), png, 0644)) {
      std::fprintf(stderr, "zarvex-cli: cannot write %s\n", png_path.c_str());
      return false;
    }
    std::printf("二维码已保存到 %s\n", png_path.c_str());
    std::fflush(stdout);
    return true;
  }
  const std::optional<QrModules> modules = qr_modules_of_png(png);
  if (!modules) {
    std::fprintf(stderr,
                 "zarvex-cli: the QR code picture cannot be read (save it with --png PATH)\n");
    return false;
  }
  const bool terminal = ::isatty(STDOUT_FILENO) != 0;
  for (const std::string& line : half_block_lines(*modules))
    std::printf("%s\n", terminal ? in_code_colours(line).c_str() : line.c_str());
  std::fflush(stdout);
  return true;
}

enum class CodeEnd { expired, refused, confirmed, failed, stopped };

// Polls one code until it is confirmed, refused or expired. `address`: the check_sig address
// once confirmed.
CodeEnd watch_code(const Endpoints& endpoints, const std::string& qrsig, std::string& address) {
  QrState shown = QrState::unknown;
  int failed_polls = 0;
  const auto given_up = std::chrono::steady_clock::now() + kCodeLifetime;
  while (std::chrono::steady_clock::now() < given_up) {
    if (caught_stop_signal() != 0) return CodeEnd::stopped;
    const QrPoll poll = poll_qr_code(endpoints, qrsig, now_ms(), kPollDeadlineMs);
    if (caught_stop_signal() != 0) return CodeEnd::stopped;
    if (poll.state == QrState::unknown) {
      if (++failed_polls >= kFailedPolls) {
        const std::string why =
            poll.outcome.error.empty() ? std::string() : " (" + poll.outcome.error + ")";
        std::fprintf(stderr,
                     "zarvex-cli: the account service at %s does not say the code's state%s\n",
                     endpoints.ptlogin.c_str(), why.c_str());
        return CodeEnd::failed;
      }
    } else {
      failed_polls = 0;
      if (poll.state != shown && poll.state != QrState::expired && *state_text(poll.state))
        say(state_text(poll.state));
      shown = poll.state;
    }
    if (poll.state == QrState::confirmed) {
      address = poll.address;
      return CodeEnd::confirmed;
    }
    if (poll.state == QrState::refused) return CodeEnd::refused;
    if (poll.state == QrState::expired) return CodeEnd::expired;
    if (!pause_unless_stopped(kPollPause)) return CodeEnd::stopped;
  }
  return CodeEnd::expired;
}

int run_login(Context& context, const std::vector<std::string>& args) {
  std::string png_path;
  if (args.size() == 2 && args[0] == "--png" && !args[1].empty()) {
    png_path = args[1];
  } else if (!args.empty()) {
    std::fprintf(stderr, "usage: zarvex-cli [--home DIR] %s\n", kUsage);
    return 2;
  }
  const Endpoints endpoints = load_endpoints(context.places);
  catch_stop_signals();
  std::mt19937 random(std::random_device{}());
  std::uniform_real_distribution<double> fraction(0.0, 1.0);

  std::string address;
  for (int code_number = 0;; ++code_number) {
    const QrCode code = fetch_qr_code(endpoints, fraction(random));
    if (caught_stop_signal() != 0) return stopped();
    if (code.png.empty()) {
      std::fprintf(stderr, "zarvex-cli: no QR code from the account service at %s%s%s\n",
                   endpoints.ptlogin.c_str(), code.outcome.error.empty() ? "" : ": ",
                   code.outcome.error.c_str());
      return 1;
    }
    if (!show_code(code.png, png_path)) return 1;
    const CodeEnd end = watch_code(endpoints, code.qrsig, address);
    if (end == CodeEnd::stopped) return stopped();
    if (end == CodeEnd::failed) return 1;
    if (end == CodeEnd::refused) return 1;
    if (end == CodeEnd::confirmed) break;
    if (code_number >= kNewCodes) {
      std::fprintf(stderr, "zarvex-cli: the QR code expired %d times; not signed in\n",
                   kNewCodes + 1);
      return 1;
    }
    say(state_text(QrState::expired));
  }

  const QrLogin login = complete_qr_login(endpoints, address, unix_now());
  if (!login.ok) {
    std::fprintf(stderr, "zarvex-cli: 登录未完成：%s\n", login.reason.c_str());
    return 1;
  }
  const StoredSession stored{login.uin, login.cookie, login.g_tk, {}, login.key};
  if (!save_session(context.places.login_folder, stored)) {
    std::fprintf(stderr, "zarvex-cli: signed in, but the login cannot be saved in %s\n",
                 context.places.login_folder.c_str());
    return 1;
  }
  std::printf("登录成功：%s\n", login.uin.c_str());
  return 0;
}

ZARVEX_CLI_COMMAND(Command{"login", "[--png PATH]",
                           "sign in with the QR code (drawn here, or saved with --png) and keep "
                           "the login for both programs",
                           run_login});

}  // namespace
}  // namespace zarvex::cli
