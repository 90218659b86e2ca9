// Feeds answers and callback names to the JSONP unwrapping. Besides crashes and sanitizer
// reports it aborts when the unwrapped text is not the answer without the name, "(" and the
// last byte, and when a text wrapped as name + "(" + text + ")" does not unwrap to itself.
//
// Input: the answer, FF FF, the callback name.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_parts.h"
#include "text/text_codecs.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "text_jsonp_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> parts = zarvex::fuzz::split_parts(data, size, 2);
  const std::string_view answer = parts[0];
  const std::string_view name = parts[1];

  const std::string body = zarvex::jsonp_unwrap(answer, name);
  if (answer.size() <= name.size() + 2) {
    if (!body.empty()) fail("a short answer gives a text");
  } else if (body != answer.substr(name.size() + 1, answer.size() - name.size() - 2)) {
    fail("the unwrapped text is not the answer's inside");
  }

  const std::string wrapped = std::string(name) + "(" + std::string(answer) + ")";
  if (zarvex::jsonp_unwrap(wrapped, name) != answer) fail("a wrapped text does not unwrap");
  return 0;
}
