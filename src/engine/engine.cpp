// The download engine: task creation, the job list and the control operations.

#include "engine/engine.h"

#include <curl/curl.h>

#include <algorithm>
#include <system_error>
#include <thread>

#include "engine/block_answer.h"
#include "engine/download_job.h"
#include "engine/engine_request.h"
#include "net/curl_init.h"
#include "net/handle_pool.h"
#include "net/transfer_setup.h"
#include "platform/file_system.h"
#include "text/text_gbk.h"

namespace zarvex {

namespace {

// The first body byte ends the request: only the headers are wanted.
std::size_t refuse_body(char*, std::size_t, std::size_t, void*) {
  // Returning fewer bytes than libcurl offers makes it abort the transfer with CURLE_WRITE_ERROR,
  // which probe_size counts as an answer.
  return 0;
}

// An answer of success status that names no empty file; without a size it is fetched as one
// stream.
bool usable_answer(const SizeProbe& size) {
  // A length of 0 is refused, but a negative length (no size given) passes and becomes identity
  // size -1 in make_task. Any 2xx status passes, so a 206 is accepted too.
  return size.answered && size.status >= 200 && size.status <= 299 && size.length != 0;
}

std::string refusal_text(const std::string& url, const SizeProbe& size) {
  // The checks run in the same order as in refusal_of. A 2xx answer of length 0 falls through to
  // the last line and reads as, for example, "… answered with status 200".
  if (!size.made) return "no request could be made for " + url;
  if (!size.answered)
    return "no answer from " + url + (size.error.empty() ? "" : ": " + size.error);
  return url + " answered with status " + std::to_string(size.status);
}

// The same as a cause: no answer is a failed connection, an answer of error status a refusal.
TaskFailure refusal_of(const std::string& url, const SizeProbe& size) {
  TaskFailure failure;
  failure.detail = refusal_text(url, size);
  if (!size.made) {
    failure.cause = FailureCause::other;
  } else if (!size.answered) {
    failure.cause = FailureCause::connection;
    // When libcurl gave a reason, the detail is that reason alone, without the address
    // refusal_text adds.
    if (!size.error.empty()) failure.detail = size.error;
  } else if (size.status < 200 || size.status > 299) {
    failure.cause = FailureCause::refused;
    failure.http_status = size.status;
  } else {
    failure.cause = FailureCause::other;  // an empty file
  }
  return failure;
}

// A name the server chose must not hide the file or carry control characters.
bool acceptable_name(std::string_view name) {
  // A leading "." also rules out "." and "..", so a server-chosen name cannot climb out of the
  // folder.
  if (name.empty() || name.front() == '.') return false;
  return std::none_of(name.begin(), name.end(), is_ascii_control);
}

// A path whose last component has a "." names a file; anything else is a folder.
bool has_file_extension(const std::string& path) {
  // Both separators count. "a/b.c/d" gives "d", which has no extension and so names a folder;
  // "music/x.mp3" gives "x.mp3", a file.
  auto slash = path.find_last_of("/\\");
  std::string_view last = slash == std::string::npos ? std::string_view(path)
                                                     : std::string_view(path).substr(slash + 1);
  return last.find('.') != std::string_view::npos;
}

}  // namespace

std::string file_name_from_address(std::string_view address) {
  std::string text(address);
  std::replace(text.begin(), text.end(), '\\', '/');
  auto slash = text.rfind('/');
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  return name.substr(0, name.find('?'));
}

std::string complete_path(const std::string& url, const SizeProbe& size, std::string path,
                          bool path_is_file) {
  // The path is completed when it is empty, ends in "/", or has no extension and the caller did
  // not mark it as a file. Otherwise it is returned unchanged.
  if (path.empty() || path.back() == '/' || (!path_is_file && !has_file_extension(path))) {
    // Adds the separator only when it is missing, so "songs/" and "songs" both become
    // "songs/<name>".
    if (path.empty() || path.back() != '/') path += '/';
    std::string name = file_name_from_address(size.content_location);
    // The fallback order is Content-Location's name, then the address's name, then the fixed name.
    if (!acceptable_name(name)) name = file_name_from_address(url);
    if (!acceptable_name(name)) name = "download";
    path += name;
  }
  return path;
}

struct DownloadEngine::Entry {
  std::shared_ptr<TaskCell> cell;
  std::thread manager;
};

DownloadEngine::DownloadEngine(const HttpOptions& options, SlowBlock slow)
    : trust_(std::make_unique<const TlsTrust>(options)), slow_(slow) {
  // Runs before any request of this engine can be made.
  init_curl_once();
}

DownloadEngine::~DownloadEngine() {
  std::vector<std::unique_ptr<Entry>> entries;
  {
    // Takes the whole list under the lock, so the stops and joins below run without list_lock_.
    // From here on, cell() finds no task.
    std::lock_guard lock(list_lock_);
    entries.swap(job_list_);
  }
  for (auto& entry : entries)
    set_task_state(*entry->cell, TaskState::stopped);
  for (auto& entry : entries) {
    if (entry->manager.joinable()) entry->manager.join();
  }
}

SizeProbe DownloadEngine::probe_size(const std::string& url) const {
  PooledHandle handle = take_pooled_handle(url);
  // Without a handle, no request is made and the default SizeProbe is returned.
  if (!handle) return SizeProbe{};
  CURL* h = handle.get();
  const HeaderList headers = make_header_list(engine_header_lines({}));
  TransferSetup setup = engine_transfer(url, headers.get());
  // A 60-second limit on the whole probe, set after engine_transfer and before set_up_transfer
  // applies the setup.
  setup.timeouts.total_ms = 60000;
  set_up_transfer(h, setup, *trust_);
  std::string answer_headers;
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, keep_final_headers);
  // answer_headers must outlive curl_easy_perform, which writes into it through this pointer.
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &answer_headers);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, refuse_body);
  const CURLcode rc = curl_easy_perform(h);
  // A refused body is the end this request is made for.
  const bool answered = rc == CURLE_OK || rc == CURLE_WRITE_ERROR;
  long status = 0;
  // The status is read only for an answer; otherwise it stays 0.
  if (answered) curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  SizeProbe probe = read_size_answer(answered, status, answer_headers);
  // Error text is kept only when no answer came.
  if (!answered) probe.error = quoted_for_message(curl_easy_strerror(rc));
  return probe;
}

