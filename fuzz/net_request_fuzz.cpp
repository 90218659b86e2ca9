// Feeds request addresses and header blocks to the address split and the header completion.
// Besides crashes and sanitizer reports it aborts when a valid address has a host with other
// characters than a host name takes, a port outside 1..65535 or a path that does not start with
// "/"; when the connection address of a valid address does not split back into the same parts
// (or an invalid one has a connection address); when a completed block does not start with the
// caller's block or lacks one of the four default lines; and when the agent string holds a line
// break.
//
// Input: the address, FF FF, the header block.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_parts.h"
#include "net/header_block.h"
#include "net/request_address.h"
#include "text/text_gbk.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "net_request_fuzz: %s\n", what);
  std::abort();
}

void check_address(std::string_view text) {
  const zarvex::RequestAddress address = zarvex::split_request_address(text);
  const std::string url = zarvex::connection_url(address);
  if (!address.valid) {
    if (!url.empty()) fail("an invalid address has a connection address");
    return;
  }
  if (address.host.empty()) fail("a valid address without host");
  for (char c : address.host) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    if (!ok) fail("a host character a host name does not take");
  }
  if (address.port < 1 || address.port > 65535) fail("a port out of range");
  if (address.path.empty() || address.path[0] != '/') fail("a path without its leading /");

  const zarvex::RequestAddress again = zarvex::split_request_address(url);
  if (!again.valid || again.secure != address.secure || again.host != address.host ||
      again.port != address.port || again.path != address.path) {
    fail("the connection address splits into other parts");
  }
}

void check_headers(std::string_view block, std::string_view address) {
  const std::string completed = zarvex::complete_header_block(block, address);
  if (!zarvex::gbk_starts_with(completed, block)) fail("the caller's block is not kept first");
  for (std::string_view name : {"Accept:", "Referer:", "Accept-Language:", "Content-Type:"}) {
    if (!zarvex::gbk_contains(completed, name)) fail("a default header line is missing");
  }
  const std::string agent = zarvex::agent_string(block);
  if (agent.find_first_of("\r\n") != std::string::npos) fail("the agent holds a line break");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zarvex::fuzz::split_parts(data, size, 2);
  check_address(parts[0]);
  check_headers(parts[1], parts[0]);
  return 0;
}
