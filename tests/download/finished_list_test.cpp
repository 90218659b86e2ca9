/*
 * Tests for FinishedList, which lists a folder's finished songs, and for the helpers
 * file_base_name, list_folder_files and delete_finished_file. refresh reads the folder in
 * name-byte order. It skips hidden files, partial downloads, folders and other types, and notes
 * each song's size, lower-case format and whether a same-named lyric file exists, then calls the
 * change callback. delete_finished_file asks through the UI and refuses while a task still holds
 * the song's partial file. Otherwise it removes the song with its partial-file leftovers, keeps
 * the lyrics and drops the row.
 */
#include "download/finished_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

// Expected UI texts are compared as GBK bytes.
std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// A row index past the end gives an empty FinishedFile, so a test still has a value to hand to
// delete_finished_file instead of reading out of range.
FinishedFile file_at(const FinishedList& list, std::size_t i) {
  const auto files = list.files();
  return i < files.size() ? files[i] : FinishedFile{};
}

// The listed files as "name format size lyrics" texts.
std::vector<std::string> listed(const FinishedList& list) {
  std::vector<std::string> out;
  for (const FinishedFile& f : list.files())
    out.push_back(f.name + " " + f.format + " " + std::to_string(f.size) + (f.lyrics ? " L" : ""));
  return out;
}

TEST(FinishedListTest, ListsMusicFilesWithSizeFormatAndLyrics) {
  test::ScratchFolder dir;
  dir.put("Song.MP3", 5000000);
  dir.put("Song.lrc", 10);
  dir.put("cover.jpg", 10);
  dir.put("b.flac", 1048576);
  dir.put("c.ape", 0);
  dir.put("a.mp3.bak", 10);
  dir.put("d.mp3.part", 10);  // a download still under way, with its record
  dir.put("d.mp3.part.ctl", 10);
  dir.put("\xE6\xAD\x8C.flac", 2048);  // 歌.flac, with its lyrics beside it
  dir.put("\xE6\xAD\x8C.lrc", 1);
  dir.put(".e.mp3.tagging", 10);  // the tagger's working copy of e.mp3
  dir.put(".hidden.flac", 10);
  // A folder named like a music file must not be listed.
  std::filesystem::create_directories(dir.path() + "/folder.mp3");

  FinishedList list;
  int changes = 0;
  list.set_on_change([&changes] { ++changes; });
  list.refresh(dir.path());
  // In the folder listing's order (by name bytes); hidden files are none.
  const std::vector<std::string> expected = {
      "Song mp3 5000000 L", "a.mp3 mp3 10", "b flac 1048576", "c ape 0", g("歌") + " flac 2048 L",
  };
  // "Song" comes first because upper-case S has a smaller byte value than a. The empty .ape is
  // still listed; the picture, part, record, tagging copy, hidden file and folder are not.
  EXPECT_EQ(listed(list), expected);
  // file_name keeps the case on disk, while format is shown in lower case.
  EXPECT_EQ(list.files()[0].file_name, "Song.MP3");
  EXPECT_EQ(changes, 1);

  // A folder that does not exist leaves the list empty rather than keeping the earlier rows.
  list.refresh(dir.path() + "/missing");
  EXPECT_TRUE(list.files().empty());
}

