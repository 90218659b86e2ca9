/*
 * Keeps the listed songs, their check marks and the table rows under one mutex, and replaces all
 * three together when a worker hands over a list. Each accessor returns copies, so callers hold no
 * reference into state that another thread may replace.
 */
#include "ui/song_list.h"

#include "platform/codepage.h"

namespace zarvex {

SongList::SongList()
    : table_({gbk_from_utf8("质量"), gbk_from_utf8("歌曲名"), gbk_from_utf8("歌手"),
              gbk_from_utf8("专辑")}) {}

void SongList::arrived(std::vector<SongRow> songs) {
  std::lock_guard lock(mutex_);
  songs_ = std::move(songs);
  // Check marks are resized with the songs, keeping one per song as checked_songs expects.
  checked_.assign(songs_.size(), false);
  table_.clear();
  table_.edit([this](std::vector<ListRow>& rows) {
    for (const SongRow& song : songs_) {
      // Column 0 shows the quality mark only.
      rows.push_back(ListRow{{"", song.title, song.singer, song.album}, quality_mark(song), {}});
    }
  });
}

std::vector<SongRow> SongList::songs() const {
  std::lock_guard lock(mutex_);
  return songs_;
}

std::optional<SongRow> SongList::selected_song() const {
  std::lock_guard lock(mutex_);
  const int row = table_.selected();
  // A selection past the end of the songs, or no selection (a negative row), yields nullopt.
  if (row < 0 || static_cast<std::size_t>(row) >= songs_.size()) return std::nullopt;
  return songs_[static_cast<std::size_t>(row)];
}

bool SongList::checked(std::size_t row) const {
  std::lock_guard lock(mutex_);
  return row < checked_.size() && checked_[row];
}

// An out-of-range row is ignored.
void SongList::set_checked(std::size_t row, bool checked) {
  std::lock_guard lock(mutex_);
  if (row < checked_.size()) checked_[row] = checked;
}

void SongList::set_all_checked(bool checked) {
  std::lock_guard lock(mutex_);
  checked_.assign(songs_.size(), checked);
}

std::vector<SongRow> SongList::checked_songs() const {
  std::lock_guard lock(mutex_);
  std::vector<SongRow> songs;
  for (std::size_t i = 0; i < songs_.size(); ++i) {
    if (checked_[i]) songs.push_back(songs_[i]);
  }
  return songs;
}

}  // namespace zarvex
