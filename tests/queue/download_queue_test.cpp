// The download queue's scheduler over a recording engine: admissions within downnum, the
// window's pace (one start per tick, a finished task's slot used one tick later) and the
// terminal's (every freed slot filled at once), the user's controls, failures with their
// reasons, and the removal of a task with its partial file.

#include "queue/download_queue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/partial_file.h"
#include "platform/file_system.h"
#include "queue/queue_view.h"
#include "queue/recording_task_engine.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

class DownloadQueueTest : public ::testing::Test {
 protected:
  void make(int downnum) {
    downnum_ = downnum;
    auto engine = std::make_unique<test::RecordingTaskEngine>();
    engine_ = engine.get();
    queue_ = std::make_unique<DownloadQueue>(std::move(engine), [this] {
      return QueueLimits{downnum_, 3};
    });
    QueueRoutines routines;
    routines.finished = [this](const QueueEntry& e) { finished_.push_back(e.name); };
    routines.removed = [this](const QueueEntry& e) { removed_.push_back(e.name); };
    queue_->set_routines(std::move(routines));
  }
  // Admits tasks as a song start does: running while a slot is free.
  void admit(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string name = "song" + std::to_string(next_++);
      const Admitted admitted = queue_->admit(
          {name, home_.path() + "/" + name + ".mp3", "http://127.0.0.1:1/" + name, {}},
          SizeProbe{true, true, 200, 5000000, "", "", "", ""});
      EXPECT_GT(admitted.id, 0);
    }
  }
  // "RRW" style states and "1:3 2:4" style positions with task numbers.
  std::string statuses() { return test::state_letters(*queue_); }
  std::string numbering() {
    std::string s;
    int n = 0;
    for (const auto& e : queue_->entries())
      s += (s.empty() ? "" : " ") + std::to_string(++n) + ":" + std::to_string(e.task);
    return s;
  }
  int id_at(std::size_t position) { return test::id_at(*queue_, position); }
  std::vector<std::string> v(std::initializer_list<const char*> items) {
    return std::vector<std::string>(items.begin(), items.end());
  }
  StepResult tick() { return queue_->step(Pacing::one_per_tick); }

  test::ScratchFolder home_;
  int downnum_ = 3;
  test::RecordingTaskEngine* engine_ = nullptr;
  std::unique_ptr<DownloadQueue> queue_;
  std::vector<std::string> finished_;
  std::vector<std::string> removed_;
  int next_ = 1;
};

TEST_F(DownloadQueueTest, FiveTasksWithThreeSlots) {
  make(3);
  admit(5);
  EXPECT_EQ(statuses(), "RRRWW");
  EXPECT_EQ(engine_->take(), v({"create+1", "create+2", "create+3", "create-4", "create-5"}));
  EXPECT_EQ(numbering(), "1:1 2:2 3:3 4:4 5:5");

  tick();
  EXPECT_TRUE(engine_->take().empty()) << "no slot free";

  engine_->report(3, ReportKind::progress, 3000000, 3000000);
  engine_->report(3, ReportKind::finished, 3000000, 3000000);
  tick();  // the finished row goes; its slot still counted in this tick
  EXPECT_EQ(statuses(), "RRWW");
  EXPECT_EQ(numbering(), "1:1 2:2 3:4 4:5");
  EXPECT_TRUE(engine_->take().empty());

  tick();  // the first waiting task takes the slot
  EXPECT_EQ(statuses(), "RRRW");
  EXPECT_EQ(engine_->take(), v({"resume4"}));
  tick();
  EXPECT_TRUE(engine_->take().empty()) << "one waiting task per free slot";
}

