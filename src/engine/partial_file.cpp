// The partial file and its control record (partial_file.h).

#include "engine/partial_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/file_system.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

// The first line of every record. decode_record refuses text whose first line differs, so changing
// it makes every record written before start over.
constexpr std::string_view kMagic = "zarvex-part 1";

// The folder of a native path: "a/b" gives "a", "/b" gives "/" rather than an empty name, and a
// bare "b" gives ".", the working folder.
std::string folder_of(const std::string& native) {
  const std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : native.substr(0, slash);
}

std::string system_text(const std::string& what, const std::string& native, int error_number) {
  return what + " " + native + ": " + std::strerror(error_number);
}

// Loops because write may take fewer bytes than asked. A call interrupted by a signal is retried,
// while an error or a write of zero bytes ends it with false and leaves errno for the caller.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A rename or unlink lasts across a crash once its folder is synced.
void sync_folder(const std::string& native) {
  // A folder opened read-only can be fsynced; when it cannot be opened, the sync is skipped
  // without a word.
  UniqueFd folder(::open(folder_of(native).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

// Accepts only text that is wholly one number that fits in int64: "12x", "" and an overflowing
// value all fail, so a damaged field is never half read.
bool parse_number(std::string_view text, std::int64_t& out) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The value after "<name> " on the line; nothing when the line is another field.
std::optional<std::string_view> field(std::string_view line, std::string_view name) {
  // With name "etag", the line "etag " gives an empty value, while "etag" alone or "etags x" gives
  // nothing.
  if (line.size() < name.size() + 1 || line.substr(0, name.size()) != name ||
      line[name.size()] != ' ') {
    return std::nullopt;
  }
  return line.substr(name.size() + 1);
}

// Only the last block can be short: with size 10 and block_size 4 the blocks hold 4, 4 and 2
// bytes, so blocks 0 and 2 done give 6.
std::int64_t bytes_of_done_blocks(const ControlRecord& record) {
  std::int64_t bytes = 0;
  const auto count = static_cast<std::int64_t>(record.done.size());
  for (std::int64_t i = 0; i < count; ++i) {
    if (record.done[static_cast<std::size_t>(i)] == 0) continue;
    bytes += std::min(record.block_size, record.identity.size - i * record.block_size);
  }
  return bytes;
}

}  // namespace

std::string partial_path(std::string_view path) {
  return std::string(path) + ".part";
}

std::string record_path(std::string_view path) {
  return std::string(path) + ".part.ctl";
}

// Every line ends in a line feed, the last one included, which decode_record needs in order to
// tell a whole record from one cut off. The note line is written only for a non-empty note, giving
// 7 lines instead of 6.
std::string encode_record(const ControlRecord& record) {
  std::string text(kMagic);
  text += "\nblock_size " + std::to_string(record.block_size);
  text += "\ntotal_size " + std::to_string(record.identity.size);
  text += "\netag " + record.identity.etag;
  text += "\nlast_modified " + record.identity.last_modified;
  text += "\nblocks ";
  for (char d : record.done)
    text += d != 0 ? '1' : '0';
  text += '\n';
  if (!record.note.empty()) {
    text += "note ";
    // A line break or other control character would end the field early.
    for (char c : record.note)
      text += is_ascii_control(c) ? ' ' : c;
    text += '\n';
  }
  return text;
}

std::optional<ControlRecord> decode_record(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut off
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  // Six lines without a note, seven with one; any other count is no record.
  if ((lines.size() != 6 && lines.size() != 7) || lines[0] != kMagic) return std::nullopt;
  ControlRecord record;
  const auto block_size = field(lines[1], "block_size");
  const auto total = field(lines[2], "total_size");
  const auto etag = field(lines[3], "etag");
  const auto modified = field(lines[4], "last_modified");
  const auto blocks = field(lines[5], "blocks");
  if (!block_size || !total || !etag || !modified || !blocks) return std::nullopt;
  if (lines.size() == 7) {
    const auto note = field(lines[6], "note");
    if (!note) return std::nullopt;
    record.note = *note;
  }
  if (!parse_number(*block_size, record.block_size) || record.block_size <= 0 ||
      !parse_number(*total, record.identity.size) || record.identity.size <= 0) {
    return std::nullopt;
  }
  record.identity.etag = *etag;
  record.identity.last_modified = *modified;
  // The block count the sizes call for, rounded up: size 10 with block_size 4 needs 3, so the
  // blocks line must be exactly 3 characters.
  const std::int64_t count = (record.identity.size + record.block_size - 1) / record.block_size;
  if (static_cast<std::int64_t>(blocks->size()) != count) return std::nullopt;
  for (char c : *blocks) {
    if (c != '0' && c != '1') return std::nullopt;
    record.done.push_back(c == '1' ? 1 : 0);
  }
  return record;
}

std::string save_record(std::string_view path, const ControlRecord& record) {
  // The process id together with this counter gives each save its own temporary name, so two saves
  // at once, in this process or another, write to different files.
  static std::atomic<unsigned> counter{0};
  const std::string target = native_path(record_path(path));
  const std::string beside =
      target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
  // O_EXCL makes a leftover file of the same name fail the call instead of being overwritten.
  UniqueFd fd(::open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return system_text("cannot create", beside, errno);
  // The fsync comes before the rename so that the record's name points at bytes already on disk.
  if (!write_all(fd.get(), encode_record(record)) || ::fsync(fd.get()) != 0) {
    const int error = errno;
    ::unlink(beside.c_str());
    return system_text("cannot write", beside, error);
  }
  // The rename replaces the old record in one step; the temporary file is removed on failure so
  // none piles up.
  if (::rename(beside.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(beside.c_str());
    return system_text("cannot rename to", target, error);
  }
  return {};
}

PartialFile take_partial_file(std::string_view path, const FileIdentity& identity,
                              std::int64_t block_size, std::string_view note) {
  PartialFile part;
  const std::string native = native_path(partial_path(path));
  // Only a .part this call created is removed on refusal; one left behind by an earlier task
  // stays.
  bool created = false;
  // A refused task leaves no file of its own behind: what it created goes again.
  auto refuse = [&](TaskFailure failure, std::string text) {
    part.error = std::move(text);
    failure.detail = part.error;
    part.failure = std::move(failure);
    part.file = UniqueFd();
    if (created) {
      ::unlink(native.c_str());
      ::unlink(native_path(record_path(path)).c_str());
    }
    return std::move(part);
  };
  // An exclusive create says the file is ours from the start; one left behind is opened as it
  // is (never truncated before the lock is held).
  part.file = UniqueFd(::open(native.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  // When the create fails for a reason other than EEXIST, no second open is tried, and errno still
  // holds the create's error for the check below.
  created = part.file.get() >= 0;
  if (!created && errno == EEXIST) part.file = UniqueFd(::open(native.c_str(), O_RDWR | O_CLOEXEC));
  if (part.file.get() < 0) {
    const int error = errno;
    return refuse(failure_of_errno(error), system_text("cannot create", native, error));
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK instead of waiting.
  if (::flock(part.file.get(), LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      return refuse({FailureCause::part_busy, 0, 0, 0, {}},
                    native + " is being written by another download");
    }
    return refuse(failure_of_errno(error), system_text("cannot lock", native, error));
  }

  // With an unknown size (-1) or a size of 0 there are no blocks and no record is read: the file
  // is emptied, and nothing is laid out or saved.
  const std::int64_t count = identity.size > 0 ? (identity.size + block_size - 1) / block_size : 0;
  std::optional<ControlRecord> kept;
  if (identity.size > 0) {
    if (const auto text = read_file(record_path(path))) kept = decode_record(*text);
  }
  // A record that matches still starts over when the .part is not exactly the full size.
  if (kept && kept->identity == identity && kept->block_size == block_size &&
      file_size(partial_path(path)) == identity.size) {
    part.record = std::move(*kept);
    part.done = bytes_of_done_blocks(part.record);
  } else {
    // Another file (or none recorded): its bytes must not be mixed with this one's.
    part.record.block_size = block_size;
    part.record.identity = identity;
    part.record.done.assign(static_cast<std::size_t>(count), 0);
    // The old record's note is carried over even when its bytes are not.
    part.record.note = kept ? kept->note : std::string();
    if (::ftruncate(part.file.get(), 0) != 0) {
      const int error = errno;
      return refuse(failure_of_errno(error), system_text("cannot empty", native, error));
    }
  }

  if (!note.empty()) part.record.note = note;

  if (identity.size > 0) {
    // f_bavail times f_frsize is the room an unprivileged writer has; the product is taken in long
    // double so that large disks cannot overflow it. When statvfs fails, the check is skipped and
    // ftruncate below decides.
    struct statvfs space {};
    const std::int64_t missing = identity.size - part.done;
    if (::statvfs(folder_of(native).c_str(), &space) == 0 &&
        static_cast<long double>(space.f_bavail) * space.f_frsize <
            static_cast<long double>(missing)) {
      const auto free_bytes =
          static_cast<std::int64_t>(static_cast<long double>(space.f_bavail) * space.f_frsize);
      TaskFailure failure{FailureCause::no_space, missing, free_bytes, 0, {}};
      // The MiB needed are rounded up by adding one and the MiB free rounded down: 3,000,000 bytes
      // missing give 2 + 1 = 3 MiB needed, and 2,000,000 free give 1 MiB free.
      return refuse(std::move(failure), "not enough free space in " + folder_of(native) + ": " +
                                            std::to_string(missing / 1048576 + 1) +
                                            " MiB needed, " + std::to_string(free_bytes / 1048576) +
                                            " MiB free");
    }
    // The full size is set up front so that each block can be written at its own offset.
    if (::ftruncate(part.file.get(), static_cast<off_t>(identity.size)) != 0) {
      const int error = errno;
      TaskFailure failure = failure_of_errno(error);
      if (failure.cause == FailureCause::no_space) failure.bytes_needed = missing;
      return refuse(std::move(failure), system_text("cannot lay out", native, error));
    }
    // The record is saved before any byte is written, so a later task finds it; if saving fails, a
    // .part this call created goes again.
    if (std::string error = save_record(path, part.record); !error.empty()) {
      return refuse({FailureCause::other, 0, 0, 0, {}}, std::move(error));
    }
  }
  return part;
}

// The data is synced before the rename, so the final name never names bytes not yet on disk. A
// failure before the rename leaves the .part and its record as they were, and the record is
// removed only once the final name exists.
std::string finish_partial_file(int part_fd, std::string_view path) {
  const std::string native_part = native_path(partial_path(path));
  const std::string native_final = native_path(path);
  if (::fsync(part_fd) != 0) return system_text("cannot sync", native_part, errno);
  if (::rename(native_part.c_str(), native_final.c_str()) != 0)
    return system_text("cannot rename to", native_final, errno);
  ::unlink(native_path(record_path(path)).c_str());
  sync_folder(native_final);
  return {};
}

// flock locks belong to an open file description, so this fresh descriptor conflicts even with a
// lock held in this process. A lock it gets is released when fd closes on return, and a missing
// file counts as not busy.
bool partial_file_busy(std::string_view path) {
  UniqueFd fd(::open(native_path(partial_path(path)).c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return false;
  return ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

bool remove_partial_file(std::string_view path) {
  const std::string native = native_path(partial_path(path));
  UniqueFd fd(::open(native.c_str(), O_RDWR | O_CLOEXEC));
  // A .part that cannot be opened, a missing one for instance, is still unlinked along with its
  // record; only one whose lock is held elsewhere is left.
  if (fd.get() >= 0 && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  ::unlink(native.c_str());
  ::unlink(native_path(record_path(path)).c_str());
  // Success is judged by what remains, so unlink's own errors need no check and an absent file
  // counts as removed.
  return !path_exists(partial_path(path)) && !path_exists(record_path(path));
}

TaskFailure failure_of_errno(int error_number) {
  switch (error_number) {
    case ENOSPC:
    case EDQUOT:
      return {FailureCause::no_space, 0, 0, 0, {}};
    case EACCES:
    case EPERM:
    case EROFS:
    // ENOENT and ENOTDIR mean the folder or a part of its path is gone or is no folder, which
    // counts as an unwritable folder.
    case ENOENT:
    case ENOTDIR:
      return {FailureCause::folder_unwritable, 0, 0, 0, {}};
    default:
      return {FailureCause::other, 0, 0, 0, {}};
  }
}

std::string write_error_text(int error_number) {
  if (error_number == ENOSPC || error_number == EDQUOT) return "disk full";
  // EFBIG has its own text because strerror's does not say that the limit is the system's.
  if (error_number == EFBIG) return "file too large for this system's limits";
  return std::strerror(error_number);
}

}  // namespace zarvex
