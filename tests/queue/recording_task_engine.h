#pragma once
// A TaskEngine that numbers tasks like the engine, creates each target file (as the engine
// does at admission) and records every operation, so scheduling can be checked step by step.
// Progress is driven by calling the recorded report routines. Its size requests make no
// request: they count and answer with a 1000-byte file.

#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "queue/task_engine.h"

namespace zarvex::test {

class RecordingTaskEngine : public TaskEngine {
 public:
  struct Created {
    std::string url, path;
    SizeProbe size;
    int threads;
    bool start_now;
    ReportRoutine report;
    std::string note;
  };

  SizeProbe probe_size(const std::string&) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      ++probes_;
      hook = on_probe_;
    }
    if (hook) hook();
    return SizeProbe{true, true, 200, 1000, "", "", "", ""};
  }
  TaskCreation create_task(const std::string& url, const SizeProbe& size, const std::string& path,
                           int thread_count, ReportRoutine report, bool start_now,
                           const std::string& note) override {
    std::lock_guard lock(mutex_);
    if (refuse_next_) {
      refuse_next_ = false;
      return {-1, path, "not enough free space", {FailureCause::no_space, 5000000, 0, 0, {}}};
    }
    std::ofstream(native_path(path), std::ios::binary | std::ios::trunc);
    created_.push_back({url, path, size, thread_count, start_now, std::move(report), note});
    int task = static_cast<int>(created_.size());
    log_.push_back((start_now ? "create+" : "create-") + std::to_string(task));
    return {task, path, {}, {}};
  }
  void pause_task(int task) override { add("pause" + std::to_string(task)); }
  void resume_task(int task) override { add("resume" + std::to_string(task)); }
  bool end_task(int task) override {
    add("end" + std::to_string(task));
    return true;
  }
  void end_all() override { add("end"); }

  void refuse_next() {
    std::lock_guard lock(mutex_);
    refuse_next_ = true;
  }
  // Calls task's report routine as the engine's threads would.
  void report(int task, ReportKind kind, std::int64_t total, std::int64_t done,
              TaskFailure failure = {}) {
    ReportRoutine routine;
    {
      std::lock_guard lock(mutex_);
      routine = created_.at(static_cast<std::size_t>(task) - 1).report;
    }
    routine(TaskReport{task, kind, total, done, std::move(failure)});
  }
  // Called on the requesting thread by every size request, as a network request would block.
  void on_probe(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    on_probe_ = std::move(hook);
  }
  // Size requests made so far.
  int probes() const {
    std::lock_guard lock(mutex_);
    return probes_;
  }
  std::vector<Created> created() const {
    std::lock_guard lock(mutex_);
    return created_;
  }
  // "create+N" / "create-N" (running / paused), "pauseN", "resumeN", "endN", in order; take()
  // empties.
  std::vector<std::string> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(log_, {});
  }

 private:
  void add(std::string entry) {
    std::lock_guard lock(mutex_);
    log_.push_back(std::move(entry));
  }
  mutable std::mutex mutex_;
  std::vector<Created> created_;
  std::vector<std::string> log_;
  bool refuse_next_ = false;
  int probes_ = 0;
  std::function<void()> on_probe_;
};

// True when a thread other than the caller can take `mutex` now, i.e. nobody holds it; what
// a request that blocks would see of the admission lock.
inline bool free_for_others(std::mutex& mutex) {
  bool free = false;
  std::thread([&] {
    if (mutex.try_lock()) {
      free = true;
      mutex.unlock();
    }
  }).join();
  return free;
}

}  // namespace zarvex::test