// The terminal client's queue: the rows of tasks that ended are settled at once, and every
// slot that frees is filled at once, without a tick.
TEST_F(DownloadQueueTest, RefillSettlesEndedTasksAndFillsEveryFreedSlot) {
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
    const int first = next_;
    int signals = 0;
    queue_->set_task_end_listener([&signals] { ++signals; });
    admit(c.tasks);
    engine_->take();
    if (c.pause_first) {
      queue_->pause(id_at(0));
      engine_->take();
    }
    for (const End& e : c.ends)
      engine_->report(e.task, e.kind, e.kind == ReportKind::failed ? 0 : 5000000, e.done);
    std::vector<std::string> finished;
    for (const QueueEntry& t : queue_->step(Pacing::at_once).finished) {
      EXPECT_EQ(t.state, EntryState::finished);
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
    EXPECT_TRUE(queue_->step(Pacing::at_once).finished.empty());
    EXPECT_TRUE(engine_->take().empty()) << "every slot is taken";
    queue_ = nullptr;
  }
}

TEST_F(DownloadQueueTest, PauseAllThenStartAllHonoursTheLimit) {
  make(2);
  admit(4);
  EXPECT_EQ(statuses(), "RRWW");
  engine_->take();
  queue_->pause_all();
  EXPECT_EQ(statuses(), "PPPP");
  EXPECT_EQ(engine_->take(), v({"pause1", "pause2", "pause3", "pause4"}));
  queue_->start_all();
  EXPECT_EQ(statuses(), "RRWW");
  EXPECT_EQ(engine_->take(), v({"resume1", "resume2"}));
  tick();
  EXPECT_TRUE(engine_->take().empty());

  // Running rows do not count against the limit for "全部开始"; waiting rows stay waiting.
  queue_->pause(id_at(0));
  queue_->start_all();
  EXPECT_EQ(statuses(), "RRWW");
  EXPECT_EQ(engine_->take(), v({"pause1", "resume1"}));
}

TEST_F(DownloadQueueTest, StartingOneTaskIgnoresTheLimit) {
  make(1);
  admit(2);
  engine_->take();
  queue_->start(id_at(1));
  EXPECT_EQ(statuses(), "RR");
  EXPECT_EQ(engine_->take(), v({"resume2"}));
}

TEST_F(DownloadQueueTest, StepTakesInTheReportedBytesAndTheFinishedTasks) {
  make(3);
  admit(2);
  engine_->report(2, ReportKind::progress, 5000000, 2500000);
  StepResult step = tick();
  EXPECT_TRUE(step.finished.empty());
  auto entries = queue_->entries();
  EXPECT_EQ(entries[0].bytes_done, 0);
  EXPECT_EQ(entries[0].total, 5000000) << "the size it was admitted with";
  EXPECT_EQ(entries[1].bytes_done, 2500000);

  engine_->report(1, ReportKind::finished, 1048576, 1048576);
  step = tick();
  ASSERT_EQ(step.finished.size(), 1u);
  EXPECT_EQ(step.finished[0].name, "song1");
  EXPECT_EQ(step.finished[0].bytes_done, 1048576);
  EXPECT_EQ(finished_, v({"song1"})) << "the finishing routine ran once";
  EXPECT_EQ(numbering(), "1:2");
  EXPECT_TRUE(tick().finished.empty()) << "told once";
}

TEST_F(DownloadQueueTest, FailedTaskFreesItsSlotAndCanBeStartedAgain) {
  make(1);
  admit(2);
  engine_->take();
  engine_->report(1, ReportKind::progress, 5000000, 1048576);
  engine_->report(1, ReportKind::failed, 0, 0);
  tick();
  EXPECT_EQ(statuses(), "FR") << "the failed task gives its slot to the waiting one";
  EXPECT_EQ(engine_->take(), v({"resume2"}));
  EXPECT_EQ(queue_->running_count(), 1);

  // Starting the failed entry makes a new task for the same file, with a size asked for anew.
  queue_->start(id_at(0));
  EXPECT_EQ(statuses(), "RR");
  EXPECT_EQ(engine_->take(), v({"create+3"}));
  EXPECT_EQ(engine_->probes(), 1);
  const auto created = engine_->created();
  ASSERT_EQ(created.size(), 3u);
  EXPECT_EQ(created[2].url, created[0].url);
  EXPECT_EQ(created[2].path, created[0].path);
  EXPECT_EQ(created[2].size.length, 1000) << "created from the new size request";
  EXPECT_EQ(numbering(), "1:3 2:2");
  engine_->report(3, ReportKind::progress, 5000000, 2500000);
  tick();
  EXPECT_EQ(queue_->entries()[0].bytes_done, 2500000);
}

