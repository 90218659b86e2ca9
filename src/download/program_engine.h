#pragma once
// The program's download engine behind the TaskEngine operations the download list uses.

#include <memory>

#include "download/task_engine.h"
#include "engine/engine.h"
#include "net/http_options.h"

namespace zarvex {

class ProgramEngine : public TaskEngine {
 public:
  // `http`: the endpoints' transport options, so media requests trust what the service
  // requests trust.
  // `full_line`: every task's connections work to the end of its file (TaskRequest::full_line).
  explicit ProgramEngine(const HttpOptions& http, bool full_line = false)
      : engine_(std::make_unique<DownloadEngine>(http)), full_line_(full_line) {}

  SizeProbe probe_size(const std::string& url) override { return engine_->probe_size(url); }
  int create_task(const std::string& url, const SizeProbe& size, const std::string& path,
                  int thread_count, ReportRoutine report, bool start_now) override {
    // The engine completes a folder path; ours are files.
    return engine_
        ->make_task(
            {url, size, path, false, thread_count, std::move(report), start_now, full_line_})
        .task;
  }
  void pause_task(int task) override { engine_->pause_task(task); }
  void resume_task(int task) override { engine_->resume_task(task); }

 private:
  std::unique_ptr<DownloadEngine> engine_;
  const bool full_line_;
};

}  // namespace zarvex
