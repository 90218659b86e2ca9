// The download manager's typed answers: what a front end without a list of its own follows
// (state, bytes, which tasks a tick finished), agreeing with what the list shows.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "download/download_manager.h"
#include "recording_task_engine.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"

namespace zarvex {

void PrintTo(const TaskStatus& s, std::ostream* out) {
  *out << "{task " << s.task << " " << s.name << " state " << static_cast<int>(s.state) << " "
       << s.bytes_done << "/" << s.total << "}";
}

namespace {

TaskStatus status(int task, ListedState state, std::int64_t done = 0, std::int64_t total = 0) {
  return {task, "song" + std::to_string(task), state, done, total};
}

TEST(TaskStatus, ListedAndFinishedTasksFollowTheTicks) {
  test::ScratchFolder home;
  test::RecordingUi ui;
  write_ini_value(settings_file_path(home.path()), "musicset", "downnum", "2");
  auto owned = std::make_unique<test::RecordingTaskEngine>();
  test::RecordingTaskEngine& engine = *owned;
  DownloadManager manager(home.path(), std::move(owned), ui);
  manager.settings().load_settings();
  for (int task = 1; task <= 4; ++task) {
    const std::string name = "song" + std::to_string(task);
    manager.admit_task("http://127.0.0.1:1/" + name, SizeProbe{true, true, 200, 1000, "", "", ""},
                       home.path() + "/" + name + ".mp3", name, task <= 2);
  }
  using S = ListedState;
  EXPECT_EQ(manager.listed_tasks(),
            (std::vector<TaskStatus>{status(1, S::running), status(2, S::running),
                                     status(3, S::waiting), status(4, S::waiting)}));

  // Task 2 fails: the tick marks it and gives its slot to task 3; task 4 is paused by the user.
  engine.report(1, ReportKind::progress, 1000, 400);
  engine.report(2, ReportKind::failed, 0, 0);
  manager.pause_task(3);
  manager.tick();
  EXPECT_TRUE(manager.finished_in_last_tick().empty());
  EXPECT_EQ(manager.listed_tasks(),
            (std::vector<TaskStatus>{status(1, S::running, 400, 1000), status(2, S::failed),
                                     status(3, S::running), status(4, S::paused)}));

  // Task 1 completes: the tick removes its row and names it finished, for that tick only.
  engine.report(1, ReportKind::finished, 1000, 1000);
  engine.report(3, ReportKind::progress, 50, 20);
  manager.tick();
  EXPECT_EQ(manager.finished_in_last_tick(),
            (std::vector<TaskStatus>{status(1, S::finished, 1000, 1000)}));
  EXPECT_EQ(manager.listed_tasks(),
            (std::vector<TaskStatus>{status(2, S::failed), status(3, S::running, 20, 50),
                                     status(4, S::paused)}));
  manager.tick();
  EXPECT_TRUE(manager.finished_in_last_tick().empty());
}

}  // namespace
}  // namespace zarvex
