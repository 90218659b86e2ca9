#pragma once
// What the engine has reported for each task, indexed by task number (from 1). The engine's
// threads write reports while the scheduler reads them, so every access takes the list's lock;
// readers get copies.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "engine/task_report.h"

namespace zarvex {

struct TaskProgress {
  std::int64_t total_size = 0;  // 0 until the first report
  std::int64_t bytes_done = 0;
  // The job ended with its file complete under its final name.
  bool finished = false;
  // The job ended without its file complete (an error report, or an end short of the size).
  bool failed = false;
  TaskFailure failure;  // why, when failed
};

class TaskProgressList {
 public:
  // The engine's report routine target: stores total and done of the report's task; a failed
  // report, or a finished one short of the total, marks the task failed. A report may come
  // before the task's creation has returned its number; its record is made then.
  void on_task_progress(const TaskReport& report);

  std::optional<TaskProgress> get(int task) const;
  std::size_t size() const;
  bool empty() const { return size() == 0; }

 private:
  TaskProgress* slot(int task);  // grows the list to `task`; null when out of reach

  mutable std::mutex mutex_;
  std::deque<TaskProgress> records_;  // records_[k - 1] belongs to task k
};

}  // namespace zarvex
