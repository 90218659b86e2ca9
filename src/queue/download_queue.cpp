/*
 * Keeps the download list and drives one engine task per entry. Entries come in through admit,
 * which makes the task at once, or through admit_waiting and admit_paused, which make none. run
 * and make later turn an entry into a task; make does its slow address and size lookup without
 * mutex_, and runs on run_ when one is set. step is polled repeatedly: it copies engine progress
 * into the entries, hands back finished and failed ones, and fills free slots up to downnum with
 * waiting entries. mutex_ guards the slots and last_change_, and changed() notifies the listener
 * with no lock held.
 */
#include "queue/download_queue.h"

#include <algorithm>
#include <utility>

#include "engine/partial_file.h"

namespace zarvex {

// A queue entry plus the bookkeeping only the queue needs; slots_ keeps slots in admission order.
struct DownloadQueue::Slot {
  QueueEntry entry;
  SizeProbe size;              // what the entry was admitted with, while no task has it
  bool address_fresh = false;  // only the size request is still to make
  bool in_flight = false;      // make() is under way
  bool failure_told = false;   // a step has named its failure
  std::string note;            // the partial file's note: the song origin, encoded
  // bytes_done as of the previous step, the base of the speed figure.
  std::int64_t last_bytes = 0;
  std::chrono::steady_clock::time_point last_look{};
};

// Copies the admission into a fresh slot whose id is still 0, since only add gives ids; an origin
// is also encoded into note, which create_locked hands to the engine along with the file.
DownloadQueue::Slot DownloadQueue::slot_for(const Admission& admission) {
  Slot slot;
  slot.entry.name = admission.name;
  slot.entry.path = admission.path;
  slot.entry.url = admission.url;
  slot.entry.origin = admission.origin;
  if (admission.origin) slot.note = encode_song_origin(*admission.origin);
  return slot;
}

DownloadQueue::DownloadQueue(std::unique_ptr<TaskEngine> engine,
                             std::function<QueueLimits()> limits)
    : limits_(std::move(limits)),
      last_change_(std::chrono::steady_clock::now()),
      last_step_(last_change_),
      engine_(std::move(engine)) {}

DownloadQueue::~DownloadQueue() = default;

// routines_, run_ and task_end_listener_ are read without any lock, unlike on_change_, which has
// listener_mutex_.
void DownloadQueue::set_routines(QueueRoutines routines, Runner run) {
  routines_ = std::move(routines);
  run_ = std::move(run);
}

void DownloadQueue::set_on_change(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  on_change_ = std::move(listener);
}

void DownloadQueue::set_task_end_listener(std::function<void()> listener) {
  task_end_listener_ = std::move(listener);
}

// Stamps last_change_, then calls a copy of the listener with neither mutex held, so the listener
// may call back into the queue (entries(), for one) without deadlock; every caller releases mutex_
// before calling this.
void DownloadQueue::changed() {
  {
    std::lock_guard lock(mutex_);
    last_change_ = std::chrono::steady_clock::now();
  }
  std::function<void()> listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = on_change_;
  }
  if (listener) listener();
}

DownloadQueue::Slot* DownloadQueue::find(int id) {
  for (Slot& slot : slots_) {
    if (slot.entry.id == id) return &slot;
  }
  return nullptr;
}

const DownloadQueue::Slot* DownloadQueue::find(int id) const {
  for (const Slot& slot : slots_) {
    if (slot.entry.id == id) return &slot;
  }
  return nullptr;
}

// Ids start at 1 and rise by one per added entry, a failed admit taking none, so no id is reused
// and 0 names no entry.
int DownloadQueue::add(Slot slot) {
  slot.entry.id = ++last_id_;
  slots_.push_back(std::move(slot));
  return last_id_;
}

int DownloadQueue::running_locked() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) {
    return s.entry.state == EntryState::running;
  }));
}