TEST(FinishedListTest, BaseNameOfAPath) {
  struct Case {
    std::string path;
    std::string with, without;
  };
  // With true the last path component is kept whole, and with false only its last extension is
  // dropped. A dot in a folder name is not an extension, and a path ending in "/" gives "".
  const std::vector<Case> cases = {
      {"/m/Song.flac", "Song.flac", "Song"},
      {"/m/a.mp3.bak", "a.mp3.bak", "a.mp3"},
      {"Song", "Song", "Song"},
      {"/m.d/Song", "Song", "Song"},
      {"/m/", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(file_base_name(c.path, true), c.with) << c.path;
    EXPECT_EQ(file_base_name(c.path, false), c.without) << c.path;
  }
}

TEST(FinishedListTest, FolderListingMatchesPatternsAndAppends) {
  test::ScratchFolder dir;
  dir.put("a.mp3", 1);
  dir.put("noext", 1);
  dir.put("b.flac", 1);
  std::filesystem::create_directories(dir.path() + "/sub");
  dir.put("sub/c.mp3", 1);
  struct Case {
    std::string pattern;
    bool full;
    std::vector<std::string> names;
  };
  // "*.*" also matches "noext", which has no dot. Neither the subfolder nor its file appears. With
  // full set, the folder path stays in front of the name.
  const std::vector<Case> cases = {
      {"*.*", false, {"a.mp3", "b.flac", "noext"}},
      {"*.flac", false, {"b.flac"}},
      {"?.mp3", true, {dir.path() + "/a.mp3"}},
      {"*e*", false, {"noext"}},
  };
  for (const auto& c : cases) {
    // out starts non-empty to show that results are appended and that the count returned covers
    // the whole vector.
    std::vector<std::string> out = {"kept"};
    EXPECT_EQ(list_folder_files(dir.path() + "/", c.pattern, out, c.full), c.names.size() + 1);
    std::vector<std::string> expected = {"kept"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(out, expected) << c.pattern;
  }
}

TEST(FinishedListTest, DeletingAFileAsksAndRemovesOnlyTheSong) {
  test::ScratchFolder dir;
  dir.put("a.mp3", 1);
  dir.put("b.mp3", 1);
  dir.put("b.lrc", 1);
  dir.put("c.mp3", 1);
  FinishedList table;
  table.refresh(dir.path());
  test::RecordingUi ui;

  ui.answer(false);
  // A "no" answer removes nothing and returns false; the question names the song by its base name.
  EXPECT_FALSE(delete_finished_file(table, file_at(table, 1), dir.path(), ui, {}));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/b.mp3"));
  EXPECT_EQ(ui.texts_of("ask"), std::vector<std::string>{g("确定从硬盘中删除歌曲 b 吗？")});

  ui.answer(true);
  EXPECT_TRUE(delete_finished_file(table, file_at(table, 1), dir.path(), ui, {}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/b.mp3"));
  // The lyric file stays, and the row leaves the table without another refresh.
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/b.lrc"));
  EXPECT_EQ(listed(table), (std::vector<std::string>{"a mp3 1", "c mp3 1"}));
  EXPECT_TRUE(ui.texts_of("message").empty());
}

// A song being written anew (a task holds its partial file, in this program or another) is
// not deleted; once no task holds it, the song goes with the partial file beside it. A partial
// file alone is never listed.
TEST(FinishedListTest, SongStillBeingWrittenIsNotDeletedItsLeftoversGoWithIt) {
  test::ScratchFolder dir;
  dir.put("s.mp3", 1);
  const std::string path = dir.file("s.mp3");
  // s.mp3.part is held open as a running task would hold it, 100 bytes long, for as long as
  // writing.file lives.
  PartialFile writing = take_partial_file(path, FileIdentity{100, "", ""}, kBlockSize);
  ASSERT_TRUE(writing.error.empty()) << writing.error;
  dir.put("only.mp3.part", 1);
  FinishedList table;
  table.refresh(dir.path());
  ASSERT_EQ(table.files().size(), 1u) << "partial files are not finished songs";
  test::RecordingUi ui;

  ui.answer(true);
  // While that file is held, even a "yes" answer fails and a message says why.
  EXPECT_FALSE(delete_finished_file(table, file_at(table, 0), dir.path(), ui, {}));
  EXPECT_EQ(ui.texts_of("message"), std::vector<std::string>{g("这首歌还在下载，暂时不能删除")});
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::file_size(path + ".part"), 100u) << "the task's file is untouched";
  EXPECT_EQ(table.files().size(), 1u);

  // Replacing the handle releases the hold, so the next delete also takes the .part and .part.ctl
  // files.
  writing.file = UniqueFd();  // the task has ended
  ui.answer(true);
  EXPECT_TRUE(delete_finished_file(table, file_at(table, 0), dir.path(), ui, {}));
  for (const char* gone : {"s.mp3", "s.mp3.part", "s.mp3.part.ctl"})
    EXPECT_FALSE(std::filesystem::exists(dir.file(gone))) << gone;
  EXPECT_TRUE(table.files().empty());
}

// Players and other tools write upper-case extensions: the song is found, its lyrics seen, and
// the delete removes the very file listed.
TEST(FinishedListTest, UpperCaseExtensionsAreSeenAndDeleted) {
  test::ScratchFolder dir;
  dir.put("Song.MP3", 1);
  dir.put("Song.LRC", 1);
  dir.put("Other.Flac", 1);
  FinishedList table;
  table.refresh(dir.path());
  // Extensions match regardless of case, so "Song.LRC" counts as lyrics; "Other" sorts first.
  EXPECT_EQ(listed(table), (std::vector<std::string>{"Other flac 1", "Song mp3 1 L"}));

  test::RecordingUi ui;
  ui.answer(true);
  EXPECT_TRUE(delete_finished_file(table, file_at(table, 1), dir.path(), ui, {}));
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "/Song.MP3"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Song.LRC"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/Other.Flac"));
  EXPECT_TRUE(ui.texts_of("message").empty());
}

TEST(FinishedListTest, FailedDeletionKeepsTheRow) {
  test::ScratchFolder dir;
  dir.put("a.mp3.bak", 1);  // listed as "a.mp3"; the rebuilt path a.mp3.mp3 does not exist
  FinishedList table;
  table.refresh(dir.path());
  test::RecordingUi ui;
  ui.answer(true);
  // The delete builds its path from the listed name and format, finds no such file, keeps the row
  // and reports the failure.
  EXPECT_FALSE(delete_finished_file(table, file_at(table, 0), dir.path(), ui, {}));
  EXPECT_EQ(table.files().size(), 1u);
  EXPECT_EQ(ui.texts_of("message"), std::vector<std::string>{g("删除歌曲失败")});
  EXPECT_TRUE(std::filesystem::exists(dir.path() + "/a.mp3.bak"));
}

}  // namespace
}  // namespace zarvex
