#pragma once
// A download's file while it is incomplete: the bytes go to "<final name>.part" and the blocks
// that are whole on disk are listed in the control record "<final name>.part.ctl" beside it.
// The final name is only ever given to a complete file (fsync, then rename), so a file under it
// is finished. The record names the address's identity (size, ETag, Last-Modified) so that a
// later task continues only from bytes of the very same file.
//
// A task takes its partial file with an exclusive create (or opens the one left behind) and an
// advisory flock held as long as the descriptor is open: a second task, in this process or
// another, finds it busy and neither truncates nor continues it.
//
// Record format (text, one field per line):
//   zarvex-part 1
//   block_size <bytes>
//   total_size <bytes>
//   etag <value or empty>
//   last_modified <value or empty>
//   blocks <one '0' or '1' per block, '1' when the block is whole on disk>
//   note <one line the task's maker gave; absent in records of earlier versions>
//
// The note lets whoever finds a partial file later tell what it is a download of (the engine
// keeps it and never reads it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task_failure.h"
#include "engine/unique_fd.h"

namespace zarvex {

// What tells one version of an address's file from another.
struct FileIdentity {
  std::int64_t size = -1;  // -1: unknown (the answer had no Content-Length)
  std::string etag;
  std::string last_modified;

  bool operator==(const FileIdentity&) const = default;
};

struct ControlRecord {
  std::int64_t block_size = 0;
  FileIdentity identity;
  std::vector<char> done;  // one entry per block; 1 when the block is whole on disk
  std::string note;        // one line, no control characters
};

// "<path>.part" and "<path>.part.ctl" (GBK paths).
std::string partial_path(std::string_view path);
std::string record_path(std::string_view path);

std::string encode_record(const ControlRecord& record);
// Nothing when the text is no record (or a damaged one).
std::optional<ControlRecord> decode_record(std::string_view text);

// Writes the record beside its final name, fsyncs it and renames it into place, so a crash
// leaves either the old record or the new one. An error text on failure, else empty.
std::string save_record(std::string_view path, const ControlRecord& record);

struct PartialFile {
  UniqueFd file;          // the .part, open for writing, flock held
  ControlRecord record;   // blocks already whole (all 0 when started over)
  std::int64_t done = 0;  // bytes of the finished blocks
  std::string error;      // why the file could not be taken; empty on success
  TaskFailure failure;    // the same as a cause with its figures
};

// Takes "<path>.part" for a file of `identity` in blocks of `block_size`: continues it when its
// record names the same identity and block size, else starts it over (empty, then laid out at
// the full size). Refuses when another task holds it, when the folder lacks the free space the
// missing bytes need, or when it cannot be created; a refusal removes what it created. A
// non-empty `note` replaces the record's.
PartialFile take_partial_file(std::string_view path, const FileIdentity& identity,
                              std::int64_t block_size, std::string_view note = {});

// True while a task (of this process or another) holds "<path>.part".
bool partial_file_busy(std::string_view path);

// The last step of a complete download: fsync, rename "<path>.part" to `path`, remove the
// record. An error text on failure, else empty.
std::string finish_partial_file(int part_fd, std::string_view path);

// Removes "<path>.part" and its record when no task holds them; true when none is left.
bool remove_partial_file(std::string_view path);

// The cause a failed file call's error number stands for: a full disk, a folder that cannot be
// written, or another failure (without figures; the caller adds them).
TaskFailure failure_of_errno(int error_number);

// The text of a failed write: "disk full" when that is why.
std::string write_error_text(int error_number);

}  // namespace zarvex
