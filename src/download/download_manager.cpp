#include "download/download_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "download/download_list.h"
#include "download/download_start.h"
#include "download/file_naming.h"
#include "download/finished_list.h"
#include "queue/song_origin.h"
#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "platform/file_system.h"

namespace zarvex {
namespace {

const std::string& create_failed_text() {
  static const std::string text = gbk_from_utf8("哎呀呀，创建下载任务失败了");
  return text;
}

std::string percent_text(const TaskProgress& p) {
  long long percent = 0;
  if (p.total_size != 0) {
    percent = static_cast<long long>(
        std::floor(static_cast<double>(p.bytes_done) * 100.0 / static_cast<double>(p.total_size)));
  }
  return std::to_string(percent) + "%";
}

std::string megabytes_text(const TaskProgress& p) {
  return std::to_string(p.total_size / 1048576) + "M";
}

// The list holds no other status words than these four.
ListedState state_of(const std::string& status) {
  if (status == status_running()) return ListedState::running;
  if (status == status_waiting()) return ListedState::waiting;
  if (status == status_failed()) return ListedState::failed;
  return ListedState::paused;
}

// The row whose task column holds `task_cell`; -1 when none does (any more).
std::ptrdiff_t row_of_task(const std::vector<ListRow>& rows, const std::string& task_cell) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].cells.size() > download_task && rows[i].cells[download_task] == task_cell)
      return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// Size and progress of a partial file as its record lists them.
TaskProgress recorded_progress(const ControlRecord& record) {
  TaskProgress p;
  p.total_size = record.identity.size;
  for (std::size_t i = 0; i < record.done.size(); ++i) {
    if (record.done[i] == 0) continue;
    const auto start = static_cast<std::int64_t>(i) * record.block_size;
    p.bytes_done += std::min(record.block_size, p.total_size - start);
  }
  return p;
}

}  // namespace

DownloadManager::DownloadManager(std::string program_folder, std::unique_ptr<TaskEngine> engine,
                                 Ui& ui)
    : DownloadManager(portable_places(program_folder), std::move(engine), ui) {}

DownloadManager::DownloadManager(Places places, std::unique_ptr<TaskEngine> engine, Ui& ui)
    : settings_(std::move(places)),
      ui_(ui),
      download_list_(download_list_titles()),
      finished_list_(finished_list_titles()),
      engine_(std::move(engine)) {}

ReportRoutine DownloadManager::report_routine() {
  return [this](const TaskReport& report) {
    progress_.on_task_progress(report);
    if (report.kind != ReportKind::progress && task_end_listener_) task_end_listener_();
  };
}

void DownloadManager::set_restart_routines(Runner run,
                                           std::function<std::unique_ptr<SongService>()> service) {
  run_ = std::move(run);
  song_service_ = std::move(service);
}

int DownloadManager::add_pending(Pending pending) {
  std::lock_guard lock(pending_mutex_);
  const int placeholder = --last_placeholder_;
  pending_[placeholder] = std::move(pending);
  return placeholder;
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
    const int placeholder = add_pending({"", path, record->note});
    const TaskProgress shown = recorded_progress(*record);
    append_row(origin->base_name, status_paused(), placeholder, megabytes_text(shown),
               percent_text(shown));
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
  // A listed task that has not failed is writing (or will write) the file.
  const std::string path = join_folder(folder, file_name);
  for (const ListRow& row : download_list_.rows()) {
    if (row.cells.size() <= download_task) continue;
    const int task = task_number_of(row);
    if (task < 0) {
      // A row waiting for its task to be made anew writes the file once it has one.
      std::lock_guard lock(pending_mutex_);
      const auto it = pending_.find(task);
      if (it != pending_.end() && it->second.path == path) return true;
      continue;
    }
    const std::optional<TaskProgress> record = progress_.get(task);
    if (record && !record->failed && record->path == path) return true;
  }
  return false;
}

int DownloadManager::count_running_tasks() const {
  return zarvex::count_running_tasks(download_list_);
}

int DownloadManager::create_engine_task(const std::string& url, const SizeProbe& size,
                                        const std::string& path, bool start_now,
                                        const std::string& note) {
  // A count below 1 would start no worker at all and leave the task at 0% for good.
  const int threads = std::max(1, settings_.snapshot().downth);
  const int task =
      engine_->create_task(url, size, path, threads, report_routine(), start_now, note);
  if (task == -1) {
    ui_.message(create_failed_text());
    return -1;
  }
  progress_.admit(task, url, path, note);
  return task;
}

