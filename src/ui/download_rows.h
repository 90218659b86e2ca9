#pragma once
// The window's two download lists built from the core's typed records: the download list
// (编号, 文件名, 状态, 大小, 下载进度, and the hidden 下载ID with the queue entry's id; a failed
// row's tooltip says why) and the finished list (编号, 歌曲名, 文件大小, 文件格式, 是否有歌词).
// Rows are rebuilt whole from a snapshot; the selection follows its entry or file.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/finished_list.h"
#include "queue/queue_entry.h"
#include "ui/list_table.h"

namespace zarvex {

enum DownloadColumn : std::size_t {
  download_number = 0,    // "编号": 1..n
  download_name = 1,      // "文件名": base name without extension
  download_status = 2,    // "状态": a status word
  download_size = 3,      // "大小": whole megabytes + "M"
  download_progress = 4,  // "下载进度": whole percent + "%"
  download_task = 5,      // "下载ID" (hidden): the queue entry's id
};

enum FinishedColumn : std::size_t {
  finished_number = 0,  // "编号"
  finished_name = 1,    // "歌曲名": file name without extension
  finished_size = 2,    // "文件大小", e.g. "4.77M"
  finished_format = 3,  // "文件格式": "mp3", "ape" or "flac"
  finished_lyrics = 4,  // "是否有歌词": "有歌词" or "无歌词"
};

// The file's size in kilobytes rounded up, ÷ 1024, rounded to two places, shortest form, then
// "M" (5000000 bytes, 4883 KB, give "4.77M").
std::string size_text_mb(std::int64_t bytes);

// Writes 1, 2, … n into column 0 of the table's rows.
void renumber_rows(ListTable& table);

class DownloadRows {
 public:
  DownloadRows();
  ListTable& table() { return table_; }
  // Any thread.
  void show(const std::vector<QueueEntry>& entries);
  // The entry id of `row`; 0 when there is no such row.
  int id_of(std::size_t row) const;

 private:
  ListTable table_;
};

class FinishedRows {
 public:
  FinishedRows();
  ListTable& table() { return table_; }
  // Any thread.
  void show(std::vector<FinishedFile> files);
  // The file of `row`, as last shown.
  std::optional<FinishedFile> file_of(std::size_t row) const;

 private:
  mutable std::mutex mutex_;
  std::vector<FinishedFile> files_;  // guarded; the files behind the rows
  ListTable table_;
};

}  // namespace zarvex
