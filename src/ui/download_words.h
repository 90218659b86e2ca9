#pragma once
// The window's words for the download queue: the status words of its list, the size and
// percent texts, and a failure's reason. Texts GBK, as the list tables hold them.

#include <cstdint>
#include <string>

#include "engine/task_failure.h"
#include "queue/queue_entry.h"

namespace zarvex {

// "正在下载", "等待下载", "已暂停", "下载失败"; a finished entry has none (its row goes).
const std::string& status_word(EntryState state);
// Whole megabytes + "M" (5242880 gives "5M").
std::string megabytes_text(std::int64_t total);
// Whole percent + "%", 0% while the total is unknown (1048575 of 1048576 gives "99%").
std::string percent_text(std::int64_t done, std::int64_t total);
// The reason in the user's words, e.g. "磁盘空间不足，还需 5M".
std::string reason_text(const TaskFailure& failure);
// What a failed entry says: "下载失败：" or, when no task could be made,
// "哎呀呀，创建下载任务失败了：", then the reason.
std::string failure_text(const QueueEntry& entry);
// "哎呀呀，创建下载任务失败了：" + the reason: a song start the engine refused.
std::string create_failed_text(const TaskFailure& failure);

}  // namespace zarvex
