/*
 * Turns a queue entry into one tab-separated UTF-8 line. entry_line puts together the number, the
 * name (through terminal_field, so it cannot break the columns), the word from status_word, the
 * size in whole mebibytes and the percent done. For a failed entry it adds a last cell built from
 * reason_text's reading of the TaskFailure.
 */
#include "queue_lines.h"

#include <cmath>

#include "terminal_text.h"

namespace zarvex::cli {

const char* status_word(EntryState state) {
  switch (state) {
    case EntryState::running:
      return "正在下载";
    case EntryState::waiting:
      return "等待下载";
    case EntryState::paused:
      return "已暂停";
    case EntryState::failed:
      return "下载失败";
    case EntryState::finished:
      break;
  }
  return "";
}

std::string reason_text(const TaskFailure& failure) {
  switch (failure.cause) {
    case FailureCause::no_space:
      // Rounds up to whole units of 1048576 bytes: 1 byte needed gives "1M", 1048577 bytes give
      // (1048577 + 1048575) / 1048576 = "2M".
      return "磁盘空间不足，还需 " + std::to_string((failure.bytes_needed + 1048575) / 1048576) +
             "M";
    case FailureCause::folder_unwritable:
      return "下载目录无法写入，请检查它的权限或换一个目录";
    case FailureCause::part_busy:
      return "这首歌的临时文件正被另一个程序使用";
    case FailureCause::refused:
      return "媒体服务器拒绝了下载（HTTP " + std::to_string(failure.http_status) + "）";
    case FailureCause::connection:
      return "连接失败：" + failure.detail;
    case FailureCause::file_changed:
      return "服务器上的文件已经变了，请重新下载";
    case FailureCause::no_address:
      return failure.detail.empty() ? "获取不到下载地址" : "获取不到下载地址：" + failure.detail;
    case FailureCause::other:
    case FailureCause::none:
      break;
  }
  // Unknown causes and FailureCause::none show the detail text, or "未知错误" when the detail is
  // empty.
  return failure.detail.empty() ? "未知错误" : failure.detail;
}

std::string entry_line(std::size_t number, const QueueEntry& entry) {
  // Size and progress show once the download has run (or a record says how far it got).
  const bool figures = entry.state == EntryState::running || entry.total > 0;
  long long percent = 0;
  // The zero guard avoids a division by zero. floor keeps an unfinished download below 100: 999 of
  // 1000 bytes shows "99%".
  if (entry.total != 0) {
    percent = static_cast<long long>(std::floor(static_cast<double>(entry.bytes_done) * 100.0 /
                                                static_cast<double>(entry.total)));
  }
  // The size is truncated, so a file under 1048576 bytes shows "0M". Empty cells still get their
  // tab, so the failure cell stays in the same column.
  std::string line = std::to_string(number) + "\t" + terminal_field(entry.name) + "\t" +
                     status_word(entry.state) + "\t" +
                     (figures ? std::to_string(entry.total / 1048576) + "M" : "") + "\t" +
                     (figures ? std::to_string(percent) + "%" : "");
  if (entry.state == EntryState::failed) {
    line += "\t";
    line += entry.failed_at_creation ? "哎呀呀，创建下载任务失败了：" : "下载失败：";
    line += reason_text(entry.failure);
  }
  return line;
}

}  // namespace zarvex::cli
