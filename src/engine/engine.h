#pragma once
// The download engine: one job per task fetches one file over HTTP with several connections.
// The bytes go to the partial file "<path>.part" (partial_file.h), laid out at its full size
// when the task first runs (a waiting task puts nothing on disk), cut into 1 MiB blocks, and the
// missing blocks are fetched in order by short-lived block workers (at most `thread_count` at
// once), each with its own ranged GET, under one manager thread per job (download_job.cpp). A
// block is recorded as done in "<path>.part.ctl" once its bytes are on disk; a later task for
// the same path and the same file (size, ETag, Last-Modified) fetches only the blocks not
// recorded. The complete file is synced and renamed to `path`; the record is removed. An answer
// without a size is fetched as one whole-file stream, which a later task starts over.
//
// A task is laid out from a size record (net/size_probe.h): the one a song start got with its
// HEAD probe, or, for a task made from an address alone, the engine's own size request
// (probe_size: a GET whose body is refused). Creating the task makes no request of its own.
// Every request goes out through the transport's transfer set-up (net/transfer_setup.h) and
// trusts what the HttpOptions the engine was made with name (ca_file beside the system store),
// on a handle of the process's pool (net/handle_pool.h): the connections a job opened carry the
// blocks of the jobs after it, so one task after another pays no new handshakes.
//
// Threads: create_task and probe_size run on the callers' threads (the song starts' threads,
// the terminal client's thread) and may run at the same time; the control operations and the
// queries may be called from any thread. Callers know a task only by its number: 1, 2, 3, ... in
// creation order. Progress is pushed to the report routine given at creation as TaskReport
// records (task_report.h):
//   progress  after every piece a worker has written    (total_size, bytes_done), but the
//             last: every byte is told by the finished report
//   finished  the file has its final name               (total_size, bytes_done)
//   failed    the job failed                            (0, 0)
// A job that ends stopped or paused sends no final report. Progress reports are made by block
// workers while the job's lock is held, so the routine must be quick; the final report comes
// from the job's manager thread without it. A report may arrive before create_task has
// returned the task's number.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/task_failure.h"
#include "engine/task_report.h"
#include "net/http_options.h"
#include "net/size_probe.h"

namespace zarvex {

// The job's state word.
enum class TaskState {
  running,
  stopped,
  paused,
  failed,
};

constexpr std::int64_t kBlockSize = 1048576;

// Number of 1 MiB blocks of a file of `size` bytes (the last one may be short).
constexpr std::int64_t block_count_for(std::int64_t size) {
  return size <= 0 ? 0 : (size + kBlockSize - 1) / kBlockSize;
}

// The file name an address names: the text after its last "/" (a "\" counts as "/"), up to the
// first "?".
std::string file_name_from_address(std::string_view address);

// A block whose answer stays under this speed for this long is asked for again (the same
// retries as an answer that ended early).
struct SlowBlock {
  long bytes_per_second = 1024;
  long seconds = 30;
};

// What a task is made from.
struct TaskRequest {
  std::string url;
  SizeProbe size;  // what a size request of `url` answered
  // GBK, "/" separated. A folder (a path ending in "/", or without a file extension unless
  // path_is_file) is completed with the file name of the answer's Content-Location, or else of
  // the address; a server-chosen name that starts with "." or holds a control character is
  // not used.
  std::string path;
  bool path_is_file = false;
  int thread_count = 1;  // below 1 counts as 1
  ReportRoutine report_routine;
  bool start_now = true;  // else the task is created paused and takes its file when resumed
  // Every connection works from the start of the file to its end: near the end the blocks
  // left are cut into parts, one for each connection, so they all finish at about the same
  // time. Else every request asks for a whole block, and the last blocks are fetched by as
  // many connections as there are blocks left.
  bool full_line = false;
};

// What a task's partial file record keeps.
struct TaskRecording {
  std::string note;  // one line: what the download is of (ControlRecord::note)
  // false: finished blocks are not recorded as they finish (only to measure what recording
  // costs; such a download cannot be continued from its blocks)
  bool record_blocks = true;
};

struct TaskCreation {
  int task = -1;        // -1 when no task was made
  std::string path;     // the completed path (GBK)
  std::string error;    // why no task was made (UTF-8 text with native paths); empty otherwise
  TaskFailure failure;  // the same as a cause with its figures
};

// The file a task writes: `path` itself when it names a file, else the folder `path` completed
// with the name the answer's Content-Location gives, or else the address's (TaskRequest::path).
std::string complete_path(const std::string& url, const SizeProbe& size, std::string path,
                          bool path_is_file);

struct TaskCell;  // the small per-task state that outlives its job (download_job.h)
class TlsTrust;   // the certificate authorities the engine's requests trust (net/transfer_setup.h)

class DownloadEngine {
 public:
  // `options` name the certificate authorities every request of the engine trusts.
  explicit DownloadEngine(const HttpOptions& options = {}, SlowBlock slow = {});
  // Stops every job that still runs or waits and waits for its threads to end.
  ~DownloadEngine();
  DownloadEngine(const DownloadEngine&) = delete;
  DownloadEngine& operator=(const DownloadEngine&) = delete;