TEST_F(DownloadQueueTest, JobEndingShortOfItsSizeCountsAsFailed) {
  make(3);
  admit(1);
  engine_->report(1, ReportKind::finished, 5000000, 4000000);
  tick();
  EXPECT_EQ(statuses(), "F");
}

TEST_F(DownloadQueueTest, FailedTaskPausedAndStartedAllIsCreatedAgain) {
  make(3);
  admit(1);
  engine_->report(1, ReportKind::failed, 0, 0);
  tick();
  engine_->take();
  queue_->pause_all();
  queue_->start_all();
  EXPECT_EQ(engine_->take(), v({"pause1", "create+2"}));
  EXPECT_EQ(statuses(), "R");
}

// "删除任务" ends the task: its job is ended (its partial file let go), the entry goes, and
// its partial file and record go with it; a finished file of the same name is never touched.
TEST_F(DownloadQueueTest, RemovingATaskEndsItsJobAndTakesItsPartialFile) {
  make(3);
  admit(3);
  engine_->take();
  const std::string path = home_.path() + "/song2.mp3";
  PartialFile part = take_partial_file(path, FileIdentity{5000000, "", ""}, 1048576);
  ASSERT_TRUE(part.error.empty()) << part.error;
  part.file = {};  // as the ended job lets go
  ASSERT_TRUE(std::filesystem::exists(partial_path(path)));
  EXPECT_TRUE(queue_->remove(id_at(1)));
  EXPECT_EQ(numbering(), "1:1 2:3");
  EXPECT_EQ(engine_->take(), v({"end2"}));
  EXPECT_EQ(removed_, v({"song2"}));
  EXPECT_FALSE(std::filesystem::exists(partial_path(path)));
  EXPECT_FALSE(std::filesystem::exists(record_path(path)));
  EXPECT_TRUE(std::filesystem::exists(path)) << "a file under the final name is kept";
  EXPECT_FALSE(queue_->writes(path));
  EXPECT_FALSE(queue_->remove(12345));
}

TEST_F(DownloadQueueTest, RefusedTaskAddsNoEntryAndSaysWhy) {
  make(3);
  admit(1);
  engine_->refuse_next();
  const Admitted refused = queue_->admit({"x", home_.path() + "/x.mp3", "http://127.0.0.1:1/x", {}},
                                         SizeProbe{true, true, 200, 5000000, "", "", "", ""});
  EXPECT_EQ(refused.id, 0);
  EXPECT_EQ(refused.failure.cause, FailureCause::no_space);
  EXPECT_EQ(refused.failure.bytes_needed, 5000000);
  admit(1);
  EXPECT_EQ(numbering(), "1:1 2:2");
}

// A job's failure reaches its entry with the engine's reason, is told by one step, and the
// entry keeps it until started again.
TEST_F(DownloadQueueTest, FailedJobCarriesItsReason) {
  make(2);
  admit(1);
  engine_->report(1, ReportKind::failed, 0, 0,
                  {FailureCause::refused, 0, 0, 403, "the server answered with status 403"});
  StepResult step = tick();
  ASSERT_EQ(step.failed.size(), 1u);
  EXPECT_EQ(step.failed[0].failure.cause, FailureCause::refused);
  EXPECT_EQ(step.failed[0].failure.http_status, 403);
  EXPECT_FALSE(step.failed[0].failed_at_creation);
  EXPECT_TRUE(tick().failed.empty()) << "told once";
  EXPECT_EQ(queue_->entries()[0].failure.http_status, 403);
  // Made anew, but the engine refuses: the reason is the creation's.
  engine_->refuse_next();
  queue_->start(id_at(0));
  const QueueEntry again = queue_->entries()[0];
  EXPECT_EQ(again.state, EntryState::failed);
  EXPECT_TRUE(again.failed_at_creation);
  EXPECT_EQ(again.failure.cause, FailureCause::no_space);
  EXPECT_EQ(tick().failed.size(), 1u);
}

