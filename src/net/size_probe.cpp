#include "net/size_probe.h"

#include <algorithm>
#include <charconv>

#include "net/header_block.h"
#include "text/text_codecs.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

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