  // The engine's own size request for `url`: a GET with the engine's header lines whose body
  // is refused. A network request: the caller's thread waits for it.
  SizeProbe probe_size(const std::string& url) const;

  // Creates a task for the media address `url` written to `path` (GBK; "/" separated), laid out
  // from `size`, which a size request of `url` gave; makes no request. A path without a file
  // extension is a folder: the file name of the answer's Content-Location, or else of the
  // address, is appended and the completed path written back. A thread count below 1 counts as
  // 1. start_now starts the job running, else it is created paused. Returns the task number, or
  // -1 when no job could be made (no answer, an error status, no size, the file cannot be
  // created); a failure uses up no number.
  int create_task(const std::string& url, const SizeProbe& size, std::string& path,
                  int thread_count, ReportRoutine report_routine, bool start_now);
  // The same for an address alone: probe_size first, then the task.
  int create_task(const std::string& url, std::string& path, int thread_count,
                  ReportRoutine report_routine, bool start_now);

  // The same with the reason of a refusal: no usable answer, the partial file busy in another
  // task, too little free space, a file that cannot be created.
  TaskCreation make_task(TaskRequest request, TaskRecording recording = {});

  // Why the task's job failed ("disk full", a refusing server, ...); empty while it has not.
  std::string task_error(int task) const;
  // The same as a cause with its figures.
  TaskFailure task_failure(int task) const;

  // Control operations: they only write the state word; the job's threads act on it when they
  // next look. A task number outside 1 .. task_counter, or a job that has ended, is left alone.
  void pause_task(int task);
  void pause_all();
  void stop_task(int task);
  void stop_all();
  void resume_task(int task);
  void resume_all();
  void stop_and_resume_task(int task);
  void stop_and_resume_all();

  // The task's state word; after the job has ended, the state it ended in. Nothing for a task
  // number that does not exist.
  std::optional<TaskState> task_state(int task) const;

  // Tasks created so far.
  int task_counter() const;

  // True once the task's job has ended (its threads are gone and its file is closed).
  bool task_ended(int task) const;
  // Waits until the task's job has ended; false when the time ran out (or no such task).
  bool wait_task(int task, std::chrono::milliseconds timeout) const;

 private:
  struct Entry;
  std::shared_ptr<TaskCell> cell(int task) const;
  void set_state(int task, TaskState state);
  void set_state_all(TaskState state);

  // Read-only after construction; the jobs' requests use it until the jobs have ended.
  const std::unique_ptr<const TlsTrust> trust_;
  const SlowBlock slow_;

  // Guards job_list_ and task_counter_: creations on several threads and lookups from the
  // control operations meet here. A job carries its own number, so reports need no lookup.
  mutable std::mutex list_lock_;
  std::vector<std::unique_ptr<Entry>> job_list_;
  int task_counter_ = 0;
};

}  // namespace zarvex