int DownloadManager::admit_task(const std::string& url, const SizeProbe& size,
                                const std::string& path, const std::string& base_name,
                                bool start_now, const std::string& note) {
  const int task = create_engine_task(url, size, path, start_now, note);
  if (task == -1) return -1;
  append_row(base_name, start_now ? status_running() : status_waiting(), task);
  return task;
}

int DownloadManager::admit_waiting_song(const std::string& url, const std::string& path,
                                        const std::string& base_name, const std::string& note) {
  const int placeholder = add_pending({url, path, note, false, true});
  append_row(base_name, status_waiting(), placeholder);
  return placeholder;
}

void DownloadManager::append_row(const std::string& base_name, const std::string& status,
                                 int task_cell, const std::string& size,
                                 const std::string& progress) {
  const std::size_t columns = download_list_.column_count();
  download_list_.edit([&](std::vector<ListRow>& rows) {
    ListRow row;
    row.cells = {std::to_string(rows.size() + 1), base_name, status, size, progress,
                 std::to_string(task_cell)};
    row.cells.resize(columns);
    rows.push_back(std::move(row));
  });
}

bool DownloadManager::run_row(std::size_t row, int task) {
  int placeholder = task;
  if (task >= 0) {
    const std::optional<TaskProgress> record = progress_.get(task);
    if (!record || !record->failed || record->url.empty()) {
      engine_->resume_task(task);
      download_list_.set_cell(row, download_status, status_running());
      return true;
    }
    // A failed job is made anew for the same file; until then a placeholder stands in the
    // row, so the tick does not take the row for the failed task again.
    placeholder = add_pending({record->url, record->path, record->note});
    download_list_.set_cell(row, download_task, std::to_string(placeholder));
    download_list_.set_cell(row, download_size, "");
    download_list_.set_cell(row, download_progress, "");
  }
  {
    std::lock_guard lock(pending_mutex_);
    const auto it = pending_.find(placeholder);
    if (it == pending_.end()) return false;
    const bool already = it->second.in_flight;
    it->second.in_flight = true;
    if (already) {
      // Its task is being made: it runs once made.
      download_list_.set_cell(row, download_status, status_running());
      return true;
    }
  }
  download_list_.set_cell(row, download_status, status_running());
  if (!run_) return make_pending(placeholder);
  run_([this, placeholder] { make_pending(placeholder); });
  return true;
}

bool DownloadManager::make_pending(int placeholder) {
  const std::string task_cell = std::to_string(placeholder);
  Pending pending;
  {
    std::lock_guard lock(pending_mutex_);
    const auto it = pending_.find(placeholder);
    if (it == pending_.end()) return false;
    pending = it->second;
  }
  // On failure the row says so and keeps its placeholder, to be started again by the user.
  auto give_up = [&] {
    download_list_.edit([&](std::vector<ListRow>& rows) {
      const std::ptrdiff_t at = row_of_task(rows, task_cell);
      if (at >= 0) rows[static_cast<std::size_t>(at)].cells[download_status] = status_failed();
    });
    std::lock_guard lock(pending_mutex_);
    const auto it = pending_.find(placeholder);
    if (it != pending_.end()) it->second.in_flight = false;
    return false;
  };

  // The address's key expires: a song's download asks for a fresh address, as at its start.
  std::string url = pending.url;
  SizeProbe size;
  const std::optional<SongOrigin> origin = decode_song_origin(pending.note);
  if (pending.size_only && song_service_) {
    // Its slot is free: the size request goes out on a connection the slot's last download
    // left open.
    if (probe_song_size(*this, *song_service_(), url, size) != StartOutcome::admitted)
      return give_up();
  } else if (origin && song_service_) {
    const std::unique_ptr<SongService> service = song_service_();
    const SongMedia media = resolve_song_media(*this, *service, origin->quality, origin->mid,
                                               origin->media_mid, origin->title);
    if (media.outcome != StartOutcome::admitted) return give_up();
    url = media.address;
    size = media.size;
    // A song continued in a later run is tagged like one started in this run (its start's
    // order went with that run); told before the task exists, so no tick sees it finish first.
    if (settings_.snapshot().tags) {
      tagger_.expect(TagOrder{pending.path, origin->title, origin->singer, origin->album,
                              origin->id, service->fetch_lyrics(origin->id),
                              service->cover_address(origin->album_mid),
                              service->cover_transport()});
    }
  } else if (!url.empty()) {
    // The size is asked for again (the address may answer differently now), before the
    // admission lock: start threads must not wait on this request.
    size = engine_->probe_size(url);
  } else {
    return give_up();
  }

  std::lock_guard lock(admission_mutex_);
  const std::optional<std::string> status =
      download_list_.read([&](const std::vector<ListRow>& rows) -> std::optional<std::string> {
        const std::ptrdiff_t at = row_of_task(rows, task_cell);
        if (at < 0) return std::nullopt;
        return rows[static_cast<std::size_t>(at)].cells[download_status];
      });
  if (!status) {
    // The row was deleted meanwhile.
    std::lock_guard pending_lock(pending_mutex_);
    pending_.erase(placeholder);
    return false;
  }
  // Paused meanwhile: made paused, it takes its file when started.
  const bool start_now = *status == status_running();
  const int fresh = create_engine_task(url, size, pending.path, start_now, pending.note);
  if (fresh == -1) return give_up();
  const bool placed = download_list_.edit([&](std::vector<ListRow>& rows) {
    const std::ptrdiff_t at = row_of_task(rows, task_cell);
    if (at < 0) return false;
    auto& cells = rows[static_cast<std::size_t>(at)].cells;
    cells[download_task] = std::to_string(fresh);
    cells[download_size] = "";
    cells[download_progress] = "";
    return true;
  });
  if (!placed) engine_->pause_task(fresh);
  std::lock_guard pending_lock(pending_mutex_);
  pending_.erase(placeholder);
  return true;
}

