#pragma once
// Splits a fuzzer input into texts: the parts are separated by the two bytes FF FF, which
// never occur in GBK or UTF-8 text, so every other byte (NUL and line breaks included) can stand
// in a part. Missing parts are empty; the last part keeps any further separators.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace zarvex::fuzz {

inline constexpr std::string_view kPartSeparator = "\xFF\xFF";

inline std::vector<std::string_view> split_parts(const std::uint8_t* data, std::size_t size,
                                                 std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < count) {
    const std::size_t at = rest.find(kPartSeparator);
    if (at == std::string_view::npos) break;
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPartSeparator.size());
  }
  parts.push_back(rest);
  parts.resize(count);
  return parts;
}

}  // namespace zarvex::fuzz
