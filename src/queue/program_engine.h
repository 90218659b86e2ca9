#pragma once
// The program's download engine behind the TaskEngine operations the download queue uses.

#include <chrono>
#include <memory>

#include "engine/engine.h"
#include "net/http_options.h"
#include "queue/task_engine.h"

namespace zarvex {

class ProgramEngine : public TaskEngine {
 public:
  // `http`: the endpoints' transport options, so media requests trust what the service
  // requests trust.
  // `full_line`: every task's connections work to the end of its file (TaskRequest::full_line).
  explicit ProgramEngine(const HttpOptions& http, bool full_line = false)
      : engine_(std::make_unique<DownloadEngine>(http)), full_line_(full_line) {}

  SizeProbe probe_size(const std::string& url) override { return engine_->probe_size(url); }
  TaskCreation create_task(const std::string& url, const SizeProbe& size, const std::string& path,
                           int thread_count, ReportRoutine report, bool start_now,
                           const std::string& note) override {
    // Our paths always name the file.
    return engine_->make_task(
        {url, size, path, true, thread_count, std::move(report), start_now, full_line_}, {note});
  }
  void pause_task(int task) override { engine_->pause_task(task); }
  void resume_task(int task) override { engine_->resume_task(task); }
  bool end_task(int task) override {
    engine_->stop_task(task);
    // A stop ends the job after the piece each connection is writing.
    return engine_->wait_task(task, std::chrono::seconds(10));
  }
  void end_all() override {
    engine_->stop_all();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int task = 1; task <= engine_->task_counter(); ++task) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !engine_->wait_task(task, left)) break;
    }
  }

 private:
  std::unique_ptr<DownloadEngine> engine_;
  const bool full_line_;
};

}  // namespace zarvex