void DownloadManager::tick() {
  static const std::string status_prefix = gbk_from_utf8("下载状态：当前下载任务");
  ui_.set_status_text(status_download, status_prefix + std::to_string(download_list_.row_count()));
  {
    std::lock_guard lock(finished_mutex_);
    finished_in_tick_.clear();
  }
  // Rows found at start-up have no engine task yet, but may wait for a slot.
  if (download_list_.row_count() == 0) return;

  const std::size_t n = download_list_.row_count();
  int running = 0;
  std::vector<std::pair<int, std::size_t>> waiting;
  for (std::size_t i = 0; i < n; ++i) {
    const ListRow row = download_list_.row(i);
    if (row.cells.size() <= download_task) continue;  // no row at i any more
    const std::string& status = row.cells[download_status];
    const int task = task_number_of(row);
    std::string progress_cell = row.cells[download_progress];
    if (task < 0) {
      // Its task is still being made: it holds its slot, and has nothing to show yet.
      if (status == status_running()) ++running;
      if (status == status_waiting()) waiting.emplace_back(task, i);
      continue;
    }
    if (status == status_running()) {
      const TaskProgress record = progress_.get(task).value_or(TaskProgress{});
      if (record.failed) {
        // A failed job transfers nothing more; it must not hold a slot.
        download_list_.set_cell(i, download_status, status_failed());
        continue;
      }
      progress_cell = percent_text(record);
      download_list_.set_cell(i, download_progress, progress_cell);
      download_list_.set_cell(i, download_size, megabytes_text(record));
      ++running;
    }
    if (progress_cell == "100%") {
      const TaskStatus done = take_finished_row(i, row, task);
      {
        std::lock_guard lock(finished_mutex_);
        finished_in_tick_.push_back(done);
      }
      renumber_rows(download_list_);
      refresh_finished_list();
      continue;
    }
    if (status == status_waiting()) waiting.emplace_back(task, i);
  }

  if (running < settings_.snapshot().downnum && !waiting.empty())
    run_row(waiting.front().second, waiting.front().first);
}

TaskStatus DownloadManager::take_finished_row(std::size_t i, const ListRow& row, int task) {
  const TaskStatus done = status_of(row, ListedState::finished);
  if (const std::optional<TaskProgress> record = progress_.get(task))
    tagger_.finished(record->path);
  download_list_.remove_row(i);
  return done;
}

std::vector<TaskStatus> DownloadManager::refill_slots() {
  std::vector<TaskStatus> finished;
  // From the last row up, so a removal moves no row still to be looked at.
  for (std::size_t i = download_list_.row_count(); i-- > 0;) {
    const ListRow row = download_list_.row(i);
    if (row.cells.size() <= download_task || row.cells[download_status] != status_running())
      continue;
    const std::optional<TaskProgress> record = progress_.get(task_number_of(row));
    if (!record) continue;
    if (record->failed) {
      download_list_.set_cell(i, download_status, status_failed());
    } else if (record->total_size > 0 && record->bytes_done == record->total_size) {
      finished.insert(finished.begin(), take_finished_row(i, row, task_number_of(row)));
    }
  }
  if (!finished.empty()) {
    renumber_rows(download_list_);
    refresh_finished_list();
  }

  int running = count_running_tasks();
  const int limit = settings_.snapshot().downnum;
  const std::size_t n = download_list_.row_count();
  for (std::size_t i = 0; i < n && running < limit; ++i) {
    const ListRow row = download_list_.row(i);
    if (row.cells.size() <= download_task || row.cells[download_status] != status_waiting())
      continue;
    if (run_row(i, task_number_of(row))) ++running;
  }
  return finished;
}

