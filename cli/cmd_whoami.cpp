// zarvex-cli whoami: the signed-in account, how it signed in, how old its key is and when the
// key expires. The login is renewed first when its key is due, as every command does.

#include <cstdio>
#include <ctime>
#include <string>

#include "cli_setup.h"
#include "platform/codepage.h"

namespace zarvex::cli {
namespace {

// "2 d 3 h", "3 h 12 min", "12 min" (whole minutes).
std::string span_text(std::int64_t seconds) {
  // Times are rounded down to whole minutes: 93780 seconds is 1563 minutes, which is 1 day and 26
  // hours mod 24 = 2, so "1 d 2 h", and the minutes are dropped once a day is shown.
  const std::int64_t minutes = seconds / 60;
  const std::int64_t days = minutes / (24 * 60);
  const std::int64_t hours = minutes / 60 % 24;
  if (days > 0) return std::to_string(days) + " d " + std::to_string(hours) + " h";
  if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes % 60) + " min";
  return std::to_string(minutes) + " min";
}

std::string local_time_text(std::int64_t unix_seconds) {
  const std::time_t at = static_cast<std::time_t>(unix_seconds);
  std::tm local{};
  // If the value cannot be converted to local time, the raw seconds are printed instead.
  if (::localtime_r(&at, &local) == nullptr) return std::to_string(unix_seconds);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

int run_whoami(Context& context, const std::vector<std::string>& args) {
  if (!expect_args(args, 0, "whoami")) return 2;
  CliSetup setup = cli_setup(context);
  // The snapshot is read after cli_setup, so it shows the login as that setup left it.
  const SessionRecord session = setup.live->snapshot();
  if (!session.logged_in) {
    std::fprintf(stderr,
                 "zarvex-cli: not signed in (zarvex-cli login, or the avatar of the desktop "
                 "program)\n");
    return 1;
  }
  const std::int64_t now = setup.login->now();
  std::printf("account\t%s\n", utf8_from_gbk(session.uin).c_str());
  std::printf("login\t%s\n", login_kind_of(session.cookie) == LoginKind::wechat ? "WeChat" : "QQ");
  // A created stamp of zero or less means the key's age is not known, so neither the age nor the
  // expiry is printed.
  if (session.key.created > 0) {
    std::printf("key age\t%s\n", span_text(key_age_seconds(session.key, now)).c_str());
    const std::int64_t expires = key_expires_at(session.key);
    // An expiry at or before now prints "expired" instead of a negative span.
    const std::string left = expires > now ? "in " + span_text(expires - now) : "expired";
    std::printf("key expires\t%s (%s)\n", local_time_text(expires).c_str(), left.c_str());
  } else {
    std::printf("key age\tunknown\n");
  }
  // A missing site key only warns on stderr.
  if (session.site_key.empty()) {
    std::fprintf(stderr, "zarvex-cli: signed in without the music site's key: no downloads\n");
  }
  // The exit code comes from check_login on the same setup, after every line above has been
  // printed.
  return check_login(setup);
}

ZARVEX_CLI_COMMAND(Command{
    "whoami", "", "the signed-in account, its login and when its key expires", run_whoami});

}  // namespace
}  // namespace zarvex::cli
