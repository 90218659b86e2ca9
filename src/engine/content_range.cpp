/*
 * Reads a Content-Range value such as "bytes 0-1023/4096" into first, last and length, accepting
 * only trimmed, non-negative decimal numbers that fill their part.
 */
#include "engine/content_range.h"

#include <charconv>
#include <system_error>

#include "engine/engine_request.h"

namespace zarvex {
namespace {

bool parse_int(std::string_view s, std::int64_t& out) {
  s = trim_header_text(s);
  // Digits only: the number reader would take "-0" as a position.
  if (s.empty() || s.front() < '0' || s.front() > '9') return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && out >= 0;
}

}  // namespace

bool parse_content_range(std::string_view value, std::int64_t& first, std::int64_t& last,
                         std::int64_t& length) {
  value = trim_header_text(value);
  constexpr std::string_view unit = "bytes";
  // At least one character must follow the unit, so a bare "bytes" fails.
  if (value.size() <= unit.size() || !equals_ignoring_case(value.substr(0, unit.size()), unit)) {
    return false;
  }
  value = trim_header_text(value.substr(unit.size()));
  auto dash = value.find('-');
  auto slash = value.find('/');
  // "bytes 5-9/20" becomes "5-9/20", with the dash at 1 and the slash at 3, giving 5, 9 and 20.
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return false;
  }
  if (!parse_int(value.substr(0, dash), first) ||
      !parse_int(value.substr(dash + 1, slash - dash - 1), last)) {
    return false;
  }
  std::string_view len = trim_header_text(value.substr(slash + 1));
  // An unknown size "*" yields length -1.
  if (len == "*") {
    length = -1;
    return true;
  }
  return parse_int(len, length);
}

}  // namespace zarvex