void DownloadManager::set_task_end_listener(std::function<void()> listener) {
  task_end_listener_ = std::move(listener);
}

void DownloadManager::pause_all() {
  const std::size_t n = download_list_.row_count();
  for (std::size_t i = 0; i < n; ++i) {
    const int task = task_number_of(download_list_.row(i));
    if (task > 0) engine_->pause_task(task);
    download_list_.set_cell(i, download_status, status_paused());
  }
}

void DownloadManager::start_all() {
  const int limit = settings_.snapshot().downnum;
  int started = 0;
  const std::size_t n = download_list_.row_count();
  for (std::size_t i = 0; i < n; ++i) {
    const ListRow row = download_list_.row(i);
    if (row.cells.size() <= download_task || row.cells[download_status] != status_paused())
      continue;
    if (started < limit) {
      if (run_row(i, task_number_of(row))) ++started;
    } else {
      download_list_.set_cell(i, download_status, status_waiting());
    }
  }
}

void DownloadManager::start_task(std::size_t row) {
  const ListRow chosen = download_list_.row(row);
  if (chosen.cells.size() <= download_task) return;
  run_row(row, task_number_of(chosen));
}

void DownloadManager::pause_task(std::size_t row) {
  const ListRow chosen = download_list_.row(row);
  if (chosen.cells.size() <= download_task) return;
  if (const int task = task_number_of(chosen); task > 0) engine_->pause_task(task);
  download_list_.set_cell(row, download_status, status_paused());
}

bool DownloadManager::delete_task(std::size_t row) {
  static const std::string question = gbk_from_utf8("确定删除本下载任务吗？");
  const ListRow chosen = download_list_.row(row);
  if (chosen.cells.size() <= download_task) return false;
  const std::string task_cell = chosen.cells[download_task];
  if (!ui_.ask_yes_no(question)) return false;
  // The timer may have moved rows while the question was open: find the task's row again.
  const std::ptrdiff_t at = download_list_.read(
      [&](const std::vector<ListRow>& rows) { return row_of_task(rows, task_cell); });
  if (at < 0) return false;
  const int task = task_number_of(chosen);
  std::string path;
  if (task > 0) {
    engine_->pause_task(task);
    if (const std::optional<TaskProgress> record = progress_.get(task)) path = record->path;
  } else {
    // A task being made finds its row gone and forgets it then.
    std::lock_guard lock(pending_mutex_);
    const auto it = pending_.find(task);
    if (it != pending_.end()) {
      path = it->second.path;
      if (!it->second.in_flight) pending_.erase(it);
    }
  }
  // Its song is not tagged should it be finished after all.
  if (!path.empty()) tagger_.forget(path);
  download_list_.remove_row(static_cast<std::size_t>(at));
  renumber_rows(download_list_);
  return true;
}

void DownloadManager::refresh_finished_list() {
  zarvex::refresh_finished_list(finished_list_, settings_.snapshot().setdir);
}

bool DownloadManager::delete_finished_file(std::size_t row) {
  return zarvex::delete_finished_file(finished_list_, row, settings_.snapshot().setdir, ui_);
}

TaskStatus DownloadManager::status_of(const ListRow& row, ListedState state) const {
  TaskStatus status;
  status.task = task_number_of(row);
  status.name = row.cells[download_name];
  status.state = state;
  if (const std::optional<TaskProgress> record = progress_.get(status.task)) {
    status.bytes_done = record->bytes_done;
    status.total = record->total_size;
  }
  return status;
}

std::vector<TaskStatus> DownloadManager::listed_tasks() const {
  std::vector<TaskStatus> tasks;
  for (const ListRow& row : download_list_.rows()) {
    if (row.cells.size() <= download_task) continue;
    tasks.push_back(status_of(row, state_of(row.cells[download_status])));
  }
  return tasks;
}

std::vector<TaskStatus> DownloadManager::finished_in_last_tick() const {
  std::lock_guard lock(finished_mutex_);
  return finished_in_tick_;
}

}  // namespace zarvex
