// zarvex-cli playlist-songs TID [--raw]: the songs of one playlist, as search prints them; with
// --raw, the service's answer itself (unwrapped, UTF-8), for a person who wants to read it.

#include <cstdio>

#include "cli_setup.h"
#include "platform/codepage.h"
#include "service/playlists.h"
#include "terminal_text.h"
#include "terminal_ui.h"

namespace zarvex::cli {
namespace {

int print_raw_answer(const CliSetup& setup, const std::string& tid) {
  std::vector<SongRow> rows;
  HttpOutcome outcome;
  std::string answer;
  fetch_playlist_songs(setup.session, gbk_from_utf8(tid), setup.endpoints, rows, &outcome, &answer);
  if (int code = check_answer(outcome, setup.endpoints.api_https); code != 0) return code;
  std::printf("%s\n", terminal_text(answer).c_str());
  return 0;
}

int run_playlist_songs(Context& context, const std::vector<std::string>& args) {
  const bool raw = args.size() == 2 && args[1] == "--raw";
  if (!raw && !expect_args(args, 1, "playlist-songs TID [--raw]")) return 2;
  CliSetup setup = cli_setup(context);
  if (raw) return print_raw_answer(setup, args[0]);
  TerminalUi ui;
  std::vector<SongRow> songs;
  if (int code = load_playlist_songs(setup, args[0], songs, ui); code != 0) return code;
  print_songs(songs, stdout);
  return 0;
}

ZARVEX_CLI_COMMAND(Command{"playlist-songs", "TID [--raw]",
                           "list the songs of a playlist (--raw: print the service's answer)",
                           run_playlist_songs});

}  // namespace
}  // namespace zarvex::cli
