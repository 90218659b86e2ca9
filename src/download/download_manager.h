#pragma once
// The program's download state in one object, owned by the desktop program's App and by the
// terminal client: the settings, the download list, the finished-files list, the task
// progress list and the engine. The timer tick and the list actions run on one thread (the
// GUI thread, or the terminal client's loop); admissions run on start threads.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "download/song_service.h"
#include "download/song_tagger.h"
#include "queue/task_engine.h"
#include "queue/task_progress.h"
#include "platform/list_table.h"
#include "platform/ui_port.h"
#include "settings/settings.h"

namespace zarvex {

// Where a task stands: as its row's status says while it is listed; finished once the tick
// removed its row at 100%.
enum class ListedState { waiting, running, paused, failed, finished };

// One task as a front end without a list of its own (the terminal client) follows it.
struct TaskStatus {
  int task = 0;      // the engine's task number; a failed task started anew gets a new one
  std::string name;  // the base name the list shows (GBK)
  ListedState state = ListedState::waiting;
  std::int64_t bytes_done = 0;
  std::int64_t total = 0;  // 0 until the engine reported the size

  bool operator==(const TaskStatus&) const = default;
};

class DownloadManager {
 public:
  // `program_folder` is UTF-8; `ui` must outlive the manager. Settings are not loaded here.
  DownloadManager(std::string program_folder, std::unique_ptr<TaskEngine> engine, Ui& ui);
  // The same with the settings where `places` put them.
  DownloadManager(Places places, std::unique_ptr<TaskEngine> engine, Ui& ui);
  DownloadManager(const DownloadManager&) = delete;
  DownloadManager& operator=(const DownloadManager&) = delete;

  SettingsStore& settings() { return settings_; }
  ListTable& download_list() { return download_list_; }
  ListTable& finished_list() { return finished_list_; }
  TaskProgressList& progress() { return progress_; }
  Ui& ui() { return ui_; }
  // Tags songs once the tick has seen them finish.
  SongTagger& tagger() { return tagger_; }

  // The report routine handed to the engine: fills the task progress list.
  ReportRoutine report_routine();

  // Runs a routine away from the caller's thread; the desktop program's worker threads.
  using Runner = std::function<void(std::function<void()>)>;
  // How a task is made anew (a failed one started again, an unfinished download found in the
  // folder): `run` carries its network requests (a fresh media address, the size request) off
  // the list's thread, and `service` makes the song service that asks for the address. Without
  // a runner the work is done on the caller's thread; without a service an address alone is
  // asked for its size again. Set once, before the first tick.
  void set_restart_routines(Runner run, std::function<std::unique_ptr<SongService>()> service);

  // Lists the unfinished song downloads whose partial files lie in the download folder as
  // paused rows ("已暂停"), each to be continued with a fresh address when started; the number
  // of rows added. A download already listed, or whose partial file a task holds, is left out.
  std::size_t list_unfinished_downloads();
  // Stops every task and waits until their partial files and records are saved (the exit).
  void end_all_tasks() { engine_->end_all(); }

  // True when `folder` holds a finished file named exactly `file_name` (GBK), or a listed task
  // that has not failed writes it. A partial file alone is none: its download is continued.
  bool task_exists(std::string_view folder, std::string_view file_name) const;
  int count_running_tasks() const;
  // The engine's own size request for `url`; a network request, made outside the admission lock.
  SizeProbe probe_size(const std::string& url) { return engine_->probe_size(url); }
  // Creates the engine task from `size` (what a size request of `url` answered; no request is
  // made) and appends its row; the task number, or -1 (after the message
  // "哎呀呀，创建下载任务失败了") when the engine refused it.
  // `note` says what the download is of (queue/song_origin.h).
  int admit_task(const std::string& url, const SizeProbe& size, const std::string& path,
                 const std::string& base_name, bool start_now, const std::string& note = {});
  // Appends a waiting row ("等待下载") for the song at `url` whose size request is still to be
  // made: the row gets its task once its slot frees (refill_slots, tick), after the size
  // request, which the song service makes; "当前选择歌曲无法下载…" then fails the row. The
  // number below 0 that stands for it in its task column.
  int admit_waiting_song(const std::string& url, const std::string& path,
                         const std::string& base_name, const std::string& note);
  // Held by a start thread from its duplicate check to its admission, so two choices of the
  // same song cannot both pass the check.
  std::mutex& admission_mutex() { return admission_mutex_; }