// The terminal's queue: a song admitted with its size request still to make gets its task
// once its slot frees, from what the renewing routine answers; a refusal there fails it with
// the reason and makes no task.
TEST_F(DownloadQueueTest, WaitingSongsAreRenewedWhenTheirSlotFrees) {
  make(1);
  std::vector<std::string> asked;
  QueueRoutines routines;
  routines.renew = [&](const QueueEntry& e, bool address_fresh) {
    asked.push_back(e.name + (address_fresh ? " size" : " address"));
    FreshTask fresh;
    if (e.name == "refused") {
      fresh.failure = {FailureCause::refused, 0, 0, 403, {}};
      return fresh;
    }
    fresh.usable = true;
    fresh.url = e.url;
    fresh.size = SizeProbe{true, true, 200, 1000, "", "", "", ""};
    return fresh;
  };
  queue_->set_routines(std::move(routines));
  const SongOrigin origin{1, "1", "m", "mm", "n", "t", "", "", ""};
  queue_->admit_waiting({"refused", home_.path() + "/r.mp3", "http://127.0.0.1:1/r", origin});
  queue_->admit_waiting({"good", home_.path() + "/g.mp3", "http://127.0.0.1:1/g", origin});
  EXPECT_EQ(statuses(), "WW");
  StepResult step = queue_->step(Pacing::at_once);
  EXPECT_EQ(asked, v({"refused size", "good size"}));
  EXPECT_EQ(statuses(), "FR");
  EXPECT_EQ(engine_->take(), v({"create+1"}));
  step = queue_->step(Pacing::at_once);
  ASSERT_EQ(step.failed.size(), 1u);
  EXPECT_EQ(step.failed[0].name, "refused");
  EXPECT_TRUE(step.failed[0].failed_at_creation);
  EXPECT_EQ(step.failed[0].failure.http_status, 403);
}

TEST(TaskProgressListTest, ReportsBeforeAdmissionAndOutOfRange) {
  TaskProgressList list;
  list.on_task_progress({0, ReportKind::progress, 10, 5, {}});
  list.on_task_progress({-3, ReportKind::progress, 10, 5, {}});
  EXPECT_TRUE(list.empty());
  // a failure reported before the task's creation returned its number
  list.on_task_progress({2, ReportKind::failed, 0, 0, {FailureCause::part_busy, 0, 0, 0, {}}});
  const auto record = list.get(2);
  ASSERT_TRUE(record.has_value());
  EXPECT_TRUE(record->failed);
  EXPECT_EQ(record->failure.cause, FailureCause::part_busy);
  EXPECT_FALSE(list.get(1)->failed);
  // a job that ended short of its size failed; one that ended whole finished
  list.on_task_progress({3, ReportKind::finished, 10, 9, {}});
  list.on_task_progress({1, ReportKind::finished, 10, 10, {}});
  EXPECT_TRUE(list.get(3)->failed);
  EXPECT_FALSE(list.get(3)->finished);
  EXPECT_TRUE(list.get(1)->finished);
  EXPECT_FALSE(list.get(4).has_value());
  list.on_task_progress({1000000, ReportKind::progress, 1, 1, {}});
  EXPECT_EQ(list.size(), 3u) << "a number far out of reach is no task";
}

}  // namespace
}  // namespace zarvex
