/*
 * Tests the download queue of DownloadManager through a recording task engine, whose log entries
 * read "create+N" for a task created to run, "create-N" for one created waiting, and "resumeN" or
 * "pauseN" for later commands. The fixture writes the slot limit (downnum) into the settings file
 * before building the manager. It then admits tasks the way a download start does. Each test feeds
 * engine reports, drives the manager with tick(), refill_slots() or user actions, and compares the
 * rows as status letters and row:task numbers. The last test drives TaskProgressList on its own.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/download_list.h"
#include "download/download_manager.h"
#include "platform/codepage.h"
#include "recording_task_engine.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

// Expected UI texts are built from UTF-8 literals through gbk_from_utf8, so they compare byte for
// byte with the texts the manager hands the UI.
std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// Status words as letters: R running, W waiting, P paused, F failed.
std::string letter(const std::string& status) {
  if (status == status_running()) return "R";
  if (status == status_waiting()) return "W";
  if (status == status_paused()) return "P";
  if (status == status_failed()) return "F";
  // Any other status shows as "?", so an unexpected status still changes the compared string
  // instead of vanishing from it.
  return "?";
}

class DownloadQueueTest : public ::testing::Test {
 protected:
  // Must run before any other helper, and it may run again to replace the manager. The ini value
  // is written first because load_settings reads it, and engine_ is taken before ownership moves
  // into the manager.
  void make(int downnum) {
    write_ini_value(settings_file_path(home_.path()), "musicset", "downnum",
                    std::to_string(downnum));
    auto engine = std::make_unique<test::RecordingTaskEngine>();
    engine_ = engine.get();
    manager_ = std::make_unique<DownloadManager>(home_.path(), std::move(engine), ui_);
    manager_->settings().load_settings();
  }
  // Admits tasks as a download start does: running while a slot is free.
  void admit(int count) {
    for (int i = 0; i < count; ++i) {
      // next_ keeps counting across make() calls within one test, so file names stay unique and a
      // case can map its task numbers to names.
      const std::string name = "song" + std::to_string(next_++);
      // Decided per task, so each running admission raises the count for the next one: with
      // downnum 3 and five tasks, tasks 1 to 3 get true and tasks 4 and 5 get false, giving
      // "RRRWW".
      const bool now = manager_->count_running_tasks() < manager_->settings().snapshot().downnum;
      manager_->admit_task("http://127.0.0.1:1/" + name,
                           SizeProbe{true, true, 200, 5000000, "", "", ""},
                           home_.path() + "/downsong/" + name + ".mp3", name, now);
    }
  }
  // "RRW" style statuses and "1:3 2:4" style row numbers with task numbers.
  std::string statuses() {
    std::string s;
    for (const auto& r : manager_->download_list().rows())
      s += letter(r.cells[download_status]);
    return s;
  }
  // Row numbers close up when a row goes, but task numbers stay with their task, so "1:3" means
  // the first row holds task 3.
  std::string numbering() {
    std::string s;
    for (const auto& r : manager_->download_list().rows())
      s += (s.empty() ? "" : " ") + r.cells[download_number] + ":" + r.cells[download_task];
    return s;
  }
  std::vector<std::string> v(std::initializer_list<const char*> items) {
    return std::vector<std::string>(items.begin(), items.end());
  }

  test::ScratchFolder home_;
  test::RecordingUi ui_;
  // Not owning; it points into the engine the manager owns and is valid only while manager_ lives.
  test::RecordingTaskEngine* engine_ = nullptr;
  std::unique_ptr<DownloadManager> manager_;
  int next_ = 1;
};

TEST_F(DownloadQueueTest, FiveTasksWithThreeSlots) {
  make(3);
  admit(5);
  EXPECT_EQ(statuses(), "RRRWW");
  // The first three tasks are created running (+) and the last two are created waiting (-).
  EXPECT_EQ(engine_->take(), v({"create+1", "create+2", "create+3", "create-4", "create-5"}));
  EXPECT_EQ(numbering(), "1:1 2:2 3:3 4:4 5:5");

  manager_->tick();
  EXPECT_TRUE(engine_->take().empty()) << "no slot free";

  engine_->report(3, ReportKind::progress, 3000000, 3000000);
  engine_->report(3, ReportKind::finished, 3000000, 3000000);
  manager_->tick();  // the finished row goes; its slot still counted in this tick
  EXPECT_EQ(statuses(), "RRWW");
  // Task 3's row is gone, so tasks 4 and 5 move up to rows 3 and 4.
  EXPECT_EQ(numbering(), "1:1 2:2 3:4 4:5");
  EXPECT_TRUE(engine_->take().empty());

  manager_->tick();  // the first waiting task takes the slot
  EXPECT_EQ(statuses(), "RRRW");
  // The waiting task was created not started, so taking a slot is a resume, not a create.
  EXPECT_EQ(engine_->take(), v({"resume4"}));
  manager_->tick();
  EXPECT_TRUE(engine_->take().empty()) << "one waiting task per free slot";
}

// The terminal client's queue: the rows of tasks that ended are settled at once, and every
// slot that frees is filled at once, without a tick.
TEST_F(DownloadQueueTest, RefillSettlesEndedTasksAndFillsEveryFreedSlot) {
  // One engine report per entry: the task number, its kind and the bytes done.
  struct End {
    int task;
    ReportKind kind;
    std::int64_t done;
  };
  struct Case {
    const char* what;
    int downnum;
    int tasks;
    std::vector<End> ends;
    bool pause_first;  // the user pauses the first row before the queue looks
    std::vector<int> finished;
    std::vector<std::string> started;
    const char* after;  // statuses after the queue looked
    const char* numbering;
    int end_signals;
  };
  // Trace of the first case: three slots and six tasks start as RRRWWW. Tasks 2 and 1 finish, and
  // refill returns song1 then song2 in list order, not report order. It resumes tasks 4 and 5,
  // leaving rows 3 to 6 as RRRW and sending two end signals. In the last case the failed task 3
  // keeps its row as F but still signals, giving three signals.
  const std::vector<Case> cases = {
      {"two finished, two started",
       3,
       6,
       {{2, ReportKind::finished, 5000000}, {1, ReportKind::finished, 5000000}},
       false,
       {1, 2},
       v({"resume4", "resume5"}),
       "RRRW",
       "1:3 2:4 3:5 4:6",
       2},
      {"a failed job frees its slot",
       2,
       4,
       {{1, ReportKind::failed, 0}},
       false,
       {},
       v({"resume3"}),
       "FRRW",
       "1:1 2:2 3:3 4:4",
       1},
      {"progress frees nothing",
       2,
       4,
       {{1, ReportKind::progress, 4999999}},
       false,
       {},
       {},
       "RRWW",
       "1:1 2:2 3:3 4:4",
       0},
      {"a paused row frees its slot",
       3,
       5,
       {},
       true,
       {},
       v({"resume4"}),
       "PRRRW",
       "1:1 2:2 3:3 4:4 5:5",
       0},
      {"more slots than waiting tasks",
       4,
       5,
       {{1, ReportKind::finished, 5000000},
        {3, ReportKind::failed, 0},
        {2, ReportKind::finished, 5000000}},
       false,
       {1, 2},
       v({"resume5"}),
       "FRR",
       "1:3 2:4 3:5",
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make(c.downnum);
    // Task numbers restart with each new manager while names do not, so song names are found from
    // this offset.
    const int first = next_;
    int signals = 0;
    // The listener captures a local by reference, which is why manager_ is dropped at the end of
    // each pass.
    manager_->set_task_end_listener([&signals] { ++signals; });
    admit(c.tasks);
    // Drops the admission log so only what refill_slots starts is compared.
    engine_->take();
    if (c.pause_first) {
      manager_->pause_task(0);
      engine_->take();
    }
    for (const End& e : c.ends)
      engine_->report(e.task, e.kind, e.kind == ReportKind::failed ? 0 : 5000000, e.done);
    std::vector<std::string> finished;
    for (const TaskStatus& t : manager_->refill_slots()) {
      EXPECT_EQ(t.state, ListedState::finished);
      finished.push_back(t.name);
    }
    std::vector<std::string> want;
    for (int task : c.finished)
      want.push_back("song" + std::to_string(first + task - 1));
    EXPECT_EQ(finished, want) << "in list order";
    EXPECT_EQ(engine_->take(), c.started);
    EXPECT_EQ(statuses(), c.after);
    EXPECT_EQ(numbering(), c.numbering);
    EXPECT_EQ(signals, c.end_signals);
    // A second call finds nothing to settle and no free slot to fill.
    EXPECT_TRUE(manager_->refill_slots().empty());
    EXPECT_TRUE(engine_->take().empty()) << "every slot is taken";
    manager_ = nullptr;
  }
}

TEST_F(DownloadQueueTest, PauseAllThenStartAllHonoursTheLimit) {
  make(2);
  admit(4);
  EXPECT_EQ(statuses(), "RRWW");
  engine_->take();
  manager_->pause_all();
  EXPECT_EQ(statuses(), "PPPP");
  EXPECT_EQ(engine_->take(), v({"pause1", "pause2", "pause3", "pause4"}));
  manager_->start_all();
  EXPECT_EQ(statuses(), "RRWW");
  EXPECT_EQ(engine_->take(), v({"resume1", "resume2"}));
  manager_->tick();
  EXPECT_TRUE(engine_->take().empty());

  // Running rows do not count against the limit for "全部开始"; waiting rows stay waiting.
  manager_->pause_task(0);
  // Row 0 alone is paused, so one slot is free: start_all resumes it and leaves the waiting rows
  // waiting.
  manager_->start_all();
  EXPECT_EQ(statuses(), "RRWW");
  EXPECT_EQ(engine_->take(), v({"pause1", "resume1"}));
}

TEST_F(DownloadQueueTest, StartingOneTaskIgnoresTheLimit) {
  make(1);
  admit(2);
  engine_->take();
  // With downnum 1 and task 1 running, starting row 1 still runs task 2.
  manager_->start_task(1);
  EXPECT_EQ(statuses(), "RR");
  EXPECT_EQ(engine_->take(), v({"resume2"}));
}

TEST_F(DownloadQueueTest, TickWritesSizeAndPercent) {
  struct Case {
    std::int64_t total, done;
    std::string size, percent;
  };
  // Size is the total in whole MiB, rounded down: 5000000 gives 4M and 3000000000 gives 2861M.
  // Percent is done*100/total, also rounded down, so 1048575 of 1048576 gives 99%. A total of 0
  // gives 0%.
  const std::vector<Case> cases = {
      {5000000, 0, "4M", "0%"},    {5242880, 2621440, "5M", "50%"},
      {1048575, 1000, "0M", "0%"}, {1048576, 1048575, "1M", "99%"},
      {0, 0, "0M", "0%"},          {3000000000LL, 2999999999LL, "2861M", "99%"},
  };
  // The slot limit equals the case count, so all six tasks run and get a row each.
  make(static_cast<int>(cases.size()));
  admit(static_cast<int>(cases.size()));
  // Progress goes straight into the progress list, bypassing the engine; task numbers are i+1.
  for (std::size_t i = 0; i < cases.size(); ++i)
    manager_->progress().on_task_progress(
        {static_cast<int>(i) + 1, ReportKind::progress, cases[i].total, cases[i].done});
  manager_->tick();
  const auto rows = manager_->download_list().rows();
  ASSERT_EQ(rows.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rows[i].cells[download_size], cases[i].size) << i;
    EXPECT_EQ(rows[i].cells[download_progress], cases[i].percent) << i;
  }
  EXPECT_EQ(ui_.status(status_download),
            g("下载状态：当前下载任务") + std::to_string(cases.size()));
}

TEST_F(DownloadQueueTest, FinishedRowIsRemovedAndFinishedListRebuilt) {
  make(3);
  admit(2);
  // Nothing is listed as finished before the first tick.
  EXPECT_EQ(manager_->finished_list().row_count(), 0u);
  engine_->report(1, ReportKind::finished, 1048576, 1048576);
  manager_->tick();
  EXPECT_EQ(numbering(), "1:2");
  // The count is taken as the tick begins.
  EXPECT_EQ(ui_.status(status_download), g("下载状态：当前下载任务") + "2");
  // Both files exist from admission, so both are listed.
  const auto rows = manager_->finished_list().rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells[1], "song1");
  EXPECT_EQ(rows[1].cells[1], "song2");
  // The next tick counts only the remaining task.
  manager_->tick();
  EXPECT_EQ(ui_.status(status_download), g("下载状态：当前下载任务") + "1");
}

TEST_F(DownloadQueueTest, FailedTaskFreesItsSlotAndCanBeStartedAgain) {
  make(1);
  admit(2);
  engine_->take();
  engine_->report(1, ReportKind::progress, 5000000, 1048576);
  engine_->report(1, ReportKind::failed, 0, 0);
  manager_->tick();
  // With downnum 1, the failed task gives up its slot, so the waiting task 2 is resumed in the
  // same tick.
  EXPECT_EQ(statuses(), "FR") << "the failed task gives its slot to the waiting one";
  EXPECT_EQ(engine_->take(), v({"resume2"}));
  EXPECT_EQ(manager_->count_running_tasks(), 1);

  // Starting the failed row makes a new task for the same file, with a size asked for anew
  // while the admission lock is free for the start threads.
  std::vector<bool> lock_free;
  // The probe hook records, at the moment the new size is asked for, whether other threads could
  // take the admission mutex.
  engine_->on_probe(
      [&] { lock_free.push_back(test::free_for_others(manager_->admission_mutex())); });
  manager_->start_task(0);
  EXPECT_EQ(statuses(), "RR");
  EXPECT_EQ(engine_->take(), v({"create+3"}));
  EXPECT_EQ(lock_free, std::vector<bool>{true});
  const auto created = engine_->created();
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[2].url, created[0].url);
  EXPECT_EQ(created[2].path, created[0].path);
  // The recording engine's probe answers 1000, so the new task's size comes from the new request,
  // not the admitted 5000000.
  EXPECT_EQ(created[2].size.length, 1000) << "created from the new size request";
  // The new task 3 takes over row 1 in place of the failed task 1.
  EXPECT_EQ(numbering(), "1:3 2:2");
  engine_->report(3, ReportKind::progress, 5000000, 2500000);
  manager_->tick();
  EXPECT_EQ(manager_->download_list().cell(0, download_progress), "50%");
}

TEST_F(DownloadQueueTest, JobEndingShortOfItsSizeCountsAsFailed) {
  make(3);
  admit(1);
  // A finish at 4000000 of 5000000 bytes is short of the size.
  engine_->report(1, ReportKind::finished, 5000000, 4000000);
  manager_->tick();
  EXPECT_EQ(statuses(), "F");
}

TEST_F(DownloadQueueTest, FailedTaskPausedAndStartedAllIsCreatedAgain) {
  make(3);
  admit(1);
  engine_->report(1, ReportKind::failed, 0, 0);
  manager_->tick();
  engine_->take();
  manager_->pause_all();
  manager_->start_all();
  // pause_all logs a pause for the failed task too, and start_all then creates a new task 2 rather
  // than resuming task 1.
  EXPECT_EQ(engine_->take(), v({"pause1", "create+2"}));
  EXPECT_EQ(statuses(), "R");
}

TEST_F(DownloadQueueTest, DeletingATaskAsksThenRenumbers) {
  make(3);
  admit(3);
  engine_->take();
  ui_.answer(false);
  // Answering no keeps the row and its numbering.
  EXPECT_FALSE(manager_->delete_task(1));
  EXPECT_EQ(numbering(), "1:1 2:2 3:3");
  ui_.answer(true);
  EXPECT_TRUE(manager_->delete_task(1));
  EXPECT_EQ(numbering(), "1:1 2:3");
  // The deleted row's running task 2 is paused, and task 3 keeps its number in the closed-up row
  // 2.
  EXPECT_EQ(engine_->take(), v({"pause2"}));
  EXPECT_EQ(ui_.texts_of("ask"), std::vector<std::string>(2, g("确定删除本下载任务吗？")));
  EXPECT_TRUE(std::filesystem::exists(home_.path() + "/downsong/song2.mp3")) << "file kept";
}

TEST_F(DownloadQueueTest, RefusedTaskAddsNoRowAndUsesNoNumber) {
  make(3);
  admit(1);
  engine_->refuse_next();
  // The refused admission adds no row and uses no task number, so this third admission becomes
  // task 2.
  admit(1);
  admit(1);
  EXPECT_EQ(numbering(), "1:1 2:2");
  EXPECT_EQ(ui_.texts_of("message"), std::vector<std::string>{g("哎呀呀，创建下载任务失败了")});
}

TEST(TaskProgressListTest, ReportsBeforeAdmissionAndOutOfRange) {
  TaskProgressList list;
  // Task numbers 0 and below are ignored and add no record.
  list.on_task_progress({0, ReportKind::progress, 10, 5});
  list.on_task_progress({-3, ReportKind::progress, 10, 5});
  EXPECT_TRUE(list.empty());
  // a failure reported before the admission recorded it
  list.on_task_progress({2, ReportKind::failed, 0, 0});
  list.admit(2, "u", "p");
  const auto record = list.get(2);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->failed);
  EXPECT_EQ(record->url, "u");
  // Recording task 2 also makes a record for task 1 that has not failed, while task 3 has none.
  EXPECT_FALSE(list.get(1)->failed);
  EXPECT_FALSE(list.get(3).has_value());
  // A number far beyond the recorded tasks is ignored, so the size stays 2.
  list.on_task_progress({1000000, ReportKind::progress, 1, 1});
  EXPECT_EQ(list.size(), 2u) << "a number far out of reach is no task";
}

}  // namespace
}  // namespace zarvex
