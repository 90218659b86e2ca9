#include "download/finished_list.h"

#include <algorithm>
#include <set>

#include "download/file_naming.h"
#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "text/text_gbk.h"

namespace zarvex {
namespace {

// "?" matches one character (one, two or four bytes), "*" any run of characters.
bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() == '*') {
    for (std::size_t pos = 0;; pos += gbk_char_size(name, pos)) {
      if (wildcard_match(pattern.substr(1), name.substr(pos))) return true;
      if (pos >= name.size()) return false;
    }
  }
  if (name.empty()) return false;
  const std::size_t n = gbk_char_size(name, 0);
  if (pattern.front() == '?') return wildcard_match(pattern.substr(1), name.substr(n));
  const std::size_t p = gbk_char_size(pattern, 0);
  if (p != n || pattern.substr(0, p) != name.substr(0, n)) return false;
  return wildcard_match(pattern.substr(p), name.substr(n));
}

// A download's partial file ("x.mp3.part"), its record ("x.mp3.part.ctl") and the record's
// temporary twin are no finished songs.
bool is_partial_download(std::string_view lower_name) {
  constexpr std::string_view part = ".part";
  return (lower_name.size() > part.size() &&
          lower_name.substr(lower_name.size() - part.size()) == part) ||
         lower_name.find(".part.ctl") != std::string_view::npos;
}

std::string_view format_of(std::string_view name) {
  const std::string lower = ascii_lower(name);
  // A hidden file is no song of the list: the tagger's working copy is one.
  if (name.empty() || name.front() == '.' || is_partial_download(lower)) return {};
  if (gbk_contains(lower, ".mp3")) return "mp3";
  if (gbk_contains(lower, ".ape")) return "ape";
  if (gbk_contains(lower, ".flac")) return "flac";
  return {};
}

std::string gbk(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// The extension of a file name, "." included and in lower case; "" without one.
std::string lower_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string() : ascii_lower(name.substr(dot));
}

// The name of the file in `folder` listed as `base` + "." + `format`, whatever the case of its
// extension (players and other tools write "Song.MP3"); the listed spelling when none is there.
std::string listed_file(std::string_view folder, const std::string& base,
                        const std::string& format) {
  for (const std::string& name : list_files(folder)) {
    if (file_base_name(name, false) == base && lower_extension(name) == "." + format) return name;
  }
  return base + "." + format;
}

}  // namespace

std::size_t list_folder_files(std::string_view folder, std::string_view pattern,
                              std::vector<std::string>& out, bool full_path) {
  const std::string_view effective = pattern == "*.*" ? std::string_view("*") : pattern;
  for (std::string& name : list_files(folder)) {
    if (!wildcard_match(effective, name)) continue;
    out.push_back(full_path ? join_folder(folder, name) : std::move(name));
  }
  return out.size();
}

std::vector<FinishedFile> list_finished_files(std::string_view folder) {
  std::vector<std::string> names;
  list_folder_files(folder, "*.*", names, false);
  // Lyrics beside a song count whatever the case of their extension ("Song.LRC").
  std::set<std::string> with_lyrics;
  for (const std::string& name : names) {
    if (lower_extension(name) == ".lrc") with_lyrics.insert(file_base_name(name, false));
  }
  std::vector<FinishedFile> files;
  for (const std::string& name : names) {
    const std::string_view format = format_of(name);
    if (format.empty()) continue;
    const std::string base = file_base_name(name, false);
    const std::int64_t size = file_size(join_folder(folder, name));
    files.push_back(
        {base, name, size < 0 ? 0 : size, std::string(format), with_lyrics.count(base) > 0});
  }
  return files;
}

void FinishedList::refresh(std::string_view folder) {
  std::vector<FinishedFile> files = list_finished_files(folder);
  {
    std::lock_guard lock(mutex_);
    files_ = std::move(files);
  }
  changed();
}

std::vector<FinishedFile> FinishedList::files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

bool FinishedList::remove(const FinishedFile& file) {
  {
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(files_.begin(), files_.end(), [&](const FinishedFile& f) {
      return f.name == file.name && f.format == file.format;
    });
    if (it == files_.end()) return false;
    files_.erase(it);
  }
  changed();
  return true;
}

void FinishedList::set_on_change(std::function<void()> listener) {
  std::lock_guard lock(listener_mutex_);
  on_change_ = std::move(listener);
}

void FinishedList::changed() {
  std::function<void()> listener;
  {
    std::lock_guard lock(listener_mutex_);
    listener = on_change_;
  }
  if (listener) listener();
}

std::string file_base_name(std::string_view path, bool with_extension) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!with_extension) {
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
  }
  return std::string(name);
}

bool delete_finished_file(FinishedList& list, const FinishedFile& file, std::string_view setdir,
                          Ui& ui, const std::function<void(const std::string&)>& before_delete) {
  const std::string question = gbk("确定从硬盘中删除歌曲 ") + file.name + gbk(" 吗？");
  if (!ui.ask_yes_no(question)) return false;
  const std::string path = join_folder(setdir, listed_file(setdir, file.name, file.format));
  // A task (of this program or another) is writing the song anew: stopping another program's
  // download is not ours to do, so the delete is refused alike for both, and nothing is lost
  // that the user did not mean to lose.
  if (partial_file_busy(path)) {
    ui.message(gbk("这首歌还在下载，暂时不能删除"));
    return false;
  }
  if (before_delete) before_delete(path);
  if (!delete_file(path)) {
    ui.message(gbk("删除歌曲失败"));
    return false;
  }
  // A partial file left beside the song goes with it.
  remove_partial_file(path);
  // The list may have been rebuilt while the question was open: the file leaves it wherever
  // it stands now.
  list.remove(file);
  return true;
}

}  // namespace zarvex
