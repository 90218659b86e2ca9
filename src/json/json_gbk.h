#pragma once
// The byte classes of a two-byte GBK character, for code that reads text one byte at a time
// and must not take the second byte of a character for an ASCII sign (5C, the backslash, is
// a valid second byte). A four-byte sequence of GB18030 (gbk_char_size, platform/codepage.h)
// holds no such sign: its second and fourth bytes are digits (30-39) and the others are lead
// bytes, so reading it as a lead byte with a byte that is no second byte, then a digit, and so
// twice, keeps every byte of it as text.

#include <cstdint>

namespace zarvex {

inline bool is_gbk_lead_byte(uint8_t byte) {
  return byte >= 0x81 && byte <= 0xFE;
}
inline bool is_gbk_trail_byte(uint8_t byte) {
  return byte >= 0x40 && byte <= 0xFE && byte != 0x7F;
}

}  // namespace zarvex