// Called with mutex_ held. An engine answer of task -1 is recorded as the slot's failure, with the
// cause forced to other when the engine named none, and failure_told cleared so the next step
// reports it once. On success the counters restart from 0 and a negative probed length becomes a
// total of 0.
bool DownloadQueue::create_locked(Slot& slot, const SizeProbe& size, bool start_now) {
  // A count below 1 would start no worker at all and leave the task at 0% for good.
  const int threads = std::max(1, limits_().downth);
  // Every report feeds progress_, which step reads; a report that is not plain progress also wakes
  // the task-end listener.
  ReportRoutine report = [this](const TaskReport& r) {
    progress_.on_task_progress(r);
    if (r.kind != ReportKind::progress && task_end_listener_) task_end_listener_();
  };
  const TaskCreation made = engine_->create_task(slot.entry.url, size, slot.entry.path, threads,
                                                 std::move(report), start_now, slot.note);
  if (made.task == -1) {
    slot.entry.state = EntryState::failed;
    slot.entry.failure = made.failure;
    if (!slot.entry.failure.failed()) slot.entry.failure.cause = FailureCause::other;
    slot.entry.failed_at_creation = true;
    slot.failure_told = false;
    return false;
  }
  slot.entry.task = made.task;
  slot.entry.failure = {};
  slot.entry.failed_at_creation = false;
  slot.entry.bytes_done = 0;
  slot.entry.total = size.length > 0 ? size.length : 0;
  slot.last_bytes = 0;
  slot.address_fresh = false;
  return true;
}

// start_now compares the running entries with downnum: with downnum 3 and 3 running, the task is
// made unstarted and the entry waits. The task is made under the lock, so `size` must already hold
// a size answer.
Admitted DownloadQueue::admit(const Admission& admission, const SizeProbe& size) {
  Admitted result;
  {
    std::lock_guard lock(mutex_);
    Slot slot = slot_for(admission);
    const bool start_now = running_locked() < limits_().downnum;
    if (!create_locked(slot, size, start_now)) {
      // No entry: the one who admitted it tells the user why.
      result.failure = slot.entry.failure;
      return result;
    }
    slot.entry.state = start_now ? EntryState::running : EntryState::waiting;
    result.id = add(std::move(slot));
  }
  changed();
  return result;
}

// No task is made yet; address_fresh tells renew, once a step runs the entry, that only the size
// request is left.
int DownloadQueue::admit_waiting(const Admission& admission) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    Slot slot = slot_for(admission);
    slot.entry.state = EntryState::waiting;
    slot.address_fresh = true;
    id = add(std::move(slot));
  }
  changed();
  return id;
}

// Shows restored progress without a task; run makes one when the entry is started.
int DownloadQueue::admit_paused(const Admission& admission, std::int64_t bytes_done,
                                std::int64_t total) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    Slot slot = slot_for(admission);
    slot.entry.state = EntryState::paused;
    slot.entry.bytes_done = bytes_done;
    slot.entry.total = total;
    id = add(std::move(slot));
  }
  changed();
  return id;
}

// An existing, healthy task is simply resumed. Otherwise the entry is marked running and make
// creates a new task, either on run_, in which case true comes back before the task exists, or
// inline. in_flight keeps a second run from making a second task for the same entry.
bool DownloadQueue::run(int id) {
  {
    std::lock_guard lock(mutex_);
    Slot* slot = find(id);
    if (slot == nullptr) return false;
    QueueEntry& e = slot->entry;
    const std::optional<TaskProgress> record =
        e.task > 0 ? progress_.get(e.task) : std::optional<TaskProgress>();
    // A task the engine reports failed counts as failed even before step has copied that into the
    // state.
    const bool job_failed = e.state == EntryState::failed || (record && record->failed);
    if (e.task > 0 && !job_failed) {
      engine_->resume_task(e.task);
      e.state = EntryState::running;
      return true;
    }
    e.state = EntryState::running;
    e.failure = {};
    e.failed_at_creation = false;
    // Its task is being made: it runs once made.
    if (slot->in_flight) return true;
    slot->in_flight = true;
    if (e.task > 0) {
      // A failed job is made anew for the same file, from what it shows now.
      e.task = 0;
      e.bytes_done = 0;
      e.speed = 0;
    }
  }
  // Without a runner, the result is make's own, so a failed creation returns false.
  if (!run_) return make(id);
  run_([this, id] {
    make(id);
    changed();
  });
  return true;
}

