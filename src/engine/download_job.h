#pragma once
// One task of the download engine: its file, its connections and its threads. The manager
// thread (run_job) hands the 1 MiB blocks out in order to block workers, at most thread_count
// at a time, waits for the last worker, sends the final report and releases the job. The small
// TaskCell with the state word outlives the job, so control operations on an ended task are
// harmless.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/partial_file.h"
#include "engine/unique_fd.h"

typedef void CURL;

namespace zarvex {

struct TaskCell {
  explicit TaskCell(TaskState initial_state) : state(initial_state), state_seen(initial_state) {}

  std::mutex lock;                    // the job's lock
  std::condition_variable changed;    // any guarded field below or in the job changed
  TaskState state;                    // guarded
  std::atomic<TaskState> state_seen;  // copy of state for looks that take no lock
  bool final = false;                 // guarded; the manager has read the final state
  bool ended = false;                 // guarded; the job's threads, file and connections are gone
  std::string error;                  // guarded; why the job failed, when it knows
  TaskFailure failure;                // guarded; the same as a cause with its figures
};

// Sets the state word under the cell's lock unless the job has already settled its end.
void set_task_state(TaskCell& cell, TaskState state);

struct JobSetup {
  int task = 0;
  std::string url;
  ReportRoutine report_routine;
  std::string path;       // the final name (GBK); the bytes go to its partial file
  FileIdentity identity;  // size -1: unknown, fetched as one whole-file stream
  PartialFile part;       // taken already when the task started running; else taken at its start
  int thread_count = 1;
  std::shared_ptr<TaskCell> cell;
  const TlsTrust* trust = nullptr;  // the engine's; outlives the job
  SlowBlock slow;
  bool full_line = false;  // TaskRequest::full_line
  std::string note;        // for the record
  bool record_blocks = true;
};

class DownloadJob {
 public:
  explicit DownloadJob(JobSetup setup);
  DownloadJob(const DownloadJob&) = delete;
  DownloadJob& operator=(const DownloadJob&) = delete;

  // The manager thread: runs the job to its end and releases it.
  static void run_job(std::unique_ptr<DownloadJob> job);

 private:
  struct Transfer;

  void manage();
  // Fetches the bytes [first, end) of `block`: the whole block, or a part of it near the end
  // of a full-line job.
  void block_worker(std::int64_t block, std::int64_t first, std::int64_t end, std::size_t slot);
  // Counts one part of `block` as on disk; the block is done once its last part is.
  void part_done(std::int64_t block);
  // Where the part handed out next from `block` ends, when it starts at `from`.
  std::int64_t part_end(std::int64_t block, std::int64_t from, std::int64_t unassigned) const;
  void fetch_whole_file();
  // One request for t's range; fills in t's verdict.
  void perform(Transfer& t);
  // Writes t's gathered piece at its offset, adds it to bytes_done and reports it, then waits
  // while the job is paused; false when the transfer is to end (stop, failure, write error).
  bool write_piece(Transfer& t);
  bool check_answer(Transfer& t);
  // Marks the job failed (unless it was stopped) and keeps `failure` (its detail the text) as
  // its error.
  void fail(TaskFailure failure);
  void fail(FailureCause cause, const std::string& why) { fail(TaskFailure{cause, 0, 0, 0, why}); }
  // A write that failed with `error_number`: a full disk names the bytes still missing.
  TaskFailure write_failure(int error_number, const std::string& why);
  // Takes the partial file when the job first runs; false (the job failed) when it cannot.
  bool take_file();
  // Marks the block whole on disk; the manager saves the record (save_record_now).
  void block_done(std::int64_t block);
  // Waits on the job's lock until `done` holds, saving the record meanwhile whenever blocks
  // finished since the last save and save_gap_ has passed since it (manager only).
  template <class Done>
  void wait_saving(std::unique_lock<std::mutex>& lock, Done done);
  // Syncs the file, then saves the blocks finished before the sync (manager only; the lock is
  // released meanwhile).
  void save_record_now(std::unique_lock<std::mutex>& lock);
  // The next block not yet whole on disk after `from` (1-based); block_count_ + 1 when none.
  std::int64_t next_missing(std::int64_t from) const;
  void join_finished(std::unique_lock<std::mutex>& lock);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user);
  static int on_progress(void* user, std::int64_t, std::int64_t, std::int64_t, std::int64_t);

  // Read-only after construction.
  const int task_;
  const std::string url_;
  const ReportRoutine report_routine_;
  const std::string path_;
  const FileIdentity identity_;
  const std::string note_;
  const bool record_blocks_;
  const bool size_known_;
  // Set by the manager before any worker starts, read-only afterwards.
  UniqueFd file_;
  // Unknown size: 0 until the whole-file stream has ended, then its length (manager only).
  std::int64_t total_size_;
  const std::int64_t block_count_;
  const bool full_line_;
  const int thread_count_;
  const std::shared_ptr<TaskCell> cell_;
  const SlowBlock slow_;
  const TlsTrust& trust_;

  // Guarded by cell_->lock.
  int active_workers_ = 0;  // at most thread_count_
  bool worker_started_ = false;
  std::int64_t bytes_done_ = 0;
  bool whole_file_needed_ = false;  // the server answered a range with the whole file
  std::vector<std::thread> workers_;
  std::vector<std::size_t> finished_slots_;
  std::vector<std::size_t> free_slots_;
  ControlRecord record_;             // the blocks whole on disk
  std::int64_t unsaved_blocks_ = 0;  // blocks finished since the record was last saved
  std::chrono::steady_clock::time_point last_save_{};  // manager only
  std::chrono::steady_clock::duration save_gap_{};     // manager only
  // Per block (from 0): parts handed out and not yet on disk, and whether its last part went.
  std::vector<int> open_parts_;
  std::vector<char> handed_whole_;
};

}  // namespace zarvex
