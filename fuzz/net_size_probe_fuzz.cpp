// Feeds raw answers, line by line as libcurl hands them over, through the header keeping of a
// size request and the size answer reading. Besides crashes and sanitizer reports it aborts
// when a status line of an earlier answer is kept, when the size record breaks its own rules
// (a length below -1, a Content-Location over 255 bytes or with a control character, a code
// that does not follow from status and length), or when, for an ASCII answer, the length or
// the location differs from a plain reading of the header lines (ending in LF or CR LF).
//
// Input: byte 0 bit 0 says whether the answer arrived whole, bytes 1 and 2 hold the status,
// the rest is the answer (status lines and header lines).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "net/size_probe.h"
#include "net/transfer_setup.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "net_size_probe_fuzz: %s\n", what);
  std::abort();
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ')
    s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ')
    s.remove_suffix(1);
  return s;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The value of the first line (ending in LF or CR LF) named `name`; "" when none.
std::string_view plain_value(std::string_view headers, std::string_view name) {
  while (!headers.empty()) {
    std::size_t end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    if (same_name(trim_blanks(line.substr(0, colon)), name)) {
      return trim_blanks(line.substr(colon + 1));
    }
  }
  return {};
}

std::int64_t plain_length(std::string_view text) {
  if (text.empty() || text.size() > 18) return text.size() > 18 ? -2 : -1;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const bool answered = (data[0] & 1) != 0;
  const long status = data[1] | (data[2] << 8);
  std::string_view answer(reinterpret_cast<const char*>(data + 3), size - 3);

  std::string headers;
  bool ascii = true;
  while (!answer.empty()) {
    std::size_t end = answer.find('\n');
    end = end == std::string_view::npos ? answer.size() : end + 1;
    std::string line(answer.substr(0, end));
    answer.remove_prefix(end);
    for (char c : line)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80 && c != '\0';
    zarvex::keep_final_headers(line.data(), 1, line.size(), &headers);
  }
  if (headers.starts_with("HTTP/") || headers.find("\nHTTP/") != std::string::npos) {
    fail("a status line is kept");
  }

  const zarvex::SizeProbe probe = zarvex::read_size_answer(answered, status, headers);
  if (!probe.made || probe.answered != answered || probe.status != status) fail("fields lost");
  if (probe.length < -1) fail("a length below -1");
  if (probe.content_location.size() > 255) fail("a Content-Location over 255 bytes");
  for (char c : probe.content_location) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      fail("a Content-Location with a control character");
    }
  }
  const std::int64_t code = probe.content_length_code();
  if (answered && status == 200 ? code != (probe.length < 0 ? 0 : probe.length) : code != -1) {
    fail("the length code does not follow from status and length");
  }

  if (ascii) {
    const std::int64_t expected = plain_length(plain_value(headers, "Content-Length"));
    if (expected != -2 && expected != probe.length) fail("the length differs");
    std::string location(plain_value(headers, "Content-Location").substr(0, 255));
    for (char c : location)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) location.clear();
    if (probe.content_location != location) {
      fail("the location differs");
    }
  }
  return 0;
}
