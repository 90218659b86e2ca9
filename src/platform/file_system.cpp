/*
 * Carries out the header's file-system calls on GBK path texts. Each call turns its path into
 * UTF-8 through native_path just before the system call, and list_files turns the names it reads
 * back with gbk_from_utf8. The existence, type and size queries share stat_path. write_file
 * streams through write_all into a fresh temporary file beside the target and renames it over the
 * target, so the target holds either its old or its new content. The only state shared between
 * calls is the counter that keeps temporary names apart.
 */
#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/codepage.h"

namespace zarvex {
namespace {

// An empty path is false without a system call; a stat that fails for any reason (no such path, no
// permission) is false too, so callers cannot tell those cases apart.
bool stat_path(std::string_view gbk_path, struct stat& info) {
  if (gbk_path.empty()) return false;
  return ::stat(native_path(gbk_path).c_str(), &info) == 0;
}

// write may take fewer bytes than it is given, so the loop drops what was written and writes the
// rest; EINTR retries, and any other error ends the write with false.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

std::string native_path(std::string_view gbk_path) {
  return utf8_from_gbk(gbk_path);
}

bool path_exists(std::string_view gbk_path) {
  struct stat info {};
  return stat_path(gbk_path, info);
}

bool file_exists(std::string_view gbk_path) {
  struct stat info {};
  return stat_path(gbk_path, info) && !S_ISDIR(info.st_mode);
}

bool is_directory(std::string_view gbk_path) {
  struct stat info {};
  return stat_path(gbk_path, info) && S_ISDIR(info.st_mode);
}

std::int64_t file_size(std::string_view gbk_path) {
  struct stat info {};
  if (!stat_path(gbk_path, info) || S_ISDIR(info.st_mode)) return -1;
  return static_cast<std::int64_t>(info.st_size);
}

bool delete_file(std::string_view gbk_path) {
  if (!file_exists(gbk_path)) return false;
  return ::unlink(native_path(gbk_path).c_str()) == 0;
}

bool create_directories(std::string_view gbk_path) {
  if (gbk_path.empty()) return false;
  const std::string path = native_path(gbk_path);
  // Create each missing folder along the path, from the root down.
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    // The search starts at index 1 so that the leading "/" of an absolute path makes no empty
    // prefix: for "/a/b" the prefixes are "/a" and then, with slash at npos, the whole "/a/b".
    const std::string prefix = path.substr(0, slash);
    // EEXIST is not a failure, so parents that already exist are passed over; a file in the way
    // also gives EEXIST, which is why the last stat checks that the path is a folder.
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> list_files(std::string_view gbk_folder) {
  std::vector<std::string> names;
  std::string folder = native_path(gbk_folder);
  if (folder.empty()) return names;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return names;
  // The slash is added after opendir so each stat below gets folder plus name: "/music" and
  // "a.mp3" give "/music/a.mp3".
  if (folder.back() != '/') folder.push_back('/');
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    // stat follows links, so a link to a file is listed and a link to a folder is not; an entry
    // that cannot be stat-ed is left out.
    if (::stat((folder + name).c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
    names.push_back(gbk_from_utf8(name));
  }
  ::closedir(dir);
  // The sort is over the converted GBK bytes, which gives the byte order the header promises for
  // GBK names.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> read_file(std::string_view gbk_path) {
  if (gbk_path.empty()) return std::nullopt;
  const int fd = ::open(native_path(gbk_path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

bool write_file(std::string_view gbk_path, std::string_view bytes, unsigned mode) {
  if (gbk_path.empty()) return false;
  // One counter for all threads of the process; with the process id it keeps names apart, and
  // O_EXCL refuses a name that already exists.
  static std::atomic<unsigned> counter{0};
  const std::string path = native_path(gbk_path);
  // A short name of its own in the same folder: a file name near the system's 255-byte limit
  // must not make the temporary name too long.
  const std::size_t slash = path.rfind('/');
  // A bare name without "/" puts the temporary file in the current folder, where the rename also
  // finds the target.
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string temporary = folder + ".zarvex" + std::to_string(::getpid()) + "-" +
                                std::to_string(counter.fetch_add(1)) + ".tmp";
  const int fd =
      ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return false;
  const bool written = write_all(fd, bytes);
  // close is checked as well as each write, since a write error can be reported only when the file
  // is closed.
  const bool closed = ::close(fd) == 0;
  // On any failure the temporary file is removed and the target keeps its old content; rename
  // gives the target the temporary file's permission bits.
  if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace zarvex
