#include "net/size_probe.h"

#include <charconv>

#include "text/text_codecs.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

// The value of the first header `name` among CR LF separated lines, trimmed; "" when absent.
std::string header_value(std::string_view headers, std::string_view name) {
  for (const std::string& line : gbk_split(headers, "\r\n")) {
    std::size_t colon = gbk_find(line, ":");
    if (colon == std::string::npos) continue;
    if (ascii_lower(trim(std::string_view(line).substr(0, colon))) == ascii_lower(name)) {
      return trim(std::string_view(line).substr(colon + 1));
    }
  }
  return {};
}

// A Content-Length is digits only; anything else (or nothing) is no size.
std::int64_t content_length(std::string_view text) {
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0) {
    return -1;
  }
  return value;
}

}  // namespace

SizeProbe read_size_answer(bool answered, long status, std::string_view headers) {
  SizeProbe probe;
  probe.made = true;
  probe.answered = answered;
  probe.status = status;
  probe.length = content_length(header_value(headers, "Content-Length"));
  probe.content_location = header_value(headers, "Content-Location").substr(0, 255);
  probe.etag = header_value(headers, "ETag").substr(0, 255);
  probe.last_modified = header_value(headers, "Last-Modified").substr(0, 255);
  return probe;
}

}  // namespace zarvex
