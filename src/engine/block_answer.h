#pragma once
// How a block worker judges the answer to one of its requests before taking any byte: the
// header lines it keeps, and whether the answer's status, length, range and encoding make it
// the bytes asked for. Pure; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/task_failure.h"

namespace zarvex {

// A server's (or libcurl's) text as it may appear in an error message: the message reaches
// terminals and status lines, so no control character passes.
std::string quoted_for_message(std::string_view text);

// The header values of the latest answer that the judgement needs.
struct AnswerHeaders {
  std::string content_range;
  std::string content_encoding;
};

// Keeps one header line as libcurl hands it over; a status line starts a new answer (after a
// redirect or an interim answer), so what earlier answers said is dropped.
void keep_answer_header(std::string_view line, AnswerHeaders& headers);

// What was asked for: bytes pos..ask_last of a file of total_size bytes whose block ends
// before block_end; ask_last -1 for the whole file.
struct BlockAsk {
  std::int64_t pos = 0;
  std::int64_t ask_last = -1;
  std::int64_t block_end = 0;
  std::int64_t total_size = 0;
  bool size_known = true;
};

enum class AnswerVerdict {
  ok,          // the bytes asked for (or fewer, from pos on): take them
  whole_file,  // the server ignores ranges: the file is to be fetched as one stream
  bad_answer,  // not the bytes asked for; asking again will not help
  transient,   // the server is busy or failing for now; ask again later
};

struct AnswerJudgement {
  AnswerVerdict verdict = AnswerVerdict::ok;
  // For an ok range answer, one past its last byte; otherwise -1 (the ask's own end holds).
  std::int64_t stop_at = -1;
  std::string why;  // for bad_answer: what was wrong, free of control characters
  // For bad_answer: an error status (refused), another version of the file (file_changed), or
  // other.
  FailureCause cause = FailureCause::none;
};

// `length` is the answer's Content-Length, -1 when it has none.
AnswerJudgement judge_block_answer(const BlockAsk& ask, long status, std::int64_t length,
                                   const AnswerHeaders& headers);

}  // namespace zarvex
