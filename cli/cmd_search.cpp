// zarvex-cli search KEYWORD: the first 40 songs the service finds for a keyword.

#include <cstdio>

#include "cli_setup.h"
#include "terminal_ui.h"

namespace zarvex::cli {
namespace {

int run_search(Context& context, const std::vector<std::string>& args) {
  if (!expect_args(args, 1, "search KEYWORD")) return 2;
  CliSetup setup = cli_setup(context);
  TerminalUi ui;
  std::vector<SongRow> results;
  if (int code = load_search(setup, args[0], results, ui); code != 0) return code;
  print_songs(results, stdout);
  return 0;
}

ZARVEX_CLI_COMMAND(Command{"search", "KEYWORD", "search the catalogue (needs a login)",
                           run_search});

}  // namespace
}  // namespace zarvex::cli
