/*
 * Builds what every service command starts from: the endpoints, the login it works with and a
 * snapshot of that login. It also holds the shared steps that turn a worker's answer into songs
 * and an exit code, and that print the songs. cli_setup takes the login from the --cookie text if
 * one is given, otherwise from the session saved in the login folder. It wraps that login in a
 * LoginKeeper and renews it if due before taking the snapshot. The told_expired flag is shared by
 * the keeper's listener and check_login, so the expired message is printed at most once between
 * them. check_outcome runs check_answer first and then checks that the answer could be read; the
 * loaders return its code.
 */
#include "cli_setup.h"

#include "platform/codepage.h"
#include "service/playlists.h"
#include "service/song_search.h"
#include "session/session_file.h"
#include "session/session_keys.h"
#include "terminal_text.h"

namespace zarvex::cli {
namespace {

// The first call prints and sets told; every later call with the same flag prints nothing.
void say_expired(bool& told) {
  if (told) return;
  told = true;
  std::fprintf(stderr, "zarvex-cli: %.*s\n", static_cast<int>(login_expired_text.size()),
               login_expired_text.data());
}

}  // namespace

CliSetup cli_setup(const Context& context) {
  CliSetup setup;
  setup.endpoints = load_endpoints(context.places);
  setup.live = std::make_unique<Session>();
  std::string login_folder;
  // An empty result means no --cookie was given, and the saved login is looked up instead.
  const std::string cookie = gbk_from_utf8(context.cookie);
  if (!cookie.empty()) {
    // Given for this run: used as it is, renewed in memory only.
    const SessionKeys keys = derive_session_keys(cookie);
    setup.live->store(account_number_of(cookie), cookie, keys.g_tk, key_age_of(cookie, unix_now()));
    setup.live->set_logged_in(true);
  } else if (const auto stored = load_session(context.places.login_folder)) {
    setup.live->store(stored->uin, stored->cookie, stored->g_tk, stored->key);
    setup.live->set_logged_in(true);
    // Set only for the saved login. A --cookie login leaves the keeper an empty folder.
    login_folder = context.places.login_folder;
  }
  setup.login =
      std::make_unique<LoginKeeper>(*setup.live, setup.endpoints, std::move(login_folder));
  // The listener copies the shared_ptr, so the flag lives as long as the keeper's listener, beyond
  // this function.
  setup.login->set_listener([told = setup.told_expired](const RenewalResult& result) {
    if (result.state == RenewalState::expired) say_expired(*told);
    if (result.state == RenewalState::failed) {
      std::fprintf(stderr, "zarvex-cli: %s\n", renewal_failed_text(result.reason).c_str());
    }
  });
  // Renewal runs before the snapshot, so session holds the login as renewed.
  setup.login->renew_if_due();
  setup.session = setup.live->snapshot();
  return setup;
}

int check_login(const CliSetup& setup) {
  if (!setup.login->known_expired()) return 0;
  say_expired(*setup.told_expired);
  return 1;
}

bool expect_args(const std::vector<std::string>& args, std::size_t count, const char* usage) {
  if (args.size() == count) return true;
  std::fprintf(stderr, "usage: zarvex-cli [--home DIR] [--cookie TEXT] %s\n", usage);
  return false;
}

// Example: status 404 returns 1, while any status below 400, 3xx included, passes.
int check_answer(const HttpOutcome& outcome, const std::string& base) {
  if (!outcome.answered) {
    std::fprintf(stderr, "zarvex-cli: no answer from the music service at %s: %s\n", base.c_str(),
                 outcome.error.empty() ? "unknown error" : outcome.error.c_str());
    return 1;
  }
  if (outcome.status >= 400) {
    std::fprintf(stderr, "zarvex-cli: the music service at %s answered with status %ld\n",
                 base.c_str(), outcome.status);
    return 1;
  }
  return 0;
}

int check_outcome(const ServiceOutcome& outcome, const std::string& base) {
  // A missing answer or an error status is reported before the parse check, so only one message is
  // printed.
  if (int code = check_answer(outcome.http, base); code != 0) return code;
  if (!outcome.parsed) {
    std::fprintf(stderr, "zarvex-cli: the answer of the music service at %s could not be read\n",
                 base.c_str());
    return 1;
  }
  return 0;
}

namespace {

// The songs of a worker's answer; the exit code of the request.
int keep_songs(const ServiceOutcome& outcome, const KeptAnswer<std::vector<SongRow>>& answer,
               const CliSetup& setup, std::vector<SongRow>& songs) {
  if (int code = check_outcome(outcome, setup.endpoints.api_https); code != 0) return code;
  // An answer holding no value gives an empty song list and still returns 0.
  songs = answer.answer().value_or(std::vector<SongRow>{});
  return 0;
}

}  // namespace

int load_search(const CliSetup& setup, const std::string& keyword, std::vector<SongRow>& songs,
                Ui& ui) {
  KeptAnswer<std::vector<SongRow>> answer;
  // Returns 1 without printing anything here when begin_search refuses.
  if (!begin_search(setup.session.logged_in, answer, ui)) return 1;
  ServiceOutcome outcome = search_worker(gbk_from_utf8(keyword), setup.endpoints, answer, ui);
  return keep_songs(outcome, answer, setup, songs);
}

int load_playlist_songs(const CliSetup& setup, const std::string& tid, std::vector<SongRow>& songs,
                        Ui& ui) {
  // The worker loads the playlist a box item shows; here the box has the one item asked for.
  PlaylistList playlists;
  // The one playlist sits at index 0, which is the index given to the worker below.
  playlists.replace({Playlist{"", gbk_from_utf8(tid)}});
  KeptAnswer<std::vector<SongRow>> answer;
  ServiceOutcome outcome =
      playlist_songs_worker(setup.session, setup.endpoints, playlists, 0, answer, ui);
  return keep_songs(outcome, answer, setup, songs);
}

void print_songs(const std::vector<SongRow>& songs, std::FILE* out) {
  for (const SongRow& song : songs) {
    const int mark = quality_mark(song);
    // Songs with neither mark start the line with nothing, so the first field still follows a tab
    // and the columns stay aligned.
    std::string line = mark == song_mark_sq ? "SQ" : mark == song_mark_hq ? "HQ" : "";
    for (const std::string& field : {song.title, song.singer, song.album, song.mid,
                                     quality_tags(song), song.id, song.media_mid}) {
      // A tab or line break inside a field would shift the columns of a line-based output.
      line += '\t' + terminal_field(field);
    }
    std::fprintf(out, "%s\n", line.c_str());
  }
}

}  // namespace zarvex::cli
