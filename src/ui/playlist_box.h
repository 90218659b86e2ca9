#pragma once
// The playlist box's items: the names of the playlists a worker handed over, in box order,
// with the first item selected. The box shows the table; only the user's own choice of an
// item loads songs.

#include <vector>

#include "service/playlists.h"
#include "ui/list_table.h"

namespace zarvex {

class PlaylistBox : public PlaylistListener {
 public:
  ListTable& table() { return table_; }
  // Any thread.
  void arrived(std::vector<Playlist> playlists) override;

 private:
  ListTable table_{{""}};
};

}  // namespace zarvex
