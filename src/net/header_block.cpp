#include "net/header_block.h"

#include "net/ascii_case.h"
#include "text/text_codecs.h"
#include "text/text_gbk.h"

namespace zarvex {

std::string complete_header_block(std::string_view extra_headers, std::string_view address) {
  std::string block(extra_headers);
  if (block.empty()) {
    block = "Accept: */*";
  } else if (!gbk_contains(block, "Accept:")) {
    block += "\r\nAccept: */*";
  }
  if (!gbk_contains(block, "Referer:")) {
    block += "\r\nReferer: ";
    block += address;
  }
  if (!gbk_contains(block, "Accept-Language:")) block += "\r\nAccept-Language: zh-cn";
  if (!gbk_contains(block, "Content-Type:")) {
    block += "\r\nContent-Type: application/x-www-form-urlencoded";
  }
  return block;
}

std::string agent_string(std::string_view extra_headers) {
  if (find_nocase(extra_headers, "User-Agent:") == std::string_view::npos) {
    return std::string(default_agent);
  }
  std::string agent = trim(text_between(extra_headers, "User-Agent:", "\r\n"));
  if (agent.empty()) {
    std::size_t colon = gbk_find(extra_headers, ":");
    agent = trim(extra_headers.substr(colon + 1));
  }
  return agent.substr(0, agent.find_first_of("\r\n"));
}

// A line ends in LF, most with a CR before it (a LF is never part of a GBK character), so the
// lines of a server that ends them in LF alone are read one by one too.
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

}  // namespace zarvex
