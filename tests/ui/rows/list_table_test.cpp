/*
 * Exercises ListTable, a table of string rows with a fixed column count, an optional image per row
 * and a selected row index. Rows are padded or cut to the column count, and access out of range is
 * refused rather than failing. The selection follows row removals. A change callback fires after
 * each change is made and can read the table. Concurrent adders and readers lose no rows.
 */
#include "ui/list_table.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace zarvex {
namespace {

TEST(ListTable, RowsArePaddedToTheColumnsAndOutOfRangeIsHarmless) {
  ListTable t({"a", "b", "c"});
  // add_row returns the new row's index, and a short row is padded with empty cells.
  EXPECT_EQ(t.add_row({"x"}), 0u);
  // Cells beyond the three columns are dropped. The second argument is the row's image index.
  EXPECT_EQ(t.add_row({"1", "2", "3", "4"}, 2), 1u);
  EXPECT_EQ(t.row(0).cells.size(), 3u);
  EXPECT_EQ(t.row(1).cells.size(), 3u);
  EXPECT_EQ(t.cell(1, 2), "3");
  EXPECT_EQ(t.image(1), 2);
  // Reads out of range give an empty string, or -1 for an image. Writes and removals out of range
  // return false.
  EXPECT_EQ(t.cell(5, 0), "");
  EXPECT_EQ(t.cell(0, 9), "");
  EXPECT_FALSE(t.set_cell(5, 0, "z"));
  EXPECT_FALSE(t.set_cell(0, 3, "z"));
  EXPECT_FALSE(t.remove_row(2));
  EXPECT_EQ(t.image(7), -1);
}

TEST(ListTable, SelectionFollowsRemovals) {
  ListTable t({"a"});
  for (int i = 0; i < 4; ++i)
    t.add_row({std::to_string(i)});
  t.set_selected(2);
  // Removing a row above the selection shifts it up, so it still points at the row holding "2".
  t.remove_row(0);
  EXPECT_EQ(t.selected(), 1);
  EXPECT_EQ(t.cell(1, 0), "2");
  // Removing the selected row itself clears the selection, and an index past the end is not taken.
  t.remove_row(1);
  EXPECT_EQ(t.selected(), -1);
  t.set_selected(10);
  EXPECT_EQ(t.selected(), -1);
}

TEST(ListTable, ChangeCallbackRunsOutsideTheLock) {
  ListTable t({"a"});
  int seen_rows = -1;
  int calls = 0;
  // Reading the table from the callback would deadlock if the lock were still held.
  t.set_on_change([&] {
    ++calls;
    seen_rows = static_cast<int>(t.row_count());
  });
  t.add_row({"x"});
  EXPECT_EQ(seen_rows, 1);
  // edit hands the whole row vector to the lambda, and the callback fires once afterwards.
  t.edit([](std::vector<ListRow>& rows) { rows.push_back({{"y"}, -1, {}}); });
  EXPECT_EQ(seen_rows, 2);
  t.set_cell(0, 0, "x");  // unchanged text: no notice
  EXPECT_EQ(calls, 2);
}

TEST(ListTable, ConcurrentWritersAndReadersKeepEveryRow) {
  ListTable t({"a", "b"});
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    while (!stop) {
      // Each snapshot must show only whole rows with both cells, even while writers add rows.
      auto rows = t.rows();
      for (const auto& r : rows)
        ASSERT_EQ(r.cells.size(), 2u);
    }
  });
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&t, w] {
      for (int i = 0; i < 500; ++i)
        t.add_row({std::to_string(w), std::to_string(i)});
    });
  for (auto& th : writers)
    th.join();
  stop = true;
  reader.join();
  // 4 writers times 500 rows is 2000, so no concurrent add was lost.
  EXPECT_EQ(t.row_count(), 2000u);
}

}  // namespace
}  // namespace zarvex
