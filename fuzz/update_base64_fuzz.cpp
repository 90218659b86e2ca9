// Feeds texts to the Base64 decoder and bytes to a round trip through a plain encoder. Besides
// crashes and sanitizer reports it aborts when a decoded text has another length than its
// digits carry, or when bytes encoded (with or without padding, blanks and line breaks put in
// where the input says) do not decode back to themselves.
//
// Input: byte 0 holds the mode (bit 0 padding, bits 1-7 a blank every so many digits), the
// rest is decoded as a text and, as bytes, encoded and decoded again.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/base64.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "update_base64_fuzz: %s\n", what);
  std::abort();
}

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encode(std::string_view bytes, bool padding, unsigned blank_every) {
  std::string digits;
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                            static_cast<unsigned char>(bytes[i + 1]) << 8 |
                            static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0})
      digits += kAlphabet[(v >> shift) & 63];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    digits += kAlphabet[(v >> 18) & 63];
    digits += kAlphabet[(v >> 12) & 63];
    if (rest == 2) digits += kAlphabet[(v >> 6) & 63];
    if (padding) digits.append(3 - rest, '=');
  }
  if (blank_every == 0) return digits;
  static constexpr std::string_view blanks = " \t\r\n";
  std::string spaced;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k % blank_every == 0) spaced += blanks[(k / blank_every) % blanks.size()];
    spaced += digits[k];
  }
  return spaced;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool padding = (data[0] & 1) != 0;
  const unsigned blank_every = data[0] >> 1;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::string decoded = zarvex::base64_decode(rest);
  if (!decoded.empty()) {
    std::size_t digits = 0;
    for (char c : rest)
      digits += kAlphabet.find(c) != std::string_view::npos ? 1 : 0;
    if (decoded.size() != digits * 6 / 8) fail("a decoded length the digits do not carry");
  }

  if (zarvex::base64_decode(encode(rest, padding, blank_every)) != rest) {
    fail("encoded bytes do not decode back");
  }
  return 0;
}
