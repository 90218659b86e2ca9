#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace zarvex {
namespace {

TEST(Codepage, RoundTripsAndSubstitutes) {
  struct Case {
    std::string utf8;
    std::string gbk;
  } cases[] = {
      {"", ""},
      {"abc 123", "abc 123"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},  // 中文
      {"\xEF\xBC\x9F", "\xA3\xBF"},                      // full-width question mark
      {"a\xEA\xB0\x80"
       "b",
       "a?b"},  // a Hangul syllable has no GBK form
      {"a\xFF"
       "b",
       "a?b"},              // not UTF-8
      {"x\xE4\xB8", "x?"},  // cut-off character at the end
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gbk_from_utf8(c.utf8), c.gbk) << c.utf8;
  }
  EXPECT_EQ(utf8_from_gbk("\xD6\xD0\xCE\xC4"), "\xE4\xB8\xAD\xE6\x96\x87");
  EXPECT_EQ(utf8_from_gbk(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Codepage, TellsUtf8FromGbk) {
  struct Case {
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"", true},
      {"[musicset]\r\nsetdir=/x\r\n", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
      {"\xF0\x9F\x8E\xB5", true},          // a four-byte character
      {"\xD6\xD0\xCE\xC4", false},         // 中文 in GBK
      {"\xB8\xE8\xCA\xD6", false},         // 歌手 in GBK
      {"\xC0\xAF", false},                 // overlong "/"
      {"\xE0\x80\xAF", false},             // overlong "/" in three bytes
      {"\xED\xA0\x80", false},             // a surrogate
      {"\xF4\x90\x80\x80", false},         // past U+10FFFF
      {"x\xE4\xB8", false},                // cut off at the end
      {"\xE4\x41\xAD", false},             // a letter inside a character
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_valid_utf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
}  // namespace zarvex
