#pragma once
// What tests read of a download queue: its states as letters and an entry's id by position.

#include <string>

#include "queue/download_queue.h"

namespace zarvex::test {

// R running, W waiting, P paused, F failed, in list order.
inline std::string state_letters(const DownloadQueue& queue) {
  std::string s;
  for (const QueueEntry& e : queue.entries()) {
    switch (e.state) {
      case EntryState::running:
        s += 'R';
        break;
      case EntryState::waiting:
        s += 'W';
        break;
      case EntryState::paused:
        s += 'P';
        break;
      case EntryState::failed:
        s += 'F';
        break;
      case EntryState::finished:
        s += '?';
        break;
    }
  }
  return s;
}

// The id of the entry at `position` (from 0); 0 when there is none.
inline int id_at(const DownloadQueue& queue, std::size_t position) {
  const auto entries = queue.entries();
  return position < entries.size() ? entries[position].id : 0;
}

}  // namespace zarvex::test
