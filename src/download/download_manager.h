#pragma once
// The program's downloads in one object, owned by the desktop program's globals and by the
// terminal client: the settings, the download queue with the program's engine, the tagger and
// the finished list. It hands the queue what a song needs: a fresh address when a task is made
// anew, and, once a song's file is complete, its lyric file, its tags and a rebuilt finished
// list. Admissions run on start threads; the front end's thread steps the queue.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "download/finished_list.h"
#include "download/song_service.h"
#include "download/song_tagger.h"
#include "platform/ui_port.h"
#include "queue/download_queue.h"
#include "settings/settings.h"

namespace zarvex {

class DownloadManager {
 public:
  // `program_folder` is UTF-8; `ui` must outlive the manager. Settings are not loaded here.
  DownloadManager(std::string program_folder, std::unique_ptr<TaskEngine> engine, Ui& ui);
  // The same with the settings where `places` put them.
  DownloadManager(Places places, std::unique_ptr<TaskEngine> engine, Ui& ui);
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  SettingsStore& settings() { return settings_; }
  DownloadQueue& queue() { return queue_; }
  const DownloadQueue& queue() const { return queue_; }
  FinishedList& finished_list() { return finished_list_; }
  Ui& ui() { return ui_; }
  // Tags songs once their files are complete.
  SongTagger& tagger() { return tagger_; }

  using Runner = DownloadQueue::Runner;
  // How a task is made anew (a failed one started again, an unfinished download found in the
  // folder, a song admitted with its size request still to make): `run` carries its network
  // requests off the caller's thread, and `service` makes the song service that asks for the
  // address. Without a runner the work is done on the caller's thread; without a service an
  // address alone is asked for its size again. Set once, before the first step.
  void set_restart_routines(Runner run, std::function<std::unique_ptr<SongService>()> service);

  // Lists the unfinished song downloads whose partial files lie in the download folder as
  // paused entries, each to be continued with a fresh address when started; the number of
  // entries added. A download already listed, or whose partial file a task holds, is left out.
  std::size_t list_unfinished_downloads();
  // Stops every task and waits until their partial files and records are saved (the exit).
  void end_all_tasks() { queue_.end_all(); }

  // True when `folder` holds a finished file named exactly `file_name` (GBK), or a listed task
  // that has not failed writes it. A partial file alone is none: its download is continued.
  bool task_exists(std::string_view folder, std::string_view file_name) const;
  // Held by a start thread from its duplicate check to its admission, so two choices of the
  // same song cannot both pass the check.
  std::mutex& admission_mutex() { return admission_mutex_; }
  // The lyric file (bytes as the file holds them) a song's download writes once its file is
  // complete; a later order for the same song replaces an earlier one.
  void expect_lyric_file(const std::string& song_path, std::string bytes);
  void forget_lyric_file(const std::string& song_path);

  // "删除任务" on entry `id`: asks, then ends the task (its partial file goes). True when the
  // entry went.
  bool delete_task(int id);
  // Rebuilds the finished list from the download folder; "删除文件" on one of its files.
  void refresh_finished_list();
  bool delete_finished_file(const FinishedFile& file);

 private:
  FreshTask renew(const QueueEntry& entry, bool address_fresh);
  void song_finished(const QueueEntry& entry);
  void song_dropped(const QueueEntry& entry);

  SettingsStore settings_;
  Ui& ui_;
  FinishedList finished_list_;
  std::mutex admission_mutex_;
  std::function<std::unique_ptr<SongService>()> song_service_;
  mutable std::mutex lyrics_mutex_;
  std::map<std::string, std::string> lyric_files_;  // guarded; bytes by song path
  SongTagger tagger_{ui_};
  // Last, so it goes first: its tasks' ends call into the tagger and the lists.
  DownloadQueue queue_;
};

}  // namespace zarvex
