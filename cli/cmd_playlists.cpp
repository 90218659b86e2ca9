// zarvex-cli playlists: the playlists of the signed-in account, name and tid per line.

#include <cstdio>

#include "cli_setup.h"
#include "service/playlists.h"
#include "terminal_text.h"
#include "terminal_ui.h"

namespace zarvex::cli {
namespace {

int run_playlists(Context& context, const std::vector<std::string>& args) {
  if (!expect_args(args, 0, "playlists")) return 2;
  CliSetup setup = cli_setup(context);
  TerminalUi ui;
  PlaylistList playlists;
  KeptAnswer<std::vector<Playlist>> shown;  // the box order; the list prints the answer's
  begin_playlist_list(shown);
  ServiceOutcome outcome =
      playlist_list_worker(setup.session, nullptr, setup.endpoints, playlists, shown, ui);
  if (int code = check_outcome(outcome, setup.endpoints.api_https); code != 0) return code;
  for (const Playlist& playlist : playlists.snapshot()) {
    std::printf("%s\t%s\n", terminal_field(playlist.diss_name).c_str(),
                terminal_field(playlist.tid).c_str());
  }
  return 0;
}

ZARVEX_CLI_COMMAND(Command{"playlists", "", "list the playlists of the signed-in account",
                           run_playlists});

}  // namespace
}  // namespace zarvex::cli
