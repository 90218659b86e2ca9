#pragma once
// The finished-files list: the music files found in the download folder as typed records,
// rebuilt from the folder on demand, and the deletion of one of them. The folder listing also
// serves the duplicate check of a new download. Texts and paths are GBK; paths use "/".

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_port.h"

namespace zarvex {

// One music file of the download folder, as the finished list shows it.
struct FinishedFile {
  std::string name;       // the file name without its extension (GBK)
  std::string file_name;  // the file name as the folder holds it (GBK)
  std::int64_t size = 0;  // bytes
  std::string format;     // "mp3", "ape" or "flac"
  bool lyrics = false;    // a lyric file of the same name lies beside it

  bool operator==(const FinishedFile&) const = default;
};

// Appends the bare names (full_path false) or folder + "/" + name (true) of the files in
// `folder` matching `pattern` ("*" and "?" wildcards; "*.*" matches every name, as it always
// has); sub-folders are not searched. Returns the list's size afterwards.
std::size_t list_folder_files(std::string_view folder, std::string_view pattern,
                              std::vector<std::string>& out, bool full_path);

// The mp3, ape and flac files of `folder`, in the folder listing's order; hidden files (a
// tagger's working copy ".NAME.mp3.tagging") and partial downloads are none.
std::vector<FinishedFile> list_finished_files(std::string_view folder);

// The finished-files list: rebuilt from the folder on demand, read by the front ends. Any
// thread; the change listener runs after each change, without the list's lock.
class FinishedList {
 public:
  void refresh(std::string_view folder);
  std::vector<FinishedFile> files() const;
  // Takes `file` out of the list (it was deleted); false when it is not listed.
  bool remove(const FinishedFile& file);
  void set_on_change(std::function<void()> listener);

 private:
  void changed();

  mutable std::mutex mutex_;
  std::vector<FinishedFile> files_;  // guarded
  std::mutex listener_mutex_;
  std::function<void()> on_change_;  // guarded by listener_mutex_
};

// The file name of a path (after the last "/"), with or without its extension (the part from
// the name's last ".").
std::string file_base_name(std::string_view path, bool with_extension);

// "删除文件" on `file` of the list: asks, calls `before_delete` with the song's path (GBK), then
// deletes the song file (not its lyrics) from `setdir`. The file leaves the list only when it
// was deleted; a failure says why ("删除歌曲失败"). True when the file was deleted.
bool delete_finished_file(FinishedList& list, const FinishedFile& file, std::string_view setdir,
                          Ui& ui, const std::function<void(const std::string&)>& before_delete);

}  // namespace zarvex
