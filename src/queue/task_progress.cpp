/*
 * Keeps the engine's per-task reports in a deque indexed by task number. Engine threads write
 * through on_task_progress and get hands out copies. slot grows the list on demand, so a report
 * may come before its task number is known.
 */
#include "queue/task_progress.h"

namespace zarvex {
namespace {
// Task numbers count up from 1 one by one; a number far beyond the list is no task of ours.
constexpr std::size_t kMaxGrowth = 4096;
}  // namespace

TaskProgress* TaskProgressList::slot(int task) {
  if (task < 1) return nullptr;
  const auto index = static_cast<std::size_t>(task) - 1;
  // A number 4096 or more past the end is ignored. With 10 records, task 4107 is dropped, while
  // task 4106 grows the list to 4106 records.
  if (index >= records_.size() + kMaxGrowth) return nullptr;
  if (index >= records_.size()) records_.resize(index + 1);
  return &records_[index];
}

void TaskProgressList::on_task_progress(const TaskReport& report) {
  std::lock_guard lock(mutex_);
  TaskProgress* record = slot(report.task);
  if (record == nullptr) return;
  record->total_size = report.total;
  record->bytes_done = report.done;
  if (report.kind == ReportKind::failed) {
    record->failed = true;
    record->failure = report.failure;
  } else if (report.kind == ReportKind::finished) {
    // A finished report counts only when done equals total; 900 of 1000 marks the task failed
    // instead.
    record->finished = report.done == report.total;
    record->failed = !record->finished;
    if (record->failed) {
      record->failure = {FailureCause::connection, 0, 0, 0,
                         "the download ended short of the file's size"};
    }
  }
}

std::optional<TaskProgress> TaskProgressList::get(int task) const {
  std::lock_guard lock(mutex_);
  if (task < 1 || static_cast<std::size_t>(task) > records_.size()) return std::nullopt;
  return records_[static_cast<std::size_t>(task) - 1];
}

std::size_t TaskProgressList::size() const {
  std::lock_guard lock(mutex_);
  return records_.size();
}

}  // namespace zarvex
