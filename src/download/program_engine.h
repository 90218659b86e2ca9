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
  explicit ProgramEngine(const HttpOptions& http)
      : engine_(std::make_unique<DownloadEngine>(http)) {}

  SizeProbe probe_size(const std::string& url) override { return engine_->probe_size(url); }
  int create_task(const std::string& url, const SizeProbe& size, const std::string& path,
                  int thread_count, ReportRoutine report, bool start_now) override {
    std::string target = path;  // the engine completes a folder path in place; ours are files
    return engine_->create_task(url, size, target, thread_count, std::move(report), start_now);
  }
  void pause_task(int task) override { engine_->pause_task(task); }
  void resume_task(int task) override { engine_->resume_task(task); }

 private:
  std::unique_ptr<DownloadEngine> engine_;
};

}  // namespace zarvex
