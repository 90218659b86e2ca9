// A download job's manager and block workers.
//
// The manager hands the blocks out in order; a new worker counts itself and takes its block
// before the next one is handed out, and never more than thread_count workers run at once. Each
// worker fetches its block with ranged GETs over the process's kept connections and writes
// every piece at its offset with pwrite, so workers need no lock for the file. The state word is
// looked at after every piece and between blocks. A block whose answer ends early is asked for
// again from where it stopped; a server that answers ranges with the whole file gets one
// whole-file request instead, so nothing outside a block is ever written.

#include "engine/download_job.h"

#include "engine/block_answer.h"
#include "engine/engine_request.h"
#include "net/handle_pool.h"
#include "platform/file_system.h"

#include <curl/curl.h>
#include <unistd.h>

#include <climits>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

namespace zarvex {

namespace {

static_assert(std::is_same_v<curl_off_t, std::int64_t> || sizeof(curl_off_t) == 8,
              "curl_off_t is 64 bits wide");

// Early ends in a row (without a byte gained) that a block survives before the job fails,
// and the most requests one block may take in all.
constexpr int kMaxRetries = 5;
constexpr int kMaxRequestsPerBlock = 64;
constexpr auto kFirstBackOff = std::chrono::milliseconds(100);
constexpr long kReceiveBuffer = 256 * 1024;
// libcurl hands the body over in bits of at most 16 KiB; they are gathered into pieces of up to
// this size before a piece is written and reported, which keeps system calls and lock rounds
// few.
constexpr std::size_t kPieceSize = 128 * 1024;
// A full-line job cuts no part smaller than this.
constexpr std::int64_t kSmallestPart = 64 * 1024;

// The end of block n (from 1) within a file of `total` bytes.
std::int64_t end_of_block(std::int64_t n, std::int64_t total) {
  return std::min(n * kBlockSize, total);
}

// Each save of the record syncs the file first, which holds a fast download up if done for
// every block: the time to the next save is kGapPerBlock for each block the last save added,
// within these bounds, so a slow download is recorded almost block by block and a fast one
// every two seconds.
constexpr auto kGapPerBlock = std::chrono::milliseconds(20);
constexpr auto kShortestSaveGap = std::chrono::milliseconds(50);
constexpr auto kLongestSaveGap = std::chrono::seconds(2);

bool stopped_or_failed(TaskState state) {
  return state == TaskState::stopped || state == TaskState::failed;
}

}  // namespace

void set_task_state(TaskCell& cell, TaskState state) {
  {
    std::lock_guard lock(cell.lock);
    if (cell.final) return;
    cell.state = state;
    cell.state_seen.store(state, std::memory_order_relaxed);
  }
  cell.changed.notify_all();
}

// One request of a worker (or the whole-file request) and what became of it.
struct DownloadJob::Transfer {
  enum class Verdict { ok, stopped, whole_file, bad_answer, transient, write_error };