int DownloadEngine::create_task(const std::string& url, std::string& path, int thread_count,
                                ReportRoutine report_routine, bool start_now) {
  return create_task(url, probe_size(url), path, thread_count, std::move(report_routine),
                     start_now);
}

int DownloadEngine::create_task(const std::string& url, const SizeProbe& size, std::string& path,
                                int thread_count, ReportRoutine report_routine, bool start_now) {
  // path_is_file is false here, so a path without an extension is treated as a folder.
  TaskCreation made =
      make_task({url, size, path, false, thread_count, std::move(report_routine), start_now});
  // The completed path is written back even when no task was made.
  path = made.path;
  return made.task;
}

TaskCreation DownloadEngine::make_task(TaskRequest request, TaskRecording recording) {
  TaskCreation made;
  const std::string path =
      complete_path(request.url, request.size, std::move(request.path), request.path_is_file);
  made.path = path;
  // Refused before any file is touched.
  if (!usable_answer(request.size)) {
    made.error = refusal_text(request.url, request.size);
    made.failure = refusal_of(request.url, request.size);
    return made;
  }
  const SizeProbe& size = request.size;
  // Any non-positive length becomes -1, the whole-file-stream case.
  FileIdentity identity{size.length > 0 ? size.length : -1, size.etag, size.last_modified};
  PartialFile part;
  // A paused task takes no file now; its job takes it when it first runs.
  if (request.start_now) {
    part = take_partial_file(path, identity, kBlockSize, recording.note);
    if (!part.error.empty()) {
      made.error = part.error;
      made.failure = std::move(part.failure);
      return made;
    }
  }

  auto cell =
      std::make_shared<TaskCell>(request.start_now ? TaskState::running : TaskState::paused);
  // The lock is held from choosing the number to appending the entry, so concurrent creators get
  // consecutive numbers, and task n stays at index n-1 as cell() expects. task_counter_ advances
  // only on success, so a failure uses no number.
  std::lock_guard lock(list_lock_);
  const int task = task_counter_ + 1;
  JobSetup setup;
  setup.task = task;
  setup.url = request.url;
  setup.report_routine = std::move(request.report_routine);
  setup.path = path;
  setup.identity = std::move(identity);
  setup.part = std::move(part);
  setup.thread_count = request.thread_count;
  setup.cell = cell;
  setup.trust = trust_.get();
  setup.slow = slow_;
  setup.full_line = request.full_line;
  setup.note = std::move(recording.note);
  setup.record_blocks = recording.record_blocks;
  auto job = std::make_unique<DownloadJob>(std::move(setup));
  auto entry = std::make_unique<Entry>();
  entry->cell = cell;
  try {
    // Reserving first means the push_back after the thread starts cannot throw. Dropping a
    // joinable std::thread would call std::terminate.
    job_list_.reserve(job_list_.size() + 1);
    entry->manager = std::thread(&DownloadJob::run_job, std::move(job));
  } catch (const std::exception&) {
    made.error = "cannot start the download's thread";
    made.failure = {FailureCause::other, 0, 0, 0, made.error};
    return made;
  }
  job_list_.push_back(std::move(entry));
  task_counter_ = task;
  made.task = task;
  return made;
}

