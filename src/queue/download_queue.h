#pragma once
// The download queue: the downloads as typed entries, their engine tasks, and the one scheduler
// both front ends run. It knows tasks, not songs: whoever admits an entry (the song start)
// hands it the routines a song needs — how a task is made anew with a fresh address, what is
// done once an entry's file is complete or an entry is removed.
//
// Threads: admissions come from start threads; the scheduler (step), the controls and the
// queries may be called from any thread, the scheduler and the controls from one at a time (the
// GUI thread, or the terminal client's loop). The engine reports into the progress list from
// its threads. Every routine and listener is called without the queue's lock held; they may
// read the queue.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "queue/queue_entry.h"
#include "queue/task_engine.h"
#include "queue/task_progress.h"

namespace zarvex {

// How many downloads run at once (downnum) and with how many connections each (downth); read
// at every admission and step, so a change of the settings takes effect at once.
struct QueueLimits {
  int downnum = 3;
  int downth = 3;
};

// How the scheduler fills free slots.
enum class Pacing {
  // At most one waiting entry is started per step, and an entry that finished in a step still
  // holds its slot in it: the slot is used one step later (the window's one-second tick).
  one_per_tick,
  // A freed slot is filled in the same step, with as many waiting entries as there are free
  // slots (the terminal client, which steps whenever a task ends).
  at_once,
};

// A fresh address and size for an entry whose task is to be made (anew).
struct FreshTask {
  bool usable = false;  // else `failure` says why (the user may also have been told already)
  std::string url;
  SizeProbe size;
  TaskFailure failure;
};

struct QueueRoutines {
  // Asks for the entry's address and size: a song's fresh address (its key expires), or, with
  // `address_fresh`, only the size of the address it was admitted with. Network requests: runs
  // on the runner, never under the queue's lock. Not set, or for an entry without an origin,
  // the engine asks the entry's own address for its size again.
  std::function<FreshTask(const QueueEntry& entry, bool address_fresh)> renew;
  // The entry's file is complete under its final name; the entry has left the queue.
  std::function<void(const QueueEntry& entry)> finished;
  // The entry left the queue without its file (the user deleted it).
  std::function<void(const QueueEntry& entry)> removed;
};

// What one step of the scheduler saw, in list order.
struct StepResult {
  std::vector<QueueEntry> finished;  // left the queue with their files complete
  std::vector<QueueEntry> failed;    // failed since the last step
};

// What an admission made: the entry's id, or 0 with the reason (no entry was added).
struct Admitted {
  int id = 0;
  TaskFailure failure;
};

class DownloadQueue {
 public:
  // Runs a routine away from the caller's thread (the desktop program's worker threads).
  using Runner = std::function<void(std::function<void()>)>;

  DownloadQueue(std::unique_ptr<TaskEngine> engine, std::function<QueueLimits()> limits);
  // Ends what still runs (its records saved), then the engine.
  ~DownloadQueue();
  DownloadQueue(const DownloadQueue&) = delete;
  DownloadQueue& operator=(const DownloadQueue&) = delete;

  // Set once, before the first admission. Without a runner, tasks made anew are made on the
  // caller's thread.
  void set_routines(QueueRoutines routines, Runner run = nullptr);
  // Called after every change of the entries (any thread; keep it quick).
  void set_on_change(std::function<void()> listener);
  // Called on an engine thread each time a task's job ends, finished or failed. Set it before
  // the first admission; it must be quick and must not call the queue.
  void set_task_end_listener(std::function<void()> listener);

  struct Admission {
    std::string name;  // GBK
    std::string path;  // GBK
    std::string url;
    std::optional<SongOrigin> origin;
  };
  // Makes the entry's task from `size` (what a size request of its address answered): running
  // when fewer than downnum entries run, else waiting with its task paused.
  Admitted admit(const Admission& admission, const SizeProbe& size);
  // An entry whose size request is still to be made: it waits, and its task is made (renew with
  // address_fresh) once its slot frees.
  int admit_waiting(const Admission& admission);
  // An unfinished download found on disk, paused, showing what its record lists as done; its
  // task is made (renew) when the user starts it.
  int admit_paused(const Admission& admission, std::int64_t bytes_done, std::int64_t total);

  // The scheduler: takes in the engine's reports (bytes, speed), takes finished entries out of
  // the queue (calling `finished` for each), marks failed ones, and starts waiting entries while
  // fewer than downnum run, paced as asked.
  StepResult step(Pacing pacing);

  // The user's controls. start runs the entry whatever downnum says; a failed entry, or one
  // without a task, gets its task made anew. remove stops the entry's job (its partial file
  // freed), takes the entry out of the queue and deletes its partial file and record (never a
  // finished file); false when there is no such entry. "全部开始" starts paused entries up to
  // downnum and lets the rest wait; "全部暂停" pauses every entry.
  void start(int id);
  void pause(int id);
  bool remove(int id);
  void start_all();
  void pause_all();

  // Queries, any thread.
  std::vector<QueueEntry> entries() const;
  std::optional<QueueEntry> entry(int id) const;
  std::size_t size() const;
  int running_count() const;
  // True when a listed entry that has not failed writes `path` (GBK).
  bool writes(const std::string& path) const;
  // When the entries last changed (an admission, a control, bytes or a state in a step).
  std::chrono::steady_clock::time_point last_change() const;

  // The engine's own size request; a network request.
  SizeProbe probe_size(const std::string& url) { return engine_->probe_size(url); }
  // Stops every task and waits until their partial files and records are saved (the exit).
  void end_all() { engine_->end_all(); }

 private:
  struct Slot;
  static Slot slot_for(const Admission& admission);
  Slot* find(int id);              // under mutex_
  const Slot* find(int id) const;  // under mutex_
  int add(Slot slot);              // under mutex_; the new id
  int running_locked() const;      // under mutex_
  // Runs the entry: resumes its task, or has it made anew. Returns false when the task could
  // not be made on the caller's thread.
  bool run(int id);
  // The requests and the creation of the entry's task; the entry runs, or waits paused when it
  // was paused meanwhile.
  bool make(int id);
  // Creates the engine task for `slot` (under mutex_); false with the slot failed.
  bool create_locked(Slot& slot, const SizeProbe& size, bool start_now);
  void changed();  // calls the listener; mutex_ not held

  std::function<QueueLimits()> limits_;
  QueueRoutines routines_;
  Runner run_;
  std::mutex listener_mutex_;
  std::function<void()> on_change_;  // guarded by listener_mutex_
  std::function<void()> task_end_listener_;
  TaskProgressList progress_;

  mutable std::mutex mutex_;
  std::vector<Slot> slots_;                            // guarded; in list order
  int last_id_ = 0;                                    // guarded
  std::chrono::steady_clock::time_point last_change_;  // guarded
  std::chrono::steady_clock::time_point last_step_;    // guarded

  // Last, so it goes first: its jobs report into progress_ until the engine has ended them.
  std::unique_ptr<TaskEngine> engine_;
};

}  // namespace zarvex
