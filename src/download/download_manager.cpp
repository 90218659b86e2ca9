#include "download/download_manager.h"

#include <algorithm>
#include <vector>

#include "download/download_start.h"
#include "download/file_naming.h"
#include "download/lyric_file.h"
#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "queue/song_origin.h"

namespace zarvex {
namespace {

// Bytes of the blocks a partial file's record lists as whole.
std::int64_t recorded_bytes(const ControlRecord& record) {
  std::int64_t done = 0;
  for (std::size_t i = 0; i < record.done.size(); ++i) {
    if (record.done[i] == 0) continue;
    const auto start = static_cast<std::int64_t>(i) * record.block_size;
    done += std::min(record.block_size, record.identity.size - start);
  }
  return done;
}

// "<folder>/<base>.lrc" for the song at `path`.
std::string lyric_path_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".lrc";
  return path.substr(0, dot) + ".lrc";
}

}  // namespace

DownloadManager::DownloadManager(std::string program_folder, std::unique_ptr<TaskEngine> engine,
                                 Ui& ui)
    : DownloadManager(portable_places(program_folder), std::move(engine), ui) {}

DownloadManager::DownloadManager(Places places, std::unique_ptr<TaskEngine> engine, Ui& ui)
    : settings_(std::move(places)), ui_(ui), queue_(std::move(engine), [this] {
        const Settings s = settings_.snapshot();
        return QueueLimits{s.downnum, s.downth};
      }) {
  // The finished list shows a song once the tagger has replaced it, at its tagged size.
  tagger_.set_done_listener([this](const std::string&) { refresh_finished_list(); });
  set_restart_routines(nullptr, nullptr);
}

void DownloadManager::set_restart_routines(Runner run,
                                           std::function<std::unique_ptr<SongService>()> service) {
  song_service_ = std::move(service);
  QueueRoutines routines;
  if (song_service_) {
    routines.renew = [this](const QueueEntry& entry, bool address_fresh) {
      return renew(entry, address_fresh);
    };
  }
  routines.finished = [this](const QueueEntry& entry) { song_finished(entry); };
  routines.removed = [this](const QueueEntry& entry) { song_dropped(entry); };
  queue_.set_routines(std::move(routines), std::move(run));
}

FreshTask DownloadManager::renew(const QueueEntry& entry, bool address_fresh) {
  const std::unique_ptr<SongService> service = song_service_();
  FreshTask fresh;
  if (address_fresh) {
    // Its slot is free: the size request goes out on a connection the slot's last download
    // left open.
    SizeProbe size;
    fresh.failure = probe_song_size(*this, *service, entry.url, size);
    fresh.usable = !fresh.failure.failed();
    fresh.url = entry.url;
    fresh.size = size;
    return fresh;
  }
  // The address's key expires: a song's download asks for a fresh address, as at its start.
  const SongOrigin& origin = *entry.origin;
  const SongMedia media = resolve_song_media(*this, *service, origin.quality, origin.mid,
                                             origin.media_mid, origin.title);
  if (media.outcome != StartOutcome::admitted) {
    fresh.failure = media.failure;
    return fresh;
  }
  fresh.usable = true;
  fresh.url = media.address;
  fresh.size = media.size;
  const Settings settings = settings_.snapshot();
  // A song continued in a later run gets its lyric file and its tags like one started in this
  // run (its start's orders went with that run); given before the task exists, so no step sees
  // it finish first.
  if (settings.downlrc || settings.tags) {
    const std::string lyrics = service->fetch_lyrics(origin.id);
    if (settings.downlrc) expect_lyric_file(entry.path, lyric_file_bytes(lyrics, settings.lrccode));
    if (settings.tags) {
      tagger_.expect(tag_order(entry.path, origin, lyrics, *service));
    }
  }
  return fresh;
}

void DownloadManager::expect_lyric_file(const std::string& song_path, std::string bytes) {
  std::lock_guard lock(lyrics_mutex_);
  lyric_files_[song_path] = std::move(bytes);
}

void DownloadManager::song_finished(const QueueEntry& entry) {
  std::optional<std::string> lyrics;
  {
    std::lock_guard lock(lyrics_mutex_);
    const auto it = lyric_files_.find(entry.path);
    if (it != lyric_files_.end()) {
      lyrics = std::move(it->second);
      lyric_files_.erase(it);
    }
  }
  // Written once the song is complete, so a song that never arrives leaves no lyric file.
  if (lyrics) write_file(lyric_path_of(entry.path), *lyrics);
  // A song the tagger takes is listed once its tags are in; any other, now.
  if (!tagger_.finished(entry.path)) refresh_finished_list();
}

void DownloadManager::forget_lyric_file(const std::string& song_path) {
  std::lock_guard lock(lyrics_mutex_);
  lyric_files_.erase(song_path);
}

void DownloadManager::song_dropped(const QueueEntry& entry) {
  tagger_.forget(entry.path);
  forget_lyric_file(entry.path);
}

std::size_t DownloadManager::list_unfinished_downloads() {
  static const std::string suffix = ".part.ctl";
  const std::string folder = settings_.snapshot().setdir;
  std::vector<std::string> names;
  list_folder_files(folder, "*" + suffix, names, false);
  std::sort(names.begin(), names.end());
  std::size_t added = 0;
  for (const std::string& name : names) {
    const std::string file_name = name.substr(0, name.size() - suffix.size());
    const std::string path = join_folder(folder, file_name);
    const std::optional<std::string> text = read_file(record_path(path));
    const std::optional<ControlRecord> record = text ? decode_record(*text) : std::nullopt;
    if (!record) continue;
    // Only a song's download can be continued: its address must be asked for anew.
    const std::optional<SongOrigin> origin = decode_song_origin(record->note);
    if (!origin || !path_exists(partial_path(path)) || partial_file_busy(path)) continue;
    std::lock_guard lock(admission_mutex_);
    if (task_exists(folder, file_name)) continue;
    queue_.admit_paused({origin->base_name, path, "", origin}, recorded_bytes(*record),
                        record->identity.size > 0 ? record->identity.size : 0);
    ++added;
  }
  return added;
}

bool DownloadManager::task_exists(std::string_view folder, std::string_view file_name) const {
  // A file under the name is finished: the engine renames only a complete file to it. A
  // partial file of an earlier download is no duplicate: the new task continues it.
  std::vector<std::string> names;
  list_folder_files(folder, "*.*", names, false);
  if (std::find(names.begin(), names.end(), file_name) != names.end()) return true;
  return queue_.writes(join_folder(folder, file_name));
}

bool DownloadManager::delete_task(int id) {
  static const std::string question = gbk_from_utf8("确定删除本下载任务吗？");
  if (!queue_.entry(id) || !ui_.ask_yes_no(question)) return false;
  return queue_.remove(id);
}

void DownloadManager::refresh_finished_list() {
  finished_list_.refresh(settings_.snapshot().setdir);
}

bool DownloadManager::delete_finished_file(const FinishedFile& file) {
  const std::string setdir = settings_.snapshot().setdir;
  return zarvex::delete_finished_file(finished_list_, file, setdir, ui_, [&](const std::string& p) {
    // A song the tagger is working on is deleted after its tags are in, never put back.
    tagger_.settle(p);
  });
}

}  // namespace zarvex
