#pragma once
// One download of the queue as the front ends see it: typed, copied out of the queue under its
// lock. The front ends build their own rows from it (status words, size and percent texts, the
// failure's reason in their own words).

#include <cstdint>
#include <optional>
#include <string>

#include "engine/task_failure.h"
#include "queue/song_origin.h"

namespace zarvex {

enum class EntryState {
  waiting,   // admitted or released, waits for a free slot; counts against no limit
  running,   // told to run (or its task is being made); counts against downnum
  paused,    // paused by the user; the scheduler never starts it on its own
  failed,    // its task could not be made, or its job ended without the whole file
  finished,  // its file is complete (reported once, as the entry leaves the queue)
};

struct QueueEntry {
  int id = 0;    // 1, 2, … in admission order, never reused in a run
  int task = 0;  // the engine's task number; 0 while it has none (a task made anew gets another)
  std::string name;                  // the base name the lists show (GBK)
  std::string path;                  // the file being written (GBK)
  std::string url;                   // the media address; empty until one is asked for
  std::optional<SongOrigin> origin;  // the song; none for a download of an address alone
  EntryState state = EntryState::waiting;
  std::int64_t bytes_done = 0;
  std::int64_t total = 0;           // 0 until the size is known
  std::int64_t speed = 0;           // bytes per second between the scheduler's last two looks
  TaskFailure failure;              // why it failed
  bool failed_at_creation = false;  // no task could be made (else the task's job failed)

  bool operator==(const QueueEntry&) const = default;
};

}  // namespace zarvex
