#pragma once
// The engine operations the download queue uses: the engine's own size request, create a task
// from a size record, pause, resume or end it, and end every task when the program ends. The
// program's engine stands behind it (program_engine.h); scheduling tests use a recording one.

#include <string>

#include "engine/engine.h"
#include "engine/task_report.h"
#include "net/size_probe.h"

namespace zarvex {

class TaskEngine {
 public:
  virtual ~TaskEngine() = default;
  // The engine's own size request for `url`; a network request, so never made under a lock
  // that other threads wait for.
  virtual SizeProbe probe_size(const std::string& url) = 0;
  // The new task's number (1, 2, …) in `task`, or -1 with the reason in `failure` when no job
  // could be made. `size` is what a size request of `url` answered; no request is made. `path`
  // is GBK. `note` (one line) is kept in the record of the task's partial file.
  virtual TaskCreation create_task(const std::string& url, const SizeProbe& size,
                                   const std::string& path, int thread_count, ReportRoutine report,
                                   bool start_now, const std::string& note) = 0;
  virtual void pause_task(int task) = 0;
  virtual void resume_task(int task) = 0;
  // Stops the task and waits (a bounded time) until its job has ended, so its partial file is
  // no longer held; false when the job did not end in time.
  virtual bool end_task(int task) = 0;
  // Stops every task and waits (a bounded time) until their files are closed and their
  // records saved, so the partial files can be continued by a later run.
  virtual void end_all() = 0;
};

}  // namespace zarvex