// Works on a copy of the entry so that renew or probe_size can run unlocked, then looks the slot
// up again, because it may have been removed in the meantime.
bool DownloadQueue::make(int id) {
  QueueEntry entry;
  bool address_fresh = false;
  {
    std::lock_guard lock(mutex_);
    const Slot* slot = find(id);
    if (slot == nullptr) return false;
    entry = slot->entry;
    address_fresh = slot->address_fresh;
  }
  FreshTask fresh;
  // An entry with an origin gets its address through renew, which is told whether the stored
  // address is still fresh; a plain entry reuses its url.
  if (entry.origin && routines_.renew) {
    fresh = routines_.renew(entry, address_fresh);
  } else if (!entry.url.empty()) {
    // The size is asked for again (the address may answer differently now), outside the lock:
    // start threads must not wait on this request.
    fresh.url = entry.url;
    fresh.size = engine_->probe_size(entry.url);
    fresh.usable = true;
  } else {
    fresh.failure = {FailureCause::other, 0, 0, 0, "no address to download from"};
  }

  std::lock_guard lock(mutex_);
  Slot* slot = find(id);
  // Deleted meanwhile: nothing is made.
  if (slot == nullptr) return false;
  // Cleared whatever the outcome, so a later run can try again.
  slot->in_flight = false;
  if (!fresh.usable) {
    slot->entry.state = EntryState::failed;
    slot->entry.failure = fresh.failure;
    if (!slot->entry.failure.failed()) slot->entry.failure.cause = FailureCause::other;
    slot->entry.failed_at_creation = true;
    slot->failure_told = false;
    return false;
  }
  slot->entry.url = fresh.url;
  // Paused meanwhile: made paused, it takes its file when started.
  return create_locked(*slot, fresh.size, slot->entry.state == EntryState::running);
}

// One polling pass. Under the lock it copies task progress into entries, computes speed, drops
// finished entries, reports failures and counts running and waiting entries; after the lock it
// calls the finished routines and starts waiting entries.
StepResult DownloadQueue::step(Pacing pacing) {
  StepResult result;
  std::vector<int> waiting;
  bool any_change = false;
  int free_slots = 0;
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    // Seconds since the last step, for the speed: with 2 s elapsed and bytes_done grown from 1000
    // to 5000, speed becomes 2000 bytes per second.
    const double seconds = std::chrono::duration<double>(now - last_step_).count();
    last_step_ = now;
    int running = 0;
    for (auto it = slots_.begin(); it != slots_.end();) {
      QueueEntry& e = it->entry;
      const QueueEntry before = e;
      if (e.task > 0 && !it->in_flight) {
        const TaskProgress record = progress_.get(e.task).value_or(TaskProgress{});
        // A record of all zeros, which is also what a missing record gives, leaves the shown
        // figures untouched, such as the restored ones of an entry.
        if (record.total_size > 0 || record.bytes_done > 0) {
          e.total = record.total_size;
          e.bytes_done = record.bytes_done;
        }
        // When bytes drop, as with a task made anew, no speed is computed this step and the old
        // value stays, never a negative one.
        if (seconds > 0 && e.bytes_done >= it->last_bytes)
          e.speed = static_cast<std::int64_t>(static_cast<double>(e.bytes_done - it->last_bytes) /
                                              seconds);
        it->last_bytes = e.bytes_done;
        if (record.failed && e.state == EntryState::running) {
          // A failed job transfers nothing more; it must not hold a slot.
          e.state = EntryState::failed;
          e.failure = record.failure;
          if (!e.failure.failed()) e.failure.cause = FailureCause::other;
          e.speed = 0;
          it->failure_told = false;
        } else if (record.finished) {
          // On the window's pace the slot stays taken for this step.
          if (pacing == Pacing::one_per_tick && e.state == EntryState::running) ++running;
          e.state = EntryState::finished;
          e.speed = 0;
          result.finished.push_back(e);
          it = slots_.erase(it);
          any_change = true;
          continue;
        }
      }
      // failure_told lets each failure appear in result.failed once, until a new failure clears
      // it.
      if (e.state == EntryState::failed && !it->failure_told) {
        it->failure_told = true;
        result.failed.push_back(e);
      }
      if (e.state == EntryState::running) ++running;
      if (e.state == EntryState::waiting) waiting.push_back(e.id);
      if (!(e == before)) any_change = true;
      ++it;
    }
    // Zero or negative when as many entries run as downnum allows, or more; then no waiting entry
    // starts.
    free_slots = limits_().downnum - running;
  }
  // Finished routines run outside the lock, so they may call back into the queue.
  for (const QueueEntry& e : result.finished) {
    if (routines_.finished) routines_.finished(e);
  }
  // The window tries its first waiting entry; the terminal fills every free slot, going on
  // past an entry whose task could not be made.
  for (std::size_t i = 0; i < waiting.size() && free_slots > 0; ++i) {
    if (pacing == Pacing::one_per_tick && i > 0) break;
    if (run(waiting[i])) --free_slots;
    any_change = true;
  }
  if (any_change) changed();
  return result;
}

