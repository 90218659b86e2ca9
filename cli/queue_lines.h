#pragma once
// The terminal's words for the download queue: one line per entry (编号, 文件名, 状态, 大小,
// 下载进度, and for a failed entry why), in UTF-8, as the window's list shows the same facts.

#include <cstddef>
#include <string>

#include "engine/task_failure.h"
#include "queue/queue_entry.h"

namespace zarvex::cli {

// "正在下载", "等待下载", "已暂停", "下载失败"; "" for a finished entry.
const char* status_word(EntryState state);
// Why, in the user's words: "磁盘空间不足，还需 5M", "媒体服务器拒绝了下载（HTTP 403）", …
std::string reason_text(const TaskFailure& failure);
// The entry's line, its cells separated by tabs; `number` counts from 1.
std::string entry_line(std::size_t number, const QueueEntry& entry);

}  // namespace zarvex::cli
