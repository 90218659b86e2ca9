#include "text/text_gbk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvex {
namespace {

constexpr auto npos = std::string_view::npos;

// "\x95\x5C" and "\x81\x40" are GBK characters whose second byte is "\" and "@".
TEST(GbkText, FindMatchesOnlyAtCharacterStarts) {
  struct Case {
    std::string text, marker;
    std::size_t from, expected;
  } cases[] = {
      {"abcabc", "bc", 0, 1},
      {"abcabc", "bc", 2, 4},
      {"abc", "", 0, npos},
      {"abc", "x", 0, npos},
      {"abc", "c", 9, npos},
      {"\x95\\", "\\", 0, npos},         // "\" is the second byte of the character
      {"\x95\\\\", "\\", 0, 2},          // the next "\" stands on its own
      {"\x81@x@", "@", 0, 3},            // "@" inside the character is skipped
      {"\xD6\xD0\xD0x", "\xD0x", 0, 2},  // 中 then D0 78: the match at 1 straddles
      {"\xD6\xD0x", "\xD0x", 0, npos},   // only the straddling match exists
      {"a\xD6\xD0\xCE\xC4", "\xCE\xC4", 0, 3},
      {"\xB0", "\xB0", 0, 0},  // a lead byte at the end stands alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gbk_find(c.text, c.marker, c.from), c.expected) << c.text << " / " << c.marker;
  }
  EXPECT_TRUE(gbk_contains("\x95\\\\", "\\"));
  EXPECT_FALSE(gbk_contains("\x95\\", "\\"));
}

TEST(GbkText, SplitKeepsInnerEmptyPiecesButNotAFinalOne) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text, separator;
    V expected;
  } cases[] = {
      {"", ",", {}},
      {"a", ",", {"a"}},
      {"a,b", ",", {"a", "b"}},
      {",a", ",", {"", "a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"a,", ",", {"a"}},
      {",", ",", {""}},
      {",,", ",", {"", ""}},
      {"a; b; c", "; ", {"a", "b", "c"}},
      {"a\x95\\b\\c", "\\", {"a\x95\\b", "c"}},
      {"ab", "", {"ab"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gbk_split(c.text, c.separator), c.expected) << c.text;
  }
}

TEST(GbkText, ReplaceAllSkipsSecondBytesAndDoesNotOverlap) {
  struct Case {
    std::string text, from, to, expected;
  } cases[] = {
      {"a.b.c", ".", "", "abc"},
      {"aaa", "aa", "b", "ba"},
      {"xax", "a", "aa", "xaax"},  // the replacement is not searched again
      {"\x95\\\\", "\\", "/", "\x95\\/"},
      {"abc", "", "z", "abc"},
      {"", "a", "b", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gbk_replace_all(c.text, c.from, c.to), c.expected) << c.text;
  }
}

TEST(GbkText, EdgesAndEndOfText) {
  EXPECT_TRUE(gbk_starts_with("\xD6\xD0x", "\xD6\xD0"));
  EXPECT_FALSE(gbk_starts_with("ab", "abc"));
  EXPECT_TRUE(gbk_ends_with("a.mp3", ".mp3"));
  EXPECT_TRUE(gbk_ends_with("\x95\\\\", "\\"));
  EXPECT_FALSE(gbk_ends_with("\x95\\", "\\"));
  EXPECT_FALSE(gbk_ends_with("p3", ".mp3"));
  EXPECT_EQ(gbk_text(std::string("ab\0cd", 5)), "ab");
  EXPECT_EQ(gbk_text("abc"), "abc");
  // An empty text without storage (a missing part of an answer) is read without touching it;
  // the sanitizer build catches a search through its null start.
  EXPECT_EQ(gbk_text(std::string_view()), "");
}

// 밤 is the four-byte sequence 83 30 F2 37: its last two bytes look like a character of their
// own to a reader stepping two bytes at a time.
TEST(GbkText, FourByteSequencesAreOneCharacter) {
  const std::string night = "\x83\x30\xF2\x37";  // 밤
  const std::string note = "\x94\x39\xC1\x39";   // 🎵
  struct Size {
    std::string text;
    std::size_t pos, expected;
  } sizes[] = {
      {night, 0, 4},
      {"a" + night, 1, 4},
      {note + "\xD6\xD0", 4, 2},
      {"\x83\x30\xF2", 0, 2},      // cut short: no four-byte sequence
      {"\x83\x30\xD6\xD0", 0, 2},  // the fourth byte is no digit
      {"\x83\x41\xF2\x37", 0, 2},  // the second byte is no digit
      {"\x83", 0, 1},
      {"a", 0, 1},
  };
  for (const auto& c : sizes) {
    EXPECT_EQ(gbk_char_size(c.text, c.pos), c.expected) << c.pos;
  }
  // No marker is found inside one, whatever its bytes.
  EXPECT_EQ(gbk_find(night, "\xF2\x37"), npos);
  EXPECT_EQ(gbk_find(night + "\xF2\x37", "\xF2\x37"), 4u);
  EXPECT_EQ(gbk_find(note + "9", "9"), 4u);
  EXPECT_FALSE(gbk_ends_with(night, "\xF2\x37"));
  EXPECT_EQ(gbk_split(night + "," + note, ","), (std::vector<std::string>{night, note}));
  EXPECT_EQ(gbk_split(night + night, "\xF2\x37"), (std::vector<std::string>{night + night}));
  EXPECT_EQ(gbk_replace_all(note + "9" + night, "9", "-"), note + "-" + night);
  EXPECT_EQ(ascii_lower("AB" + night + "C"), "ab" + night + "c");
}

}  // namespace
}  // namespace zarvex