  DownloadJob* job = nullptr;
  CURL* handle = nullptr;
  std::int64_t pos = 0;        // file offset just past the last byte written
  std::int64_t stop_at = 0;    // one past the last byte this answer may write
  std::int64_t block_end = 0;  // one past the block's last byte within the file
  std::int64_t ask_last = -1;  // last byte asked for; -1: no range, the whole file
  bool checked = false;
  Verdict verdict = Verdict::ok;
  AnswerHeaders headers;
  std::string why;          // what went wrong, for a verdict of bad_answer or write_error
  TaskFailure failure;      // the same as a cause, for those verdicts
  long status = 0;          // the answer's status, 0 when none came
  std::string curl_error;   // libcurl's reason when the request itself failed
  std::vector<char> piece;  // bytes received after pos, not yet written
};

DownloadJob::DownloadJob(JobSetup setup)
    : task_(setup.task),
      url_(std::move(setup.url)),
      report_routine_(std::move(setup.report_routine)),
      path_(std::move(setup.path)),
      identity_(std::move(setup.identity)),
      note_(std::move(setup.note)),
      record_blocks_(setup.record_blocks),
      size_known_(identity_.size > 0),
      file_(std::move(setup.part.file)),
      total_size_(size_known_ ? identity_.size : 0),
      block_count_(block_count_for(total_size_)),
      full_line_(setup.full_line),
      // No more connections than parts the file can be cut into.
      thread_count_(static_cast<int>(std::clamp<std::int64_t>(
          setup.thread_count, 1,
          std::max<std::int64_t>(
              1, full_line_ ? (total_size_ + kSmallestPart - 1) / kSmallestPart : block_count_)))),
      cell_(std::move(setup.cell)),
      slow_(setup.slow),
      trust_(*setup.trust),
      bytes_done_(setup.part.done),
      record_(std::move(setup.part.record)),
      open_parts_(static_cast<std::size_t>(block_count_), 0),
      handed_whole_(static_cast<std::size_t>(block_count_), 0) {}

void DownloadJob::run_job(std::unique_ptr<DownloadJob> job) {
  std::shared_ptr<TaskCell> cell = job->cell_;
  job->manage();
  job.reset();  // file, connections and buffers released before the task counts as ended
  {
    std::lock_guard lock(cell->lock);
    cell->ended = true;
  }
  cell->changed.notify_all();
}

bool DownloadJob::take_file() {
  PartialFile part = take_partial_file(path_, identity_, kBlockSize, note_);
  if (!part.error.empty()) {
    fail(std::move(part.failure));
    return false;
  }
  std::lock_guard lock(cell_->lock);
  file_ = std::move(part.file);
  record_ = std::move(part.record);
  bytes_done_ = part.done;
  return true;
}

std::int64_t DownloadJob::next_missing(std::int64_t from) const {
  std::int64_t block = from + 1;
  while (block <= block_count_ && record_.done[static_cast<std::size_t>(block - 1)] != 0)
    ++block;
  return block;
}

void DownloadJob::block_done(std::int64_t block) {
  {
    std::lock_guard lock(cell_->lock);
    record_.done[static_cast<std::size_t>(block - 1)] = 1;
    if (record_blocks_) ++unsaved_blocks_;
  }
  cell_->changed.notify_all();
}

template <class Done>
void DownloadJob::wait_saving(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (unsaved_blocks_ == 0) {
      cell_->changed.wait(lock);
      continue;
    }
    const auto due = last_save_ + save_gap_;
    if (std::chrono::steady_clock::now() >= due) {
      save_record_now(lock);
    } else {
      cell_->changed.wait_until(lock, due);
    }
  }
}

void DownloadJob::save_record_now(std::unique_lock<std::mutex>& lock) {
  // Only blocks marked before the sync are saved: their bytes are on the disk before the
  // record says so.
  const ControlRecord copy = record_;
  const std::int64_t added = std::exchange(unsaved_blocks_, 0);
  lock.unlock();
  if (::fdatasync(file_.get()) != 0) {
    const int error = errno;
    fail(write_failure(error,
                       "cannot write " + partial_path(path_) + ": " + write_error_text(error)));
  } else if (std::string error = save_record(path_, copy); !error.empty()) {
    fail(FailureCause::other, error);
  }
  lock.lock();
  last_save_ = std::chrono::steady_clock::now();
  save_gap_ = std::clamp<std::chrono::steady_clock::duration>(kGapPerBlock * added,
                                                              kShortestSaveGap, kLongestSaveGap);
}

