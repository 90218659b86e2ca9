// The window's rows built from the queue's entries and the finished files: status words, the
// size and percent texts, a failed row's reason, the selection following its entry, and the
// finished list's size texts.

#include "ui/download_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "ui/download_words.h"

namespace zarvex {
namespace {

// Converts a UTF-8 literal to GBK, the encoding the row cells and tooltips are compared in.
std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// Builds an entry whose task equals its id and whose name is "song" plus the id; bytes done and
// total default to zero.
QueueEntry entry(int id, EntryState state, std::int64_t done = 0, std::int64_t total = 0) {
  QueueEntry e;
  e.id = id;
  e.task = id;
  e.name = "song" + std::to_string(id);
  e.state = state;
  e.bytes_done = done;
  e.total = total;
  return e;
}

TEST(DownloadRowsTest, CellsFollowTheEntries) {
  DownloadRows rows;
  QueueEntry failed = entry(4, EntryState::failed, 0, 5000000);
  // The shortfall is 123*1048576-5 bytes, just under 123 MiB, yet the tooltip says 123M, so the
  // space still needed is rounded up to whole megabytes.
  failed.failure = {FailureCause::no_space, 123 * 1048576 - 5, 0, 0, {}};
  rows.show({entry(1, EntryState::running), entry(2, EntryState::waiting),
             entry(3, EntryState::paused, 1048576, 3 * 1048576), failed,
             entry(7, EntryState::running, 2621440, 5242880)});
  // The first cell is the 1-based row number, not the id (entry 7 is row "5"), and the last cell
  // is the id. A waiting row has empty size and percent cells. A running row with total 0 still
  // shows "0M" and "0%". Paused 1M of 3M gives 33%, so the percent is truncated. The failed row's
  // 5000000 bytes show as "4M", so sizes round down.
  const std::vector<std::vector<std::string>> expected = {
      {"1", "song1", g("正在下载"), "0M", "0%", "1"},
      {"2", "song2", g("等待下载"), "", "", "2"},
      {"3", "song3", g("已暂停"), "3M", "33%", "3"},
      {"4", "song4", g("下载失败"), "4M", "0%", "4"},
      {"5", "song7", g("正在下载"), "5M", "50%", "7"},
  };
  std::vector<std::vector<std::string>> cells;
  for (const ListRow& row : rows.table().rows())
    cells.push_back(row.cells);
  EXPECT_EQ(cells, expected);
  // Only a failed row carries a tooltip, and it holds the same reason text that failure_text
  // gives.
  EXPECT_EQ(rows.table().row(3).tooltip, g("下载失败：磁盘空间不足，还需 123M"));
  EXPECT_TRUE(rows.table().row(0).tooltip.empty());
  // id_of maps a row index to its entry id: row 4 is entry 7. A row past the end gives 0.
  EXPECT_EQ(rows.id_of(4), 7);
  EXPECT_EQ(rows.id_of(9), 0);

  // The selection stays with its entry when rows before it go, and goes with it.
  rows.table().set_selected(4);
  // Entry 7 moves from row 4 to row 1 and the selection moves with it. Once the entry is gone, the
  // selection clears to -1.
  rows.show({entry(3, EntryState::paused), entry(7, EntryState::running)});
  EXPECT_EQ(rows.table().selected(), 1);
  rows.show({entry(3, EntryState::paused)});
  EXPECT_EQ(rows.table().selected(), -1);
}

TEST(DownloadRowsTest, SizeAndPercentTexts) {
  struct Case {
    std::int64_t total, done;
    std::string size, percent;
  };
  // 1048575 bytes floors to 0M, and 1048575 of 1048576 truncates to 99%. A zero total yields "0%"
  // instead of dividing by zero. 3000000000 bytes, past 32 bits, gives 3000000000/1048576 =
  // 2861.02, shown as 2861M.
  const std::vector<Case> cases = {
      {5000000, 0, "4M", "0%"},    {5242880, 2621440, "5M", "50%"},
      {1048575, 1000, "0M", "0%"}, {1048576, 1048575, "1M", "99%"},
      {0, 0, "0M", "0%"},          {3000000000LL, 2999999999LL, "2861M", "99%"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(megabytes_text(c.total), c.size) << c.total;
    EXPECT_EQ(percent_text(c.done, c.total), c.percent) << c.done << "/" << c.total;
  }
}

// Every cause has words of its own, after the lead-in the spec's texts give.
TEST(DownloadRowsTest, ReasonsInTheUsersWords) {
  struct Case {
    TaskFailure failure;
    bool at_creation;
    const char* text;
  };
  // TaskFailure holds the cause, then the bytes still needed, then a field not used here, then the
  // HTTP status, then a detail text. at_creation picks between the two lead-ins. no_space's
  // 5000000 bytes round up to 5M. Only the connection cause shows its detail text.
  const std::vector<Case> cases = {
      {{FailureCause::no_space, 5000000, 0, 0, {}},
       true,
       "哎呀呀，创建下载任务失败了：磁盘空间不足，还需 5M"},
      {{FailureCause::folder_unwritable, 0, 0, 0, "cannot create"},
       true,
       "哎呀呀，创建下载任务失败了：下载目录无法写入，请检查它的权限或换一个目录"},
      {{FailureCause::part_busy, 0, 0, 0, {}},
       false,
       "下载失败：这首歌的临时文件正被另一个程序使用"},
      {{FailureCause::refused, 0, 0, 403, {}}, false, "下载失败：媒体服务器拒绝了下载（HTTP 403）"},
      {{FailureCause::connection, 0, 0, 0, "Couldn't connect to server"},
       false,
       "下载失败：连接失败：Couldn't connect to server"},
      {{FailureCause::file_changed, 0, 0, 0, {}},
       false,
       "下载失败：服务器上的文件已经变了，请重新下载"},
  };
  for (const Case& c : cases) {
    QueueEntry e = entry(1, EntryState::failed);
    e.failure = c.failure;
    e.failed_at_creation = c.at_creation;
    // failure_text returns GBK, so it is turned back into UTF-8 to match the literals.
    EXPECT_EQ(utf8_from_gbk(failure_text(e)), c.text);
  }
}

TEST(FinishedRowsTest, RowsAndSizeTexts) {
  struct Case {
    std::int64_t bytes;
    std::string text;
  };
  // Sizes have at most two decimals, with trailing zeros dropped (1.5M, 3M), and they are rounded
  // rather than truncated. 10240 bytes is 0.00977 MiB and shows 0.01M. 1025 bytes is 0.00098 MiB
  // and shows 0M.
  const std::vector<Case> cases = {
      {5000000, "4.77M"}, {1048576, "1M"},  {0, "0M"},         {1, "0M"},
      {1025, "0M"},       {10240, "0.01M"}, {1572864, "1.5M"}, {3145728 + 1, "3M"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(size_text_mb(c.bytes), c.text) << c.bytes;

  FinishedRows rows;
  // This stale row must vanish, because show replaces every row.
  rows.table().add_row({"stale"});
  // Each finished file gives its title, file name, bytes, extension and lyrics flag. The row shows
  // the title rather than the file name, and the flag becomes words.
  rows.show(
      {{"Song", "Song.MP3", 5000000, "mp3", true}, {g("歌"), g("歌.flac"), 2048, "flac", false}});
  const std::vector<std::vector<std::string>> expected = {
      {"1", "Song", "4.77M", "mp3", g("有歌词")},
      {"2", g("歌"), "0M", "flac", g("无歌词")},
  };
  std::vector<std::vector<std::string>> cells;
  for (const ListRow& row : rows.table().rows())
    cells.push_back(row.cells);
  EXPECT_EQ(cells, expected);
  // file_of maps a row back to its finished file. Row 2 is past the two rows and gives nothing.
  EXPECT_EQ(rows.file_of(0)->file_name, "Song.MP3");
  EXPECT_FALSE(rows.file_of(2));
}

TEST(FinishedRowsTest, RenumberWritesOneToN) {
  ListTable table({"a", "b"});
  for (const char* n : {"7", "", "x"})
    table.add_row({n, "name"});
  // The first column is overwritten with 1..N whatever it held: a number, an empty cell or text.
  renumber_rows(table);
  std::vector<std::string> numbers;
  for (const auto& r : table.rows())
    numbers.push_back(r.cells[0]);
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "2", "3"}));
}

}  // namespace
}  // namespace zarvex
