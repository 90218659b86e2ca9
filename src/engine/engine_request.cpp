#include "engine/engine_request.h"

namespace zarvex {
namespace {

// The header lines of every engine request, in the order they are sent. No Accept-Encoding:
// an encoded answer is not the file's bytes, and the engine refuses it.
constexpr const char* kEngineHeaderLines[] = {
    "Accept: */*",
    "Accept-Language: zh-cn",
    "User-Agent: Mozilla/4.0(compatible; MSIE 6.0; Windows NT 5.0; MyIE2; .NET CLR 1.1.4322)",
};

}  // namespace

std::vector<std::string> engine_header_lines(const std::string& range_line) {
  std::vector<std::string> lines(std::begin(kEngineHeaderLines), std::end(kEngineHeaderLines));
  if (!range_line.empty()) lines.push_back(range_line);
  return lines;
}

TransferSetup engine_transfer(const std::string& url, curl_slist* headers) {
  TransferSetup setup;
  setup.url = url;
  setup.headers = headers;
  setup.max_redirects = 5;
  setup.https_redirects_only = false;
  setup.timeouts.connect_ms = 15000;
  setup.timeouts.receive_ms = 60000;
  return setup;
}

std::string_view trim_header_text(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace zarvex