std::string DownloadEngine::task_error(int task) const {
  auto c = cell(task);
  if (!c) return {};
  std::lock_guard lock(c->lock);
  return c->error;
}

TaskFailure DownloadEngine::task_failure(int task) const {
  auto c = cell(task);
  if (!c) return {};
  std::lock_guard lock(c->lock);
  return c->failure;
}

std::shared_ptr<TaskCell> DownloadEngine::cell(int task) const {
  std::lock_guard lock(list_lock_);
  // Task 1 is index 0. Entries are removed only by the destructor, so numbers stay valid until
  // then.
  if (task < 1 || static_cast<std::size_t>(task) > job_list_.size()) return nullptr;
  return job_list_[static_cast<std::size_t>(task) - 1]->cell;
}

void DownloadEngine::set_state(int task, TaskState state) {
  if (auto c = cell(task)) set_task_state(*c, state);
}

void DownloadEngine::set_state_all(TaskState state) {
  // Copies the cells out so each set_task_state takes its cell's lock without list_lock_ held.
  std::vector<std::shared_ptr<TaskCell>> cells;
  {
    std::lock_guard lock(list_lock_);
    for (const auto& entry : job_list_)
      cells.push_back(entry->cell);
  }
  for (const auto& c : cells)
    set_task_state(*c, state);
}

void DownloadEngine::pause_task(int task) {
  set_state(task, TaskState::paused);
}
void DownloadEngine::pause_all() {
  set_state_all(TaskState::paused);
}
void DownloadEngine::stop_task(int task) {
  set_state(task, TaskState::stopped);
}
void DownloadEngine::stop_all() {
  set_state_all(TaskState::stopped);
}
void DownloadEngine::resume_task(int task) {
  set_state(task, TaskState::running);
}
void DownloadEngine::resume_all() {
  set_state_all(TaskState::running);
}

void DownloadEngine::stop_and_resume_task(int task) {
  if (auto c = cell(task)) {
    // These are two separate locked writes. Nothing here waits for the job to act on stopped
    // before running is written.
    set_task_state(*c, TaskState::stopped);
    set_task_state(*c, TaskState::running);
  }
}

void DownloadEngine::stop_and_resume_all() {
  set_state_all(TaskState::stopped);
  set_state_all(TaskState::running);
}

std::optional<TaskState> DownloadEngine::task_state(int task) const {
  auto c = cell(task);
  if (!c) return std::nullopt;
  // An atomic read without the cell's lock; it may lag a write in progress.
  return c->state_seen.load();
}

int DownloadEngine::task_counter() const {
  std::lock_guard lock(list_lock_);
  return task_counter_;
}

bool DownloadEngine::task_ended(int task) const {
  auto c = cell(task);
  if (!c) return false;
  std::lock_guard lock(c->lock);
  return c->ended;
}

bool DownloadEngine::wait_task(int task, std::chrono::milliseconds timeout) const {
  auto c = cell(task);
  if (!c) return false;
  std::unique_lock lock(c->lock);
  // The predicate guards against spurious wakeups and returns true at once if the job has already
  // ended. The cell is shared, so this is safe to call after the job is gone.
  return c->changed.wait_for(lock, timeout, [&] { return c->ended; });
}

}  // namespace zarvex
