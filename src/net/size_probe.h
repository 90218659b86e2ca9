#pragma once
// What a size request learnt about a media file: whether an answer came, its status, the size
// it announced and where it says the file lives. A song start obtains it once, with the HEAD
// probe (http.h), and hands it to the download engine, which lays the file out from it without
// asking again; the engine's own size request (a GET whose body is refused) fills the same
// record for a task made from an address alone.

#include <cstdint>
#include <string>
#include <string_view>

namespace zarvex {

struct SizeProbe {
  bool made = false;             // a request could be made
  bool answered = false;         // the final answer's header block arrived whole
  long status = 0;               // the final answer's status; 0 when none arrived
  std::int64_t length = -1;      // its Content-Length; -1 when it has none or it is not a number
  std::string content_location;  // its Content-Location, at most 255 bytes; empty when none
                                 // or when it holds a control character (00-1F, 7F)
  // What tells this version of the file from another: a partial download continues only
  // while they stay the same. Empty when the answer has none.
  std::string etag;
  std::string last_modified;
  std::string error;  // libcurl's reason when no whole answer arrived; empty otherwise

  // The probe as a song start reads it: the Content-Length of a 200 answer (0 without one),
  // -1 for any other answer or a failed request, -2 when no request could be made.
  std::int64_t content_length_code() const {
    if (!made) return -2;
    if (!answered || status != 200) return -1;
    return length < 0 ? 0 : length;
  }
};

// The record of a size request that was made: `answered` whether the final header block
// arrived whole, `status` its status, `headers` its header lines (each ending in CR LF or LF).
SizeProbe read_size_answer(bool answered, long status, std::string_view headers);

}  // namespace zarvex
