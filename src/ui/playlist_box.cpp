/*
 * Replaces the box's rows with one row per playlist name, and selects the first row when any
 * arrived.
 */
#include "ui/playlist_box.h"

namespace zarvex {

void PlaylistBox::arrived(std::vector<Playlist> playlists) {
  table_.clear();
  table_.edit([&playlists](std::vector<ListRow>& items) {
    for (const Playlist& playlist : playlists)
      items.push_back(ListRow{{playlist.diss_name}, -1, {}});
  });
  if (!playlists.empty()) table_.set_selected(0);
}

}  // namespace zarvex
