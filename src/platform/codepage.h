#pragma once
// Conversion between the program's text and UTF-8 (the service, the terminal, file names, Qt).
// The program's text is GBK (code page 936) as the system has always held it, strictly its
// superset GB18030: every GBK character keeps its one or two bytes, and every other Unicode
// character is a four-byte sequence, so no character the service sends is lost. An input byte
// sequence that is not valid in the source becomes "?".

#include <cstddef>
#include <string>
#include <string_view>

namespace zarvex {

// True when the four bytes at `pos` form one GB18030 four-byte sequence: bytes 1 and 3 in
// 81-FE, bytes 2 and 4 in 30-39. No two-byte character has a second byte in 30-39, so a
// sequence that starts where a character starts is never taken for two characters.
inline bool is_four_byte_char(std::string_view text, std::size_t pos) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  return pos + 4 <= text.size() && at(0) >= 0x81 && at(0) <= 0xFE && at(1) >= 0x30 &&
         at(1) <= 0x39 && at(2) >= 0x81 && at(2) <= 0xFE && at(3) >= 0x30 && at(3) <= 0x39;
}

// Bytes taken by the character of program text that starts at `pos` (pos < text.size()): 4 for
// a four-byte sequence, 2 for any other byte of 80 hex or more with a byte after it, else 1 (a
// lead byte at the very end stands alone). Every routine that steps through a text character
// by character steps with this, so none splits a character or cuts a name inside one.
inline std::size_t gbk_char_size(std::string_view text, std::size_t pos) {
  if (static_cast<unsigned char>(text[pos]) < 0x80) return 1;
  if (is_four_byte_char(text, pos)) return 4;
  return pos + 1 < text.size() ? 2 : 1;
}

// UTF-8 to program text. Bytes that are not UTF-8 become "?", one for each ill-formed
// sequence; so do the few private-use characters that GB18030 has given to standard ones.
std::string gbk_from_utf8(std::string_view utf8);
// Program text to UTF-8. A sequence that makes no character becomes "?"; a lone byte 80,
// which code page 936 read as the euro sign (texts and records of earlier versions), still
// reads so.
std::string utf8_from_gbk(std::string_view gbk);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF). Plain ASCII is.
bool is_valid_utf8(std::string_view bytes);

}  // namespace zarvex