void DownloadJob::manage() {
  std::unique_lock lock(cell_->lock);
  // A waiting task puts nothing on disk: its file is taken when it first runs.
  cell_->changed.wait(lock, [&] { return cell_->state != TaskState::paused; });
  if (cell_->state == TaskState::running && file_.get() < 0) {
    lock.unlock();
    take_file();
    lock.lock();
  }
  // Without a file (stopped while waiting, or it could not be taken) nothing is fetched.
  const bool have_file = file_.get() >= 0;
  // The record was saved as the file was taken: the first blocks wait the shortest gap too,
  // so a fast download's first save covers many of them.
  last_save_ = std::chrono::steady_clock::now();
  save_gap_ = kShortestSaveGap;
  // Without a size there are no blocks: one plain stream of the whole file.
  if (!size_known_ && have_file) whole_file_needed_ = true;
  std::int64_t next = have_file ? next_missing(0) : block_count_ + 1;
  // The first byte of `next` not handed out yet, and the bytes of the missing blocks not
  // handed out yet: all but those of the blocks already whole on disk.
  std::int64_t from = (next - 1) * kBlockSize;
  std::int64_t unassigned = total_size_ - bytes_done_;
  while (next <= block_count_) {
    wait_saving(lock, [&] {
      return !finished_slots_.empty() || stopped_or_failed(cell_->state) || whole_file_needed_ ||
             (cell_->state == TaskState::running && active_workers_ < thread_count_);
    });
    join_finished(lock);
    if (stopped_or_failed(cell_->state) || whole_file_needed_) break;
    if (cell_->state != TaskState::running || active_workers_ >= thread_count_) continue;

    const std::int64_t block = next;
    const std::int64_t first = from;
    const std::int64_t end = part_end(block, from, unassigned);
    unassigned -= end - first;
    ++open_parts_[static_cast<std::size_t>(block - 1)];
    if (end == end_of_block(block, total_size_)) {
      handed_whole_[static_cast<std::size_t>(block - 1)] = 1;
      next = next_missing(block);
      from = (next - 1) * kBlockSize;
    } else {
      from = end;
    }
    worker_started_ = false;
    std::size_t slot = workers_.size();
    if (!free_slots_.empty()) {
      slot = free_slots_.back();
      free_slots_.pop_back();
    } else {
      workers_.emplace_back();
    }
    try {
      workers_[slot] = std::thread(&DownloadJob::block_worker, this, block, first, end, slot);
    } catch (const std::system_error&) {
      free_slots_.push_back(slot);
      cell_->error = "cannot start a block worker";
      cell_->failure = {FailureCause::other, 0, 0, 0, cell_->error};
      cell_->state = TaskState::failed;
      cell_->state_seen.store(TaskState::failed);
      cell_->changed.notify_all();
      break;
    }
    cell_->changed.wait(lock, [&] { return worker_started_; });
  }

  wait_saving(lock, [&] { return active_workers_ == 0; });
  join_finished(lock);
  // A job that ends without its whole file (stopped, paused for good, failed) leaves every
  // finished block recorded, to be continued; a complete file loses its record anyway.
  if (unsaved_blocks_ > 0 && bytes_done_ != total_size_) save_record_now(lock);

  if (whole_file_needed_) {
    cell_->changed.wait(lock, [&] { return cell_->state != TaskState::paused; });
    if (cell_->state == TaskState::running) {
      bytes_done_ = 0;
      lock.unlock();
      fetch_whole_file();
      lock.lock();
    }
  }

  TaskState state = cell_->state;
  // A job that ran to its end without every byte has not succeeded.
  if (state == TaskState::running && (file_.get() < 0 || bytes_done_ != total_size_)) {
    state = TaskState::failed;
    if (cell_->error.empty()) {
      cell_->error = "the download ended short of the file's size";
      cell_->failure = {FailureCause::connection, 0, 0, 0, cell_->error};
    }
  }
  cell_->state = state;
  cell_->state_seen.store(state);
  cell_->final = true;
  const std::int64_t done = bytes_done_;
  lock.unlock();
  if (state == TaskState::running) {
    // Only a complete file is given the final name.
    if (std::string error = finish_partial_file(file_.get(), path_); !error.empty()) {
      state = TaskState::failed;
      lock.lock();
      cell_->failure = {FailureCause::other, 0, 0, 0, error};
      cell_->error = error;
      cell_->state = state;
      cell_->state_seen.store(state);
      lock.unlock();
    }
  }
  // A failed job without a whole block on disk leaves nothing to continue from: its partial
  // file and record go, so a download that never got anywhere leaves no file of its own.
  if (state == TaskState::failed && file_.get() >= 0 &&
      std::none_of(record_.done.begin(), record_.done.end(), [](char d) { return d != 0; })) {
    ::unlink(native_path(record_path(path_)).c_str());
    ::unlink(native_path(partial_path(path_)).c_str());
  }
  cell_->changed.notify_all();

  if (!report_routine_) return;
  if (state == TaskState::failed) {
    TaskFailure failure;
    {
      std::lock_guard guard(cell_->lock);
      failure = cell_->failure;
    }
    report_routine_(TaskReport{task_, ReportKind::failed, 0, 0, std::move(failure)});
  } else if (state == TaskState::running) {
    report_routine_(TaskReport{task_, ReportKind::finished, total_size_, done, {}});
  }
}

