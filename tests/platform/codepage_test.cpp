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
       "a\x82\x37\xCF\x35"
       "b"},  // a Hangul syllable has no GBK form: four bytes of GB18030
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

// The program's text is GB18030: GBK's own bytes for every GBK character, four bytes for every
// other one, so names of any script come back as they went in.
TEST(Codepage, EveryUnicodeCharacterKeepsItsBytesAndGbkKeepsItsOwn) {
  struct Case {
    const char* utf8;
    std::string gbk;
  } cases[] = {
      {"밤의 夜曲", "\x83\x30\xF2\x37\x83\x33\x97\x35 \xD2\xB9\xC7\xFA"},
      {"🎵 音乐盒", "\x94\x39\xC1\x39 \xD2\xF4\xC0\xD6\xBA\xD0"},
      {"𠮷野家", "\x95\x34\xB2\x35\xD2\xB0\xBC\xD2"},
      {"søren", "s\x81\x30\x8B\x33ren"},
      {"歌手", "\xB8\xE8\xCA\xD6"},  // GBK's bytes, as the files of earlier versions hold them
      {"€", "\xA2\xE3"},
      {"\U0010FFFF", "\xE3\x32\x9A\x35"},  // the last character there is
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gbk_from_utf8(c.utf8), c.gbk) << c.utf8;
    EXPECT_EQ(utf8_from_gbk(c.gbk), c.utf8) << c.utf8;
  }
  // What makes no character is one "?" each, a four-byte sequence included; code page 936's
  // one-byte euro sign of earlier versions' texts still reads as the euro sign.
  struct Bad {
    std::string gbk;
    const char* utf8;
  } bad[] = {
      {"a\x84\x31\xA5\x30"
       "b",
       "a?b"},  // a four-byte sequence past the last character
      {"a\xE3\x32\x9A\x36", "a?"},
      {"a\x81\x30\x81", "a?"},  // cut short at the end
      {"\x80", "€"},
      {"\x80\xD6\xD0", "€中"},
  };
  for (const auto& c : bad) {
    EXPECT_EQ(utf8_from_gbk(c.gbk), c.utf8) << c.utf8;
  }
}

}  // namespace
}  // namespace zarvex
