// Feeds addresses, server-chosen locations and output paths to the naming of a fetched file.
// Besides crashes and sanitizer reports it aborts when the name an address gives holds "/" or
// "?", or when a path completed with a name does not keep the caller's folder, or adds a name
// that is empty, "." or "..", starts with ".", or holds "/", a backslash or a control byte.
//
// Input: byte 0 bit 0 says whether the path names a file; the rest holds the address, the
// Content-Location and the path, separated by FF FF.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "fuzz_parts.h"
#include "net/size_probe.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "engine_file_name_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool path_is_file = (data[0] & 1) != 0;
  const auto parts = zarvex::fuzz::split_parts(data + 1, size - 1, 3);
  const std::string address(parts[0]);
  const std::string path(parts[2]);

  const std::string own = zarvex::file_name_from_address(address);
  if (own.find_first_of("/?") != std::string::npos) fail("an address's name holds / or ?");

  zarvex::SizeProbe probe;
  probe.content_location = std::string(parts[1]);
  const std::string done = zarvex::complete_path(address, probe, path, path_is_file);
  if (done == path) return 0;
  std::string folder = path;
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (!done.starts_with(folder)) fail("the caller's folder is not kept");
  const std::string_view name = std::string_view(done).substr(folder.size());
  if (name.empty() || name == "." || name == ".." || name.front() == '.') {
    fail("an empty or hidden name");
  }
  for (char c : name) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      fail("a name with a separator or a control byte");
    }
  }
  return 0;
}