void DownloadJob::join_finished(std::unique_lock<std::mutex>& lock) {
  if (finished_slots_.empty()) return;
  std::vector<std::thread> ended;
  for (std::size_t slot : finished_slots_) {
    ended.push_back(std::move(workers_[slot]));
    free_slots_.push_back(slot);
  }
  finished_slots_.clear();
  lock.unlock();
  for (auto& t : ended)
    t.join();
  lock.lock();
}

TaskFailure DownloadJob::write_failure(int error_number, const std::string& why) {
  TaskFailure failure = failure_of_errno(error_number);
  failure.detail = why;
  if (failure.cause == FailureCause::no_space) {
    std::lock_guard lock(cell_->lock);
    failure.bytes_needed = std::max<std::int64_t>(0, total_size_ - bytes_done_);
  }
  return failure;
}

void DownloadJob::fail(TaskFailure failure) {
  {
    std::lock_guard lock(cell_->lock);
    // A stop the user asked for stays a stop.
    if (cell_->state == TaskState::running || cell_->state == TaskState::paused) {
      if (cell_->error.empty()) {
        cell_->error = failure.detail;
        cell_->failure = std::move(failure);
      }
      cell_->state = TaskState::failed;
      cell_->state_seen.store(TaskState::failed);
    }
  }
  cell_->changed.notify_all();
}

std::int64_t DownloadJob::part_end(std::int64_t block, std::int64_t from,
                                   std::int64_t unassigned) const {
  const std::int64_t end = end_of_block(block, total_size_);
  if (!full_line_) return end;
  // Near the end of the file every connection gets an equal share of what is left, so they
  // all end at about the same time instead of a few finishing the last whole blocks alone.
  const std::int64_t share =
      std::max(kSmallestPart, (unassigned + thread_count_ - 1) / thread_count_);
  // A sliver left behind would cost a request of its own.
  if (end - from <= share + kSmallestPart) return end;
  return from + share;
}

void DownloadJob::part_done(std::int64_t block) {
  bool whole = false;
  {
    std::lock_guard lock(cell_->lock);
    const auto b = static_cast<std::size_t>(block - 1);
    whole = --open_parts_[b] == 0 && handed_whole_[b] != 0;
  }
  if (whole) block_done(block);
}

void DownloadJob::block_worker(std::int64_t block, std::int64_t first, std::int64_t end,
                               std::size_t slot) {
  {
    std::lock_guard lock(cell_->lock);
    ++active_workers_;
    worker_started_ = true;
  }
  cell_->changed.notify_all();

  // A whole block is asked for to its 1 MiB boundary, also past the end of the file; a part,
  // to its own end.
  const std::int64_t block_end = end;
  const std::int64_t last =
      end == end_of_block(block, total_size_) ? block * kBlockSize - 1 : end - 1;
  std::int64_t pos = first;
  int failures = 0;
  // What ended the last early answers: libcurl's reason, or a busy server's status.
  TaskFailure last_trouble;
  for (int request = 1; pos < block_end; ++request) {
    Transfer t;
    t.job = this;
    t.pos = pos;
    t.stop_at = block_end;
    t.block_end = block_end;
    t.ask_last = last;
    perform(t);
    const bool gained = t.pos > pos;
    pos = t.pos;
    using Verdict = Transfer::Verdict;
    if (t.verdict == Verdict::stopped) break;
    if (t.verdict == Verdict::whole_file) {
      {
        std::lock_guard lock(cell_->lock);
        whole_file_needed_ = true;
      }
      cell_->changed.notify_all();
      break;
    }
    if (t.verdict == Verdict::bad_answer || t.verdict == Verdict::write_error) {
      fail(std::move(t.failure));
      break;
    }
    if (!t.curl_error.empty()) {
      last_trouble = {FailureCause::connection, 0, 0, 0, t.curl_error};
    } else if (t.status >= 400) {
      last_trouble = {FailureCause::refused, 0, 0, t.status, {}};
    }
    if (pos >= block_end) {
      part_done(block);
      break;
    }
    // The answer ended early: ask again for the rest, after a pause that grows while nothing
    // arrives, and give up after kMaxRetries answers in a row without a byte.
    failures = gained ? 0 : failures + 1;
    if (failures > kMaxRetries || request >= kMaxRequestsPerBlock) {
      const std::string why = "the server kept ending the answer for bytes " + std::to_string(pos) +
                              "-" + std::to_string(last) + " early or too slowly (" +
                              std::to_string(request) + " requests)";
      if (last_trouble.cause == FailureCause::none) last_trouble.cause = FailureCause::connection;
      last_trouble.detail = last_trouble.detail.empty() ? why : last_trouble.detail;
      fail(std::move(last_trouble));
      break;
    }
    std::unique_lock lock(cell_->lock);
    if (failures > 0) {
      cell_->changed.wait_for(lock, kFirstBackOff * (1 << (failures - 1)),
                              [&] { return stopped_or_failed(cell_->state); });
    }
    cell_->changed.wait(lock, [&] { return cell_->state != TaskState::paused; });
    if (stopped_or_failed(cell_->state)) break;
  }

  {
    std::lock_guard lock(cell_->lock);
    --active_workers_;
    finished_slots_.push_back(slot);
  }
  cell_->changed.notify_all();
}