  // The one-second tick: status part 3, size and percent columns, removal of finished rows
  // (with a rebuild of the finished list), failed tasks marked, one waiting task started.
  void tick();
  // The terminal client's queue, between the ticks: the rows of finished tasks go (as the
  // tick removes them at 100%), failed tasks are marked, and waiting tasks start, in list
  // order, until downnum run, all at once: a slot is filled the moment it frees (the window's
  // tick starts one task per tick). Runs on the tick's thread; the tasks whose rows went, in
  // list order.
  std::vector<TaskStatus> refill_slots();
  // `listener` is called on an engine thread each time a task's job ends, finished or failed.
  // Set it before the first task is admitted; it must be quick and must not call the manager.
  void set_task_end_listener(std::function<void()> listener);
  // "全部开始", "全部暂停".
  void start_all();
  void pause_all();
  // "开始下载", "暂停下载", "删除任务" on the row the user chose. A failed task is created
  // anew for the same file when started. delete_task asks first; true when the row went.
  void start_task(std::size_t row);
  void pause_task(std::size_t row);
  bool delete_task(std::size_t row);

  // Rebuilds the finished list from the download folder; "删除文件" on one of its rows.
  void refresh_finished_list();
  bool delete_finished_file(std::size_t row);

  // Typed queries, from any thread. Every listed task, in list order.
  std::vector<TaskStatus> listed_tasks() const;
  // The tasks whose rows the last tick removed at 100%, in list order, each finished.
  std::vector<TaskStatus> finished_in_last_tick() const;

 private:
  // What a task made anew is made from; the row stands for it with a number below 0 in its
  // task column until the engine has given it a task.
  struct Pending {
    std::string url;
    std::string path;  // GBK
    std::string note;
    bool in_flight = false;  // make_pending is under way
    bool size_only = false;  // the address is fresh: only the size request is still to make
  };
  // Runs the row's task: resumes it, or creates it anew (through make_pending) when its job
  // failed or it has none yet. Returns false when a new task could not be created on the
  // caller's thread (the row then says "下载失败"); work handed to the runner counts as started.
  bool run_row(std::size_t row, int task);
  // The network requests and the creation of the task for the row that stands for
  // `placeholder`; the row runs, or waits paused when it was paused meanwhile.
  bool make_pending(int placeholder);
  int add_pending(Pending pending);
  // Appends a row for a task (or the placeholder standing for one) under the last row.
  void append_row(const std::string& base_name, const std::string& status, int task_cell,
                  const std::string& size = {}, const std::string& progress = {});
  // The task of a download-list row in the given state, with what the engine reported.
  TaskStatus status_of(const ListRow& row, ListedState state) const;
  // Takes finished task `task`'s row i out of the list and hands its file to the tagger; the
  // caller renumbers the rows and refreshes the finished list.
  TaskStatus take_finished_row(std::size_t i, const ListRow& row, int task);
  // Creates the engine task with the settings' thread count and enters it in the progress
  // list; the task number, or -1 after the message when the engine refused it.
  int create_engine_task(const std::string& url, const SizeProbe& size, const std::string& path,
                         bool start_now, const std::string& note);

  SettingsStore settings_;
  Ui& ui_;
  ListTable download_list_;
  ListTable finished_list_;
  TaskProgressList progress_;
  std::mutex admission_mutex_;
  mutable std::mutex finished_mutex_;
  std::vector<TaskStatus> finished_in_tick_;  // guarded by finished_mutex_
  std::function<void()> task_end_listener_;   // set before the first task
  Runner run_;
  std::function<std::unique_ptr<SongService>()> song_service_;
  mutable std::mutex pending_mutex_;
  std::map<int, Pending> pending_;  // guarded by pending_mutex_; keyed by placeholder
  int last_placeholder_ = 0;        // guarded by pending_mutex_
  SongTagger tagger_{ui_};
  // Last, so it goes first: its jobs report into progress_ until the engine has ended them.
  std::unique_ptr<TaskEngine> engine_;
};

}  // namespace zarvex
