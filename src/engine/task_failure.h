#pragma once
// Why a task could not be made or why its job failed, as a value a front end can put into its
// own words: the cause, and the figures and system text that go with it. The engine fills it
// where it meets the failure, the song start where the service gives a song no address;
// `detail` is the system's, libcurl's or the service's own text (UTF-8, no control
// characters), kept for causes without figures of their own.

#include <cstdint>
#include <string>

namespace zarvex {

enum class FailureCause {
  none,
  no_space,           // the folder lacks room: bytes_needed more are needed, bytes_free are free
  folder_unwritable,  // the download folder cannot be written (no permission, read-only, gone)
  part_busy,          // another download, of this program or another, holds the partial file
  refused,            // the media host answered with an error status (http_status)
  connection,         // the connection failed; detail is libcurl's reason
  file_changed,       // the server's file is no longer the one being downloaded
  no_address,         // the music service gave the song no address; detail is its reason
  other,              // anything else; detail says what
};

struct TaskFailure {
  FailureCause cause = FailureCause::none;
  std::int64_t bytes_needed = 0;  // no_space
  std::int64_t bytes_free = 0;    // no_space
  long http_status = 0;           // refused
  std::string detail;

  bool failed() const { return cause != FailureCause::none; }
  bool operator==(const TaskFailure&) const = default;
};

}  // namespace zarvex
