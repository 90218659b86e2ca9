#pragma once
// What a download job tells its owner while it runs: one report record, pushed to the report
// routine given when the task was created (engine.h says when each kind is sent and from which
// thread).

#include <cstdint>
#include <functional>

#include "engine/task_failure.h"

namespace zarvex {

enum class ReportKind {
  progress,  // a piece was written: total is the file's size, done the bytes written so far
  finished,  // the job ended running with every block handed out and every worker done
  failed,    // the job ended failed; total and done are 0
};

struct TaskReport {
  int task = 0;  // the task's number, 1, 2, 3, ... in creation order
  ReportKind kind = ReportKind::progress;
  std::int64_t total = 0;
  std::int64_t done = 0;
  TaskFailure failure;  // why, for a failed report
};

using ReportRoutine = std::function<void(const TaskReport&)>;

}  // namespace zarvex
