#include "net/size_probe.h"

#include <algorithm>
#include <charconv>

#include "text/text_codecs.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

// The value of the first header `name` among the lines, trimmed; "" when absent. A line ends
// in LF, most with a CR before it (a LF is never part of a GBK character), so the lines of a
// server that ends them in LF alone are read one by one too.
std::string header_value(std::string_view headers, std::string_view name) {
  for (std::size_t begin = 0; begin < headers.size();) {
    std::size_t end = headers.find('\n', begin);
    if (end == std::string_view::npos) end = headers.size();
    std::string_view line = headers.substr(begin, end - begin);
    begin = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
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
  // The number reader would also take a sign ("-0").
  if (text.empty() || text.front() < '0' || text.front() > '9') return -1;
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0) {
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
  // The location may name the file; an address holds no control character, so one that does
  // counts as none.
  if (std::any_of(probe.content_location.begin(), probe.content_location.end(), is_ascii_control))
    probe.content_location.clear();
  return probe;
}

}  // namespace zarvex
