/*
 * Tests for the naming helpers, whose names are GBK bytes in and out while every limit is measured
 * on the UTF-8 form. build_base_name turns a rule number and the song, singer and album into a
 * base name; rule 5 fills a custom pattern. join_folder puts a name into a folder. fit_base_name
 * cuts a base name at a character boundary so that it fits kMaxFileNameBytes with its extension
 * and with ".lrc".
 */
#include "download/file_naming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"

namespace zarvex {
namespace {

// The functions under test take and return GBK, so UTF-8 literals are converted first.
std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

TEST(FileNamingTest, BaseNameFollowsTheRule) {
  struct Case {
    int rule;
    std::string custom;
    std::string expected;
  };
  // Rules 0, 6 and -1 give an empty name even with a pattern, and so does rule 5 with an empty
  // pattern; a pattern may repeat a placeholder, and text with no placeholder stays as written.
  const std::vector<Case> cases = {
      {1, "", "Song"},
      {2, "", "Singer-Song"},
      {3, "", "Song-Singer"},
      {4, "", "Song-Singer-Album"},
      {5, g("%歌曲名%-%歌手%"), "Song-Singer"},
      {5, g("%专辑名%_%歌曲名%_%歌曲名%"), "Album_Song_Song"},
      {5, "fixed", "fixed"},
      {5, "", ""},
      {0, g("%歌曲名%"), ""},
      {6, g("%歌曲名%"), ""},
      {-1, "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(build_base_name(c.rule, c.custom, "Song", "Singer", "Album"), c.expected)
        << c.rule << " " << c.custom;
}

TEST(FileNamingTest, NamesKeepGbkAndNeverNameAnotherFolder) {
  const std::string song = g("青花瓷");
  const std::string singer = g("周杰伦");
  EXPECT_EQ(build_base_name(2, "", song, singer, ""), singer + "-" + song);
  // A "/" from a pattern would put the file into a folder the duplicate check never lists.
  EXPECT_EQ(build_base_name(5, g("../%歌曲名%/x"), song, singer, ""), "..-" + song + "-x");
  // A slash in the song text also becomes "-", so "a/b" yields "a-b".
  EXPECT_EQ(build_base_name(1, "", "a/b", "", ""), "a-b");
}

TEST(FileNamingTest, FolderJoinsWithOneSeparator) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/music", "/music/a.mp3"}, {"/music/", "/music/a.mp3"}, {"", "/a.mp3"}};
  // Exactly one "/" separates folder and name whether or not the folder ends with one; an empty
  // folder yields "/a.mp3".
  for (const auto& [folder, path] : cases)
    EXPECT_EQ(join_folder(folder, "a.mp3"), path) << folder;
}

TEST(FileNamingTest, LongNamesAreCutToFitTheFileSystem) {
  struct Case {
    std::string base;
    std::string extension;
  };
  const std::string chinese = g("歌");  // 2 bytes GBK, 3 bytes UTF-8
  std::string long_chinese;
  for (int i = 0; i < 200; ++i)
    long_chinese += chinese;
  // The "a" before the Chinese text moves every character boundary by one byte, so a byte-count
  // cut would split a two-byte character here.
  const std::vector<Case> cases = {
      {std::string(300, 'a'), ".flac"},
      {std::string(300, 'a'), ".mp3"},
      {long_chinese, ".flac"},
      {"a" + long_chinese, ".mp3"},
  };
  for (const auto& c : cases) {
    const std::string fitted = fit_base_name(c.base, c.extension);
    const std::size_t bytes = utf8_from_gbk(fitted).size();
    EXPECT_LE(bytes + c.extension.size(), kMaxFileNameBytes);
    // Four is the length of ".lrc", so a name cut for ".flac" or ".mp3" must also leave room for
    // its lyric file.
    EXPECT_LE(bytes + 4, kMaxFileNameBytes) << "the lyric file must fit too";
    EXPECT_EQ(c.base.compare(0, fitted.size(), fitted), 0) << "a prefix of the name";
    // Cut at a character boundary, and no shorter than needed.
    EXPECT_EQ(gbk_from_utf8(utf8_from_gbk(fitted)), fitted);
    // next is the fitted length plus one more character, taking a byte of 0x81 or above as a
    // two-byte lead; if that longer prefix would still fit, the cut was shorter than needed.
    const std::size_t next =
        fitted.size() + (static_cast<unsigned char>(c.base[fitted.size()]) >= 0x81 ? 2 : 1);
    EXPECT_GT(
        utf8_from_gbk(c.base.substr(0, next)).size() + std::max<std::size_t>(c.extension.size(), 4),
        kMaxFileNameBytes);
  }
  // A name that already fits comes back unchanged.
  EXPECT_EQ(fit_base_name("Song-Singer", ".flac"), "Song-Singer");
}

// Names beyond GBK: every character stays, and a long one is cut between characters, never
// inside a four-byte one (a Korean syllable takes 3 bytes on the disk, an emoji 4, both 4 here).
TEST(FileNamingTest, NamesBeyondGbkKeepEveryCharacterAndAreCutWhole) {
  EXPECT_EQ(utf8_from_gbk(build_base_name(2, "", g("밤의 夜曲"), g("한별"), "")), "한별-밤의 夜曲");
  EXPECT_EQ(
      utf8_from_gbk(build_base_name(5, g("%歌手% · %歌曲名%"), g("🎵 音乐盒"), g("søren"), "")),
      "søren · 🎵 音乐盒");
  struct Case {
    const char* what;
    std::string unit;  // repeated past the limit
  } cases[] = {
      {"Korean", g("밤")},
      {"emoji", g("🎵")},
      {"mixed", g("a밤歌🎵𠮷")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string base;
    // The base grows by whole units until its UTF-8 form passes 400 bytes, so every case must be
    // cut.
    while (utf8_from_gbk(base).size() < 400)
      base += c.unit;
    for (const std::string extension : {".flac", ".mp3"}) {
      const std::string fitted = fit_base_name(base, extension);
      const std::size_t bytes = utf8_from_gbk(fitted).size();
      EXPECT_LE(bytes + std::max<std::size_t>(extension.size(), 4), kMaxFileNameBytes);
      EXPECT_EQ(base.compare(0, fitted.size(), fitted), 0) << "a start of the name";
      EXPECT_EQ(gbk_from_utf8(utf8_from_gbk(fitted)), fitted) << "whole characters only";
      // One more character would not fit.
      const std::size_t next = fitted.size() + gbk_char_size(base, fitted.size());
      EXPECT_GT(
          utf8_from_gbk(base.substr(0, next)).size() + std::max<std::size_t>(extension.size(), 4),
          kMaxFileNameBytes);
    }
  }
}

}  // namespace
}  // namespace zarvex
