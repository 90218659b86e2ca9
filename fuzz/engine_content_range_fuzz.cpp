// Feeds Content-Range values to the block workers' reading of them. Besides crashes and
// sanitizer reports it aborts when a value is taken that a plain reading of "bytes a-b/len"
// (digits only, blanks and tabs around the parts) does not take, or gives other numbers, and
// when a range written out from the numbers read does not read back the same.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/content_range.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "engine_content_range_fuzz: %s\n", what);
  std::abort();
}

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// A plain reading: a cursor over the text, no searching.
struct Reader {
  std::string_view text;
  std::size_t at = 0;

  void skip_blanks() {
    while (at < text.size() && blank(text[at]))
      ++at;
  }
  bool number(std::int64_t& out) {
    skip_blanks();
    std::size_t begin = at;
    out = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (out > (INT64_MAX - (text[at] - '0')) / 10) return false;
      out = out * 10 + (text[at] - '0');
      ++at;
    }
    if (at == begin) return false;
    // A number's own end may carry a line end as well as blanks.
    while (at < text.size() && (blank(text[at]) || text[at] == '\r' || text[at] == '\n'))
      ++at;
    return true;
  }
  bool literal(char c) {
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  }
};

bool plain_parse(std::string_view value, std::int64_t& first, std::int64_t& last,
                 std::int64_t& length) {
  // Line ends at the end belong to the header line, not to the value.
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || blank(value.back())))
    value.remove_suffix(1);
  Reader r{value};
  r.skip_blanks();
  static constexpr std::string_view unit = "bytes";
  for (char u : unit) {
    if (r.at >= value.size() || (value[r.at] | 0x20) != u) return false;
    ++r.at;
  }
  if (!r.number(first) || !r.literal('-') || !r.number(last) || !r.literal('/')) return false;
  r.skip_blanks();
  if (r.literal('*')) {
    length = -1;
  } else if (!r.number(length)) {
    return false;
  }
  r.skip_blanks();
  return r.at == value.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  std::int64_t first = 0, last = 0, length = 0;
  const bool taken = zarvex::parse_content_range(value, first, last, length);
  std::int64_t p_first = 0, p_last = 0, p_length = 0;
  const bool plain = plain_parse(value, p_first, p_last, p_length);
  if (taken != plain)
    fail(taken ? "a value a plain reading refuses is taken" : "a range is refused");
  if (!taken) return 0;
  if (first != p_first || last != p_last || length != p_length) fail("other numbers are read");
  if (first < 0 || last < 0 || length < -1) fail("a negative number is read");

  const std::string written = "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                              (length < 0 ? std::string("*") : std::to_string(length));
  std::int64_t again_first = 0, again_last = 0, again_length = 0;
  if (!zarvex::parse_content_range(written, again_first, again_last, again_length) ||
      again_first != first || again_last != last || again_length != length) {
    fail("a written range does not read back");
  }
  return 0;
}
