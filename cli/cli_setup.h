#pragma once
// What the service commands share: the endpoints and the login a Context stands for, the
// loading of a song list and the printing of songs.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "command.h"
#include "net/http.h"
#include "platform/ui_port.h"
#include "service/endpoints.h"
#include "service/login_keeper.h"
#include "service/service_outcome.h"
#include "service/song_row.h"
#include "session/session.h"

namespace zarvex::cli {

struct CliSetup {
  Endpoints endpoints;    // from the settings file of --home
  SessionRecord session;  // the login as the command starts, after its renewal
  // The login the command works with: the cookie text of --cookie for this run, else the login
  // the desktop program keeps (and `zarvex-cli login` makes). Never null.
  std::unique_ptr<Session> live;
  // Renews `live` when its key is due (the saved login is saved again); requests for the
  // account go through it. Never null.
  std::unique_ptr<LoginKeeper> login;
  // The login is known to be no longer valid and has been said so on stderr.
  std::shared_ptr<bool> told_expired = std::make_shared<bool>(false);
};

// The endpoints and the login, renewed when its key is due: a failed renewal or an expired
// login is said on stderr (once).
CliSetup cli_setup(const Context& context);

// 1 after saying "登录已过期，请重新登录" (once) when the login is known to be no longer valid;
// 0 otherwise. For the commands that need the account's key.
int check_login(const CliSetup& setup);

// Checks the number of arguments; prints the usage to stderr when it is wrong.
bool expect_args(const std::vector<std::string>& args, std::size_t count, const char* usage);

// 0 when the service answered and the answer could be read; otherwise prints why to stderr
// (naming the service at `base`) and returns 1.
int check_outcome(const ServiceOutcome& outcome, const std::string& base);
int check_answer(const HttpOutcome& outcome, const std::string& base);

// Sets `songs` to the listed songs the service finds for `keyword` (UTF-8), as the search
// button does. 0, or the exit code after saying why.
int load_search(const CliSetup& setup, const std::string& keyword, std::vector<SongRow>& songs,
                Ui& ui);
// Sets `songs` to the listed songs of the playlist `tid` (UTF-8). 0, or the exit code after
// saying why.
int load_playlist_songs(const CliSetup& setup, const std::string& tid, std::vector<SongRow>& songs,
                        Ui& ui);

// One line per song, tab-separated, in UTF-8: the quality mark (SQ, HQ or nothing), title,
// singer, album, mid, quality tags, id, media mid.
void print_songs(const std::vector<SongRow>& songs, std::FILE* out);

}  // namespace zarvex::cli
