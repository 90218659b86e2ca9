// zarvex-cli logout: forgets the kept login, the one the desktop program shares.

#include <cstdio>

#include "command.h"
#include "session/session_file.h"

namespace zarvex::cli {
namespace {

int run_logout(Context& context, const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::fprintf(stderr, "usage: zarvex-cli [--home DIR] logout\n");
    return 2;
  }
  // This check only chooses the message: with no kept login, the removal still runs and a success
  // prints the not-signed-in text.
  const bool had = load_session(context.places.login_folder).has_value();
  // If the removal fails, the command exits 1 and prints nothing on stdout.
  if (!forget_session(context.places.login_folder)) {
    std::fprintf(stderr, "zarvex-cli: the login in %s cannot be removed\n",
                 context.places.login_folder.c_str());
    return 1;
  }
  std::printf("%s\n", had ? "已退出登录" : "没有登录");
  return 0;
}

ZARVEX_CLI_COMMAND(Command{"logout", "", "forget the kept login (the desktop program's too)",
                           run_logout});

}  // namespace
}  // namespace zarvex::cli
