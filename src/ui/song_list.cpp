#include "ui/song_list.h"

#include "platform/codepage.h"

namespace zarvex {

SongList::SongList()
    : table_({gbk_from_utf8("质量"), gbk_from_utf8("歌曲名"), gbk_from_utf8("歌手"),
              gbk_from_utf8("专辑")}) {}

void SongList::arrived(std::vector<SongRow> songs) {
  std::lock_guard lock(mutex_);
  songs_ = std::move(songs);
  table_.clear();
  table_.edit([this](std::vector<ListRow>& rows) {
    for (const SongRow& song : songs_) {
      // Column 0 shows the quality mark only.
      rows.push_back(ListRow{{"", song.title, song.singer, song.album}, quality_mark(song)});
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
  if (row < 0 || static_cast<std::size_t>(row) >= songs_.size()) return std::nullopt;
  return songs_[static_cast<std::size_t>(row)];
}

}  // namespace zarvex