void DownloadJob::fetch_whole_file() {
  Transfer t;
  t.job = this;
  t.pos = 0;
  t.stop_at = size_known_ ? total_size_ : INT64_MAX;
  t.block_end = t.stop_at;
  t.ask_last = -1;
  perform(t);
  if (t.verdict == Transfer::Verdict::stopped) return;
  if (t.verdict == Transfer::Verdict::bad_answer || t.verdict == Transfer::Verdict::write_error) {
    fail(std::move(t.failure));
  } else if (t.verdict != Transfer::Verdict::ok) {
    fail(FailureCause::connection,
         t.curl_error.empty() ? "the whole-file answer ended early" : t.curl_error);
  } else if (size_known_ && t.pos != total_size_) {
    fail(FailureCause::connection, "the whole-file answer ended after " + std::to_string(t.pos) +
                                       " of " + std::to_string(total_size_) + " bytes");
  } else if (!size_known_) {
    // The manager's own thread: no worker reads the size of a job without blocks.
    std::lock_guard lock(cell_->lock);
    total_size_ = t.pos;
  }
}

void DownloadJob::perform(Transfer& t) {
  // The process's kept connections: a block goes out on a connection an earlier block, or an
  // earlier song, left open to the media host.
  PooledHandle handle = take_pooled_handle(url_);
  if (!handle) {
    t.verdict = Transfer::Verdict::transient;
    return;
  }
  CURL* h = handle.get();
  t.handle = h;
  t.piece.reserve(kPieceSize);
  std::string range_line;
  if (t.ask_last >= 0) {
    range_line = "Range:bytes=" + std::to_string(t.pos) + "-" + std::to_string(t.ask_last);
  }
  const HeaderList headers = make_header_list(engine_header_lines(range_line));
  // A connection that delivers nothing for a minute is given up (and the block asked again).
  set_up_transfer(h, engine_transfer(url_, headers.get()), trust_);
  curl_easy_setopt(h, CURLOPT_HTTP_CONTENT_DECODING, 0L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReceiveBuffer);
  // A block that crawls is asked for again, like one whose answer ended early.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, slow_.bytes_per_second);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, slow_.seconds);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &DownloadJob::on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DownloadJob::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &DownloadJob::on_progress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);

  char curl_error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_error);

  CURLcode rc = curl_easy_perform(h);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  if (rc == CURLE_OK && !t.checked) check_answer(t);  // an answer without a body
  if (t.verdict == Transfer::Verdict::ok && rc != CURLE_OK) {
    t.verdict =
        rc == CURLE_ABORTED_BY_CALLBACK ? Transfer::Verdict::stopped : Transfer::Verdict::transient;
    if (rc != CURLE_ABORTED_BY_CALLBACK) {
      t.curl_error =
          quoted_for_message(curl_error[0] != '\0' ? curl_error : curl_easy_strerror(rc));
    }
  }
  // What arrived before the answer ended (early or not) is good and is kept.
  if (!t.piece.empty() &&
      (t.verdict == Transfer::Verdict::ok || t.verdict == Transfer::Verdict::transient ||
       t.verdict == Transfer::Verdict::stopped)) {
    write_piece(t);
  }
}

