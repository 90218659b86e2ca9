/*
 * Works out where settings, login data and downloads live. find_places takes the first case that
 * applies: a --home folder, the program's own folder when it holds data/, or the user's folders
 * that installed_places derives from current_place_environment. That environment comes from HOME
 * (or the password entry), the two XDG variables, and the output of xdg-user-dir, which
 * ask_xdg_user_dir runs with a bounded wait. installed_places takes its input as a
 * PlaceEnvironment and reads no process state itself. create_private_folder stands apart from the
 * choice of places.
 */
#include "platform/places.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/program_folder.h"

// The process environment, handed to the child so that xdg-user-dir sees the same HOME and XDG
// variables.
extern char** environ;

namespace zarvex {
namespace {

std::string without_trailing_slashes(std::string path) {
  // Stops at one character, so "/" stays "/" instead of becoming empty; "/home/u//" becomes
  // "/home/u".
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// An XDG folder given as an absolute path, else `fallback`.
std::string absolute_or(const std::string& folder, const std::string& fallback) {
  if (folder.empty() || folder.front() != '/') return fallback;
  return without_trailing_slashes(folder);
}

// The first line `xdg-user-dir MUSIC` prints; empty when it is missing or fails. The answer
// comes at once (the tool reads one small file); a tool whose output has not ended after a few
// seconds is killed and its answer counts as none, so start-up does not hang on it.
std::string ask_xdg_user_dir() {
  int pipe_ends[2];
  // O_CLOEXEC keeps both ends out of the child; the write end still reaches it as standard output,
  // because the copy dup2 makes does not carry the flag.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "xdg-user-dir";
  char kind[] = "MUSIC";
  char* arguments[] = {program, kind, nullptr};
  pid_t child = -1;
  const int spawned = ::posix_spawnp(&child, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string answer;
  bool output_ended = false;
  if (spawned == 0) {
    pollfd wait_for{pipe_ends[0], POLLIN, 0};
    // At most 50 waits of 100 ms, about five seconds; a poll that times out or is interrupted uses
    // up a round, and reading stops once 4096 bytes or more are held.
    for (int round = 0; round < 50 && answer.size() < 4096; ++round) {
      if (::poll(&wait_for, 1, 100) <= 0) continue;
      char buffer[512];
      const ssize_t n = ::read(pipe_ends[0], buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // Only a read of 0 counts as ended; a read error leaves output_ended false, so the child
        // is killed and its answer dropped.
        output_ended = n == 0;
        break;
      }
      answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::close(pipe_ends[0]);
  // Leaving here before kill matters: child is still -1, and kill with -1 would signal every
  // process the user may signal.
  if (spawned != 0) return {};
  // Still writing, or silent without ending: waiting for it could take forever.
  if (!output_ended) ::kill(child, SIGKILL);
  int status = 0;
  // Reaping the child, killed or not, keeps it from staying a zombie; EINTR retries the wait.
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A killed child has not exited normally, so a cut-off answer is dropped as well as a failing
  // one.
  if (!output_ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  const std::size_t line_end = answer.find('\n');
  // Only the first line counts: "/home/u/Music\n" gives "/home/u/Music".
  if (line_end != std::string::npos) answer.resize(line_end);
  return answer;
}

}  // namespace

Places portable_places(const std::string& program_folder) {
  Places places;
  places.settings_file = program_folder + "/data/musicsetting.ini";
  places.login_folder = program_folder + "/data/login";
  places.download_folder = program_folder + "/downsong";
  places.base_folder = program_folder;
  places.portable = true;
  return places;
}

Places installed_places(const PlaceEnvironment& environment) {
  const std::string home = without_trailing_slashes(environment.home);
  const std::string config = absolute_or(environment.config_home, home + "/.config") + "/zarvex";
  const std::string data = absolute_or(environment.data_home, home + "/.local/share") + "/zarvex";
  std::string music = absolute_or(environment.music_folder, home + "/Music");
  // With home "/home/u", an answer of "/home/u" gives downloads in "/home/u/Music/Zarvex" rather
  // than "/home/u/Zarvex"; an empty answer falls back to the same folder.
  if (music == home) music = home + "/Music";
  Places places;
  places.settings_file = config + "/musicsetting.ini";
  // Login data goes straight into the data folder, without a sub-folder of its own.
  places.login_folder = data;
  places.download_folder = music + "/Zarvex";
  places.base_folder = config;
  places.portable = false;
  return places;
}

PlaceEnvironment current_place_environment() {
  PlaceEnvironment environment;
  environment.home = environment_value("HOME");
  if (environment.home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir)
      environment.home = user->pw_dir;
  }
  environment.config_home = environment_value("XDG_CONFIG_HOME");
  environment.data_home = environment_value("XDG_DATA_HOME");
  environment.music_folder = ask_xdg_user_dir();
  return environment;
}

Places find_places(const std::string& home_option) {
  // Trailing slashes are removed so that "/x/" gives "/x/data/musicsetting.ini" with one slash.
  if (!home_option.empty()) return portable_places(without_trailing_slashes(home_option));
  const std::string own = program_folder();
  std::error_code ec;
  // With an error_code, a folder that cannot be examined counts as absent instead of throwing.
  if (std::filesystem::is_directory(own + "/data", ec)) return portable_places(own);
  return installed_places(current_place_environment());
}

bool create_private_folder(const std::string& folder) {
  std::error_code ec;
  // Parents are created with the default permissions and only the folder itself is made with 0700;
  // EEXIST covers a folder that appears between the check and mkdir.
  if (!std::filesystem::is_directory(folder, ec)) {
    const std::filesystem::path path(folder);
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // chmod sets 0700 also on a folder that already existed or that the umask narrowed; when chmod
  // fails the result is still true as long as the folder exists.
  return ::chmod(folder.c_str(), 0700) == 0 || std::filesystem::is_directory(folder, ec);
}

}  // namespace zarvex