void DownloadQueue::start(int id) {
  run(id);
  changed();
}

// An entry whose task make is still creating just shows paused; make then creates the task
// unstarted, because it checks for running.
void DownloadQueue::pause(int id) {
  {
    std::lock_guard lock(mutex_);
    Slot* slot = find(id);
    if (slot == nullptr) return;
    if (slot->entry.task > 0) engine_->pause_task(slot->entry.task);
    slot->entry.state = EntryState::paused;
    slot->entry.speed = 0;
  }
  changed();
}

// The slot is erased before the engine and file calls, which run outside the lock; a make still
// under way then finds no slot and creates nothing.
bool DownloadQueue::remove(int id) {
  QueueEntry entry;
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(slots_.begin(), slots_.end(),
                                 [id](const Slot& s) { return s.entry.id == id; });
    if (it == slots_.end()) return false;
    entry = it->entry;
    slots_.erase(it);
  }
  // The job lets go of its partial file as it ends; then the file and its record go, so the
  // download is neither continued by a later start nor in the way of a new one.
  if (entry.task > 0) engine_->end_task(entry.task);
  remove_partial_file(entry.path);
  if (routines_.removed) routines_.removed(entry);
  changed();
  return true;
}

// Runs paused entries in queue order until downnum of them have started; the rest become waiting,
// so step starts them as slots free. With downnum 2 and paused A, B, C, A and B run and C waits.
void DownloadQueue::start_all() {
  const int limit = limits_().downnum;
  std::vector<int> paused;
  {
    std::lock_guard lock(mutex_);
    for (const Slot& slot : slots_) {
      if (slot.entry.state == EntryState::paused) paused.push_back(slot.entry.id);
    }
  }
  // Entries already running do not count against downnum here.
  int started = 0;
  for (int id : paused) {
    if (started < limit) {
      if (run(id)) ++started;
      continue;
    }
    std::lock_guard lock(mutex_);
    if (Slot* slot = find(id)) slot->entry.state = EntryState::waiting;
  }
  changed();
}

// Every entry is marked paused, including waiting, failed and finished-but-unstepped ones.
void DownloadQueue::pause_all() {
  {
    std::lock_guard lock(mutex_);
    for (Slot& slot : slots_) {
      if (slot.entry.task > 0) engine_->pause_task(slot.entry.task);
      slot.entry.state = EntryState::paused;
      slot.entry.speed = 0;
    }
  }
  changed();
}

std::vector<QueueEntry> DownloadQueue::entries() const {
  std::lock_guard lock(mutex_);
  std::vector<QueueEntry> out;
  out.reserve(slots_.size());
  for (const Slot& slot : slots_)
    out.push_back(slot.entry);
  return out;
}

std::optional<QueueEntry> DownloadQueue::entry(int id) const {
  std::lock_guard lock(mutex_);
  const Slot* slot = find(id);
  if (slot == nullptr) return std::nullopt;
  return slot->entry;
}

std::size_t DownloadQueue::size() const {
  std::lock_guard lock(mutex_);
  return slots_.size();
}

int DownloadQueue::running_count() const {
  std::lock_guard lock(mutex_);
  return running_locked();
}

// True when an entry that has not failed targets `path`; failed entries do not hold their path.
bool DownloadQueue::writes(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return std::any_of(slots_.begin(), slots_.end(), [&](const Slot& s) {
    return s.entry.path == path && s.entry.state != EntryState::failed;
  });
}

std::chrono::steady_clock::time_point DownloadQueue::last_change() const {
  std::lock_guard lock(mutex_);
  return last_change_;
}

}  // namespace zarvex
