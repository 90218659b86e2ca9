// Feeds service texts (song, singer, album) and custom naming rules to the file-name builder.
// Besides crashes and sanitizer reports it aborts when a base name, or the name cut to fit the
// file system, holds a "/", a NUL or another control character (00-1F, 7F) or is "." or "..",
// when a cut name is not a start of the name, ends inside a character or is still too long, and
// when a joined path does not hold exactly one "/" between folder and name.
//
// Input: byte 0 picks the rule (0 to 6), then custom rule, song, singer, album and extension
// separated by FF FF.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "download/file_naming.h"
#include "fuzz_parts.h"
#include "platform/codepage.h"
#include "text/text_gbk.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "download_file_naming_fuzz: %s\n", what);
  std::abort();
}

void check_name(std::string_view name) {
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/') fail("a name holds a /");
    if (byte < 0x20 || byte == 0x7F) fail("a name holds a control character");
  }
  if (name == "." || name == "..") fail("a name is . or ..");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int nametype = data[0] % 7;
  const std::vector<std::string_view> parts = zarvex::fuzz::split_parts(data + 1, size - 1, 5);
  const std::string base =
      zarvex::build_base_name(nametype, parts[0], parts[1], parts[2], parts[3]);
  check_name(base);
  if ((nametype < 1 || nametype > 5) && !base.empty()) fail("a name for an unknown rule");

  const std::string_view extension = parts[4];
  const std::string fitted = zarvex::fit_base_name(base, extension);
  check_name(fitted);
  if (!zarvex::gbk_starts_with(base, fitted)) fail("a cut name is not a start of the name");
  std::size_t at = 0;
  while (at < fitted.size())
    at += zarvex::gbk_char_size(base, at);
  if (at != fitted.size()) fail("a name is cut inside a character");
  const std::size_t extension_bytes =
      std::max<std::size_t>(zarvex::utf8_from_gbk(extension).size(), 4);
  if (extension_bytes < zarvex::kMaxFileNameBytes &&
      zarvex::utf8_from_gbk(fitted).size() + extension_bytes > zarvex::kMaxFileNameBytes) {
    fail("a cut name is too long");
  }

  const std::string path = zarvex::join_folder(parts[4], fitted);
  const std::size_t folder_end =
      parts[4].empty() || parts[4].back() != '/' ? parts[4].size() : parts[4].size() - 1;
  if (path.compare(0, folder_end, parts[4], 0, folder_end) != 0 || path[folder_end] != '/' ||
      path.substr(folder_end + 1) != fitted) {
    fail("a joined path without exactly one / between folder and name");
  }
  return 0;
}
