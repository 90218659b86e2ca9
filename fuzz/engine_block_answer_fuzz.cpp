// Feeds answers to a block request, line by line as libcurl hands them over, through the
// header keeping and the judgement of the answer. Besides crashes and sanitizer reports it
// aborts when
// - for an ASCII answer, the kept Content-Range or Content-Encoding is not the value of the
//   last such line after the last status line (a plain reading of lines ending in LF);
// - the judgement breaks its own rules: an encoded answer that is not refused, a reason
//   without a refusal or a refusal without a reason, a reason holding a control character, a
//   range taken that does not start at the position asked for or ends past the block, a
//   whole-file verdict for anything but a 200 answer to a range, or a busy status of a server
//   that is not asked again.
//
// Input: byte 0 bit 0 says whether the file's size is known; bytes 1-2 the status; bytes 3-10
// four 16-bit numbers: position, last byte asked for (FFFF: the whole file), block end and
// file size; bytes 11-12 the Content-Length (FFFF: none); the rest is the answer.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/block_answer.h"

namespace {

using zarvex::AnswerVerdict;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "engine_block_answer_fuzz: %s\n", what);
  std::abort();
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The value of the last line named `name` after the last status line.
std::string plain_value(std::string_view answer, std::string_view name) {
  std::string value;
  while (!answer.empty()) {
    std::size_t end = answer.find('\n');
    end = end == std::string_view::npos ? answer.size() : end + 1;
    const std::string_view line = answer.substr(0, end);
    answer.remove_prefix(end);
    if (line.starts_with("HTTP/")) {
      value.clear();
      continue;
    }
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && same_name(trimmed(line.substr(0, colon)), name)) {
      value = trimmed(line.substr(colon + 1));
    }
  }
  return value;
}

std::int64_t number16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  zarvex::BlockAsk ask;
  ask.size_known = (data[0] & 1) != 0;
  const long status = static_cast<long>(number16(data + 1));
  ask.pos = number16(data + 3);
  ask.ask_last = number16(data + 5) == 0xFFFF ? -1 : number16(data + 5);
  ask.block_end = number16(data + 7);
  ask.total_size = number16(data + 9);
  const std::int64_t length = number16(data + 11) == 0xFFFF ? -1 : number16(data + 11);
  const std::string_view answer(reinterpret_cast<const char*>(data + 13), size - 13);

  zarvex::AnswerHeaders headers;
  bool ascii = true;
  for (std::string_view rest = answer; !rest.empty();) {
    std::size_t end = rest.find('\n');
    end = end == std::string_view::npos ? rest.size() : end + 1;
    const std::string line(rest.substr(0, end));
    rest.remove_prefix(end);
    for (char c : line)
      ascii = ascii && c != '\0' && static_cast<unsigned char>(c) < 0x80;
    zarvex::keep_answer_header(line, headers);
  }
  if (ascii && (headers.content_range != plain_value(answer, "Content-Range") ||
                headers.content_encoding != plain_value(answer, "Content-Encoding"))) {
    fail("the kept header values differ from a plain reading");
  }

  const zarvex::AnswerJudgement j = zarvex::judge_block_answer(ask, status, length, headers);
  const bool encoded =
      !headers.content_encoding.empty() && !same_name(headers.content_encoding, "identity");
  if (encoded && j.verdict != AnswerVerdict::bad_answer) fail("an encoded answer is taken");
  if (j.why.empty() == (j.verdict == AnswerVerdict::bad_answer)) {
    fail("a reason and a refusal disagree");
  }
  for (char c : j.why) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fail("a reason with a control byte");
  }
  if (j.stop_at >= 0 && (j.verdict != AnswerVerdict::ok || status != 206 || j.stop_at <= ask.pos ||
                         j.stop_at > ask.block_end)) {
    fail("a range taken outside what was asked");
  }
  if (j.verdict == AnswerVerdict::whole_file && (status != 200 || ask.ask_last < 0)) {
    fail("a whole-file verdict without a whole-file answer to a range");
  }
  const bool busy = status >= 500 || status == 408 || status == 429;
  if (!encoded && busy && j.verdict != AnswerVerdict::transient)
    fail("a busy server not asked again");
  return 0;
}
