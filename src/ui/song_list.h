#pragma once
// A song list of the main window (the search results, the songs of a playlist): the listed
// songs a worker handed over and the table the list view shows of them, replaced together, so
// the song behind a selected row is the one the row shows. Columns: the quality mark, 歌曲名,
// 歌手, 专辑.

#include <mutex>
#include <optional>
#include <vector>

#include "service/song_row.h"
#include "ui/list_table.h"

namespace zarvex {

class SongList : public SongListListener {
 public:
  SongList();

  ListTable& table() { return table_; }

  // Replaces the songs and the rows (the selection goes); any thread.
  void arrived(std::vector<SongRow> songs) override;

  std::vector<SongRow> songs() const;
  // A copy of the song of the selected row; nullopt when no row is selected.
  std::optional<SongRow> selected_song() const;

  // The check boxes of batch mode, one per song; new songs arrive unchecked.
  bool checked(std::size_t row) const;
  void set_checked(std::size_t row, bool checked);
  void set_all_checked(bool checked);
  // Copies of the checked songs, in list order.
  std::vector<SongRow> checked_songs() const;

 private:
  mutable std::mutex mutex_;  // taken before the table's own lock
  std::vector<SongRow> songs_;
  std::vector<bool> checked_;  // one per song
  ListTable table_;
};

}  // namespace zarvex
