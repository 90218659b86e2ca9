/*
 * Produces the GBK words and figures of the download list: status words, size and percent texts,
 * and failure reasons built from a TaskFailure's cause, detail, needed bytes and HTTP status.
 */
#include "ui/download_words.h"

#include <cmath>

#include "platform/codepage.h"

namespace zarvex {
namespace {

std::string gbk(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// Whole megabytes, rounded up: "还需 1M" for a few bytes.
std::string megabytes_up(std::int64_t bytes) {
  // Adding 1048575 rounds up: 1 byte gives "1M", 1048577 bytes give "2M".
  return std::to_string((bytes + 1048575) / 1048576) + "M";
}

}  // namespace

const std::string& status_word(EntryState state) {
  static const std::string running = gbk("正在下载");
  static const std::string waiting = gbk("等待下载");
  static const std::string paused = gbk("已暂停");
  static const std::string failed = gbk("下载失败");
  // A finished entry gets this empty word; every word is a function-local static, so the returned
  // reference stays valid.
  static const std::string none;
  switch (state) {
    case EntryState::running:
      return running;
    case EntryState::waiting:
      return waiting;
    case EntryState::paused:
      return paused;
    case EntryState::failed:
      return failed;
    case EntryState::finished:
      break;
  }
  return none;
}

std::string megabytes_text(std::int64_t total) {
  // Unlike megabytes_up this truncates: 1572864 bytes give "1M".
  return std::to_string(total / 1048576) + "M";
}

std::string percent_text(std::int64_t done, std::int64_t total) {
  long long percent = 0;
  if (total != 0) {
    // Floor, so 2047 of 2048 bytes give "99%" and only a complete download shows "100%"; a zero
    // total gives "0%".
    percent = static_cast<long long>(
        std::floor(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
  }
  return std::to_string(percent) + "%";
}

std::string reason_text(const TaskFailure& failure) {
  const std::string detail = gbk_from_utf8(failure.detail);
  switch (failure.cause) {
    case FailureCause::no_space:
      return gbk("磁盘空间不足，还需 ") + megabytes_up(failure.bytes_needed);
    case FailureCause::folder_unwritable:
      return gbk("下载目录无法写入，请检查它的权限或换一个目录");
    case FailureCause::part_busy:
      return gbk("这首歌的临时文件正被另一个程序使用");
    case FailureCause::refused:
      return gbk("媒体服务器拒绝了下载（HTTP ") + std::to_string(failure.http_status) + gbk("）");
    case FailureCause::connection:
      return gbk("连接失败：") + detail;
    case FailureCause::file_changed:
      return gbk("服务器上的文件已经变了，请重新下载");
    case FailureCause::no_address:
      // The colon and the detail are added only when the detail is not empty.
      return detail.empty() ? gbk("获取不到下载地址") : gbk("获取不到下载地址：") + detail;
    case FailureCause::other:
    case FailureCause::none:
      break;
  }
  // The causes other and none show the detail, or the unknown-error word when it is empty.
  return detail.empty() ? gbk("未知错误") : detail;
}

std::string failure_text(const QueueEntry& entry) {
  // An entry that failed when its task was created gets the creation-failure wording instead of
  // the download-failure prefix.
  if (entry.failed_at_creation) return create_failed_text(entry.failure);
  return gbk("下载失败：") + reason_text(entry.failure);
}

std::string create_failed_text(const TaskFailure& failure) {
  return gbk("哎呀呀，创建下载任务失败了：") + reason_text(failure);
}

}  // namespace zarvex