bool DownloadJob::check_answer(Transfer& t) {
  t.checked = true;
  long status = 0;
  curl_easy_getinfo(t.handle, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t length = -1;
  curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  const BlockAsk ask{t.pos, t.ask_last, t.block_end, total_size_, size_known_};
  AnswerJudgement j = judge_block_answer(ask, status, length, t.headers);
  t.status = status;
  switch (j.verdict) {
    case AnswerVerdict::ok:
      if (j.stop_at >= 0) t.stop_at = j.stop_at;
      break;
    case AnswerVerdict::whole_file:
      t.verdict = Transfer::Verdict::whole_file;
      break;
    case AnswerVerdict::bad_answer:
      t.verdict = Transfer::Verdict::bad_answer;
      t.failure = {j.cause, 0, 0, status, j.why};
      t.why = std::move(j.why);
      break;
    case AnswerVerdict::transient:
      t.verdict = Transfer::Verdict::transient;
      break;
  }
  return t.verdict == Transfer::Verdict::ok;
}

std::size_t DownloadJob::on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  keep_answer_header(std::string_view(data, n), t->headers);
  return n;
}

std::size_t DownloadJob::on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  if (!t->checked && !t->job->check_answer(*t)) return 0;
  if (static_cast<std::int64_t>(n) >
      t->stop_at - t->pos - static_cast<std::int64_t>(t->piece.size())) {
    // More than the answer announced: it is not the block it claims to be.
    t->verdict = Transfer::Verdict::bad_answer;
    t->why = "the server sent more bytes than it announced";
    t->failure = {FailureCause::other, 0, 0, 0, t->why};
    return 0;
  }
  if (t->piece.size() + n > kPieceSize && !t->job->write_piece(*t)) return 0;
  t->piece.insert(t->piece.end(), data, data + n);
  const bool at_end = t->pos + static_cast<std::int64_t>(t->piece.size()) == t->stop_at;
  if ((t->piece.size() >= kPieceSize || at_end) && !t->job->write_piece(*t)) return 0;
  return n;
}

int DownloadJob::on_progress(void* user, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
  auto* t = static_cast<Transfer*>(user);
  return stopped_or_failed(t->job->cell_->state_seen.load(std::memory_order_relaxed)) ? 1 : 0;
}

bool DownloadJob::write_piece(Transfer& t) {
  const char* data = t.piece.data();
  const std::size_t size = t.piece.size();
  std::size_t written = 0;
  while (written < size) {
    ssize_t r = ::pwrite(file_.get(), data + written, size - written,
                         static_cast<off_t>(t.pos + static_cast<std::int64_t>(written)));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      const int error = r < 0 ? errno : ENOSPC;
      t.verdict = Transfer::Verdict::write_error;
      t.why = "cannot write " + partial_path(path_) + ": " + write_error_text(error);
      t.failure = write_failure(error, t.why);
      return false;
    }
    written += static_cast<std::size_t>(r);
  }
  t.pos += static_cast<std::int64_t>(size);
  t.piece.clear();

  std::unique_lock lock(cell_->lock);
  bytes_done_ += static_cast<std::int64_t>(size);
  // The last piece is told by the finished report, once the file has its final name: a
  // listener that sees every byte done finds the file in place.
  if (report_routine_ && bytes_done_ != total_size_) {
    report_routine_(TaskReport{task_, ReportKind::progress, total_size_, bytes_done_, {}});
  }
  cell_->changed.wait(lock, [&] { return cell_->state != TaskState::paused; });
  if (cell_->state != TaskState::running) {
    t.verdict = Transfer::Verdict::stopped;
    return false;
  }
  return true;
}

}  // namespace zarvex
