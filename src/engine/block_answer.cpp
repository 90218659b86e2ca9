#include "engine/block_answer.h"

#include "engine/content_range.h"
#include "engine/engine_request.h"
#include "text/text_gbk.h"

namespace zarvex {

std::string quoted_for_message(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    out.push_back(is_ascii_control(c) ? '?' : c);
  return out;
}

void keep_answer_header(std::string_view line, AnswerHeaders& headers) {
  if (line.substr(0, 5) == "HTTP/") {
    headers = AnswerHeaders{};
    return;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  const std::string_view name = trim_header_text(line.substr(0, colon));
  const std::string_view value = trim_header_text(line.substr(colon + 1));
  if (equals_ignoring_case(name, "Content-Range")) headers.content_range = value;
  if (equals_ignoring_case(name, "Content-Encoding")) headers.content_encoding = value;
}

AnswerJudgement judge_block_answer(const BlockAsk& ask, long status, std::int64_t length,
                                   const AnswerHeaders& headers) {
  AnswerJudgement j;
  if (!headers.content_encoding.empty() &&
      !equals_ignoring_case(headers.content_encoding, "identity")) {
    j.verdict = AnswerVerdict::bad_answer;  // the bytes would not be the file's
    j.cause = FailureCause::other;
    j.why =
        "the server sent the file encoded (" + quoted_for_message(headers.content_encoding) + ")";
  } else if (status == 206 && ask.ask_last >= 0) {
    std::int64_t first = 0, last = 0, whole = 0;
    // Only the range asked for (or a shorter one from its start) of this very file is taken.
    if (!parse_content_range(headers.content_range, first, last, whole) || first != ask.pos ||
        last < first || last >= ask.block_end || (whole >= 0 && whole != ask.total_size)) {
      j.verdict = AnswerVerdict::bad_answer;
      // A range of a file of another size is a range of another file.
      j.cause = parse_content_range(headers.content_range, first, last, whole) && whole >= 0 &&
                        whole != ask.total_size
                    ? FailureCause::file_changed
                    : FailureCause::other;
      j.why = "the server answered bytes " + std::to_string(ask.pos) + "-" +
              std::to_string(ask.ask_last) + " with another range (" +
              quoted_for_message(headers.content_range) + ")";
    } else {
      j.stop_at = last + 1;
    }
  } else if (status == 200) {
    // The whole file: right for the whole-file request and for a block that is the whole file;
    // for any other block the server ignores ranges.
    if (ask.ask_last >= 0 && (ask.pos != 0 || ask.block_end != ask.total_size)) {
      j.verdict = AnswerVerdict::whole_file;
    } else if (ask.size_known && length >= 0 && length != ask.total_size) {
      j.verdict = AnswerVerdict::bad_answer;
      j.cause = FailureCause::file_changed;
      j.why = "the file's size changed from " + std::to_string(ask.total_size) + " to " +
              std::to_string(length) + " bytes";
    }
  } else if (status >= 500 || status == 408 || status == 429) {
    j.verdict = AnswerVerdict::transient;
  } else {
    j.verdict = AnswerVerdict::bad_answer;
    j.cause = FailureCause::refused;
    j.why = "the server answered with status " + std::to_string(status);
  }
  return j;
}

}  // namespace zarvex
