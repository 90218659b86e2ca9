/*
 * Turns queue entries and finished files into whole replacement rows of two ListTables, padding
 * each row to the table's columns and restoring the selection through the hidden id column.
 * FinishedRows also keeps the shown files under a mutex, so a row index maps back to its file.
 */
#include "ui/download_rows.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/codepage.h"
#include "ui/download_words.h"

namespace zarvex {
namespace {

std::string gbk(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// The rows replaced whole in one change, so a view never shows them half done; `selected`
// is selected then (-1: none).
void put_rows(ListTable& table, std::vector<ListRow> rows, int selected) {
  // Each row is resized to exactly the table's column count, so short rows are padded with empty
  // cells.
  const std::size_t columns = table.column_count();
  table.edit([&](std::vector<ListRow>& current) {
    for (auto& r : rows)
      r.cells.resize(columns);
    current = std::move(rows);
  });
  table.set_selected(selected);
}

}  // namespace

std::string size_text_mb(std::int64_t bytes) {
  // A partial kilobyte counts as a whole one: 1025 bytes give 2 KB.
  const std::int64_t kb = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
  double mb = std::round(static_cast<double>(kb) / 1024.0 * 100.0) / 100.0;
  if (mb == 0) mb = 0;  // no "-0"
  char text[64];
  // %.13g drops trailing zeros, so 4.70 prints as "4.7" and 2.00 as "2".
  std::snprintf(text, sizeof text, "%.13g", mb);
  return std::string(text) + "M";
}

void renumber_rows(ListTable& table) {
  table.edit([](std::vector<ListRow>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // A row with no cells gets no number.
      if (!rows[i].cells.empty()) rows[i].cells[0] = std::to_string(i + 1);
    }
  });
}

DownloadRows::DownloadRows()
    : table_(
          {gbk("编号"), gbk("文件名"), gbk("状态"), gbk("大小"), gbk("下载进度"), gbk("下载ID")}) {}

void DownloadRows::show(const std::vector<QueueEntry>& entries) {
  std::vector<ListRow> rows;
  for (const QueueEntry& e : entries) {
    // Finished entries get no row; numbers come from rows.size(), so they stay consecutive past
    // the skipped entries.
    if (e.state == EntryState::finished) continue;
    // Size and progress show once the download has run (or a record says how far it got).
    const bool figures = e.state == EntryState::running || e.total > 0;
    ListRow row;
    row.cells = {std::to_string(rows.size() + 1),
                 e.name,
                 status_word(e.state),
                 figures ? megabytes_text(e.total) : std::string(),
                 figures ? percent_text(e.bytes_done, e.total) : std::string(),
                 std::to_string(e.id)};
    if (e.state == EntryState::failed) row.tooltip = failure_text(e);
    rows.push_back(std::move(row));
  }
  // The selection stays with its entry.
  const int selected = table_.selected();
  // The selection is remembered by its entry id text, since row positions shift as entries finish.
  const std::string keep = selected >= 0
                               ? table_.cell(static_cast<std::size_t>(selected), download_task)
                               : std::string();
  int again = -1;
  for (std::size_t i = 0; i < rows.size() && selected >= 0; ++i) {
    // If the entry is gone, again stays -1 and the rebuilt list has no selection.
    if (rows[i].cells[download_task] == keep) again = static_cast<int>(i);
  }
  put_rows(table_, std::move(rows), again);
}

int DownloadRows::id_of(std::size_t row) const {
  return std::atoi(table_.cell(row, download_task).c_str());
}

FinishedRows::FinishedRows()
    : table_({gbk("编号"), gbk("歌曲名"), gbk("文件大小"), gbk("文件格式"), gbk("是否有歌词")}) {}

void FinishedRows::show(std::vector<FinishedFile> files) {
  static const std::string has_lyrics = gbk("有歌词");
  static const std::string no_lyrics = gbk("无歌词");
  std::vector<ListRow> rows;
  for (const FinishedFile& f : files) {
    ListRow row;
    row.cells = {std::to_string(rows.size() + 1), f.name, size_text_mb(f.size), f.format,
                 f.lyrics ? has_lyrics : no_lyrics};
    rows.push_back(std::move(row));
  }
  {
    std::lock_guard lock(mutex_);
    // files_ is replaced before the rows, each file at the index of its row, so file_of maps a row
    // to the file it shows.
    files_ = std::move(files);
  }
  // A rebuilt list has no selection (its rows may stand for other files now).
  put_rows(table_, std::move(rows), -1);
}

std::optional<FinishedFile> FinishedRows::file_of(std::size_t row) const {
  std::lock_guard lock(mutex_);
  if (row >= files_.size()) return std::nullopt;
  // A copy is returned, so the caller keeps it after a later show replaces files_.
  return files_[row];
}

}  // namespace zarvex
