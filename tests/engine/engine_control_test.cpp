// Pause, resume and stop while a job's workers read, a job created paused, and control
// operations on a job that has ended.

#include <gtest/gtest.h>

#include <thread>

#include "engine/engine.h"
#include "engine/partial_file.h"
#include "engine_test_support.h"
#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace zarvex::test {
namespace {

// Long enough for a worker that ignores the state word to show it; never needed to pass.
constexpr auto kWindow = std::chrono::milliseconds(400);

standin::MediaOptions slow_host() {
  standin::MediaOptions options;
  options.rate_limit = 1 << 20;  // 1 MiB/s per connection: a block takes about a second
  return options;
}

// Three workers are each mid-block when the pause lands, so the test can check that none starts
// another piece while paused.
TEST(EngineControl, PauseHoldsEveryWorkerAfterItsPieceAndResumeFinishes) {
  constexpr int kThreads = 3;
  // Four whole blocks plus 12345 bytes make five blocks, the last one short, so three workers
  // cannot finish before the pause.
  constexpr std::int64_t kSize = 4 * kBlockSize + 12345;
  TestMediaHost host(slow_host());
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("paused.bin");
  const int task =
      engine.create_task(host.url("/" + test_file(kSize)), path, kThreads, log.routine(), true);
  ASSERT_EQ(task, 1);
  // Waiting for one range request and one report per worker makes sure every worker is reading
  // before the pause.
  ASSERT_TRUE(host.wait_for_ranges(kThreads, kLongWait));
  ASSERT_TRUE(log.wait_count(kThreads, kLongWait));

  engine.pause_task(task);
  EXPECT_EQ(engine.task_state(task), TaskState::paused);
  // These counts are taken at the pause and compared after kWindow to bound what came after it.
  const std::size_t reports_at_pause = log.count();
  const std::size_t ranges_at_pause = host.ranges().size();
  std::this_thread::sleep_for(kWindow);
  // Each worker may finish the piece it was writing, and nothing more.
  EXPECT_LE(log.count(), reports_at_pause + kThreads);
  EXPECT_LE(host.ranges().size(), ranges_at_pause + kThreads);
  EXPECT_FALSE(engine.task_ended(task));
  // While paused, the log holds only progress reports: no failed or finished report slipped in.
  for (const TaskReport& r : log.all())
    EXPECT_EQ(r.kind, ReportKind::progress);

  engine.resume_task(task);
  EXPECT_EQ(engine.task_state(task), TaskState::running);
  TaskReport final = log.wait_final(kLongWait);
  EXPECT_EQ(final.kind, ReportKind::finished);
  // The finished report counts every byte, including the 12345-byte tail.
  EXPECT_EQ(final.done, kSize);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  // first_difference returns -1 when the file matches the served bytes everywhere.
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
}

TEST(EngineControl, StopEndsTheJobWithoutFinalReportAndLaterControlsDoNothing) {
  // Eight throttled blocks across three workers need several seconds, so the stop lands well
  // before the job could finish.
  constexpr std::int64_t kSize = 8 * kBlockSize;
  TestMediaHost host(slow_host());
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("stopped.bin");
  const int task =
      engine.create_task(host.url("/" + test_file(kSize)), path, 3, log.routine(), true);
  ASSERT_EQ(task, 1);
  ASSERT_TRUE(log.wait_count(1, kLongWait));

  engine.stop_task(task);
  // wait_task returns true once the job's threads have ended within the wait.
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  EXPECT_EQ(engine.task_state(task), TaskState::stopped);
  // What was fetched stays in the partial file; the final name holds no incomplete file.
  EXPECT_FALSE(path_exists(path));
  // The partial file already has the full size although only part of it was fetched.
  EXPECT_EQ(file_size(partial_path(path)), kSize);
  EXPECT_TRUE(file_exists(record_path(path)));
  std::vector<TaskReport> reports = log.all();
  for (const TaskReport& r : reports)
    EXPECT_EQ(r.kind, ReportKind::progress) << "a stopped job sends no final report";
  ASSERT_FALSE(reports.empty());
  // The last progress report is below kSize, which shows the stop came before completion.
  EXPECT_LT(reports.back().done, kSize);
  const std::size_t ranges_at_end = host.ranges().size();

  // The job's threads are gone: resuming, pausing or stopping it again changes nothing.
  engine.resume_task(task);
  engine.pause_task(task);
  engine.stop_and_resume_task(task);
  engine.resume_all();
  EXPECT_EQ(engine.task_state(task), TaskState::stopped);
  EXPECT_TRUE(engine.task_ended(task));
  // The window gives any worker that a control wrongly restarted time to send a report or a
  // request.
  std::this_thread::sleep_for(kWindow);
  EXPECT_EQ(log.count(), reports.size());
  EXPECT_EQ(host.ranges().size(), ranges_at_end);
}

TEST(EngineControl, TaskCreatedPausedPutsNothingOnDiskAndWaitsForResume) {
  constexpr std::int64_t kSize = 3 * kBlockSize + 7;
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("waiting.flac");
  const int task =
      engine.create_task(host.url("/" + test_file(kSize)), path, 2, log.routine(), false);
  ASSERT_EQ(task, 1);
  EXPECT_EQ(engine.task_state(task), TaskState::paused);
  std::this_thread::sleep_for(kWindow);
  EXPECT_TRUE(host.ranges().empty());
  EXPECT_EQ(log.count(), 0u);
  // Not even the partial file or its record is laid out before the resume.
  EXPECT_TRUE(list_files(folder.path()).empty()) << "a waiting task puts nothing on disk";

  engine.resume_task(task);
  EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
  // Once finished, only the final file remains; the partial file and its record are gone.
  EXPECT_EQ(list_files(folder.path()), std::vector<std::string>{"waiting.flac"});
}

TEST(EngineControl, StateOfAnEndedJobStaysAsItEnded) {
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("done.mp3");
  const int task = engine.create_task(host.url("/test/1500000.bin"), path, 2, log.routine(), true);
  ASSERT_EQ(task, 1);
  ASSERT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  const std::size_t reports = log.count();
  engine.pause_all();
  engine.stop_all();
  engine.stop_and_resume_all();
  // A finished job still reads running, as it ended; the all-job controls change neither its state
  // nor its reports.
  EXPECT_EQ(engine.task_state(task), TaskState::running);
  EXPECT_EQ(log.count(), reports);
  EXPECT_EQ(first_difference(path, "test/1500000.bin", 1500000), -1);
}

// An engine going away stops what still runs or waits, and waits for its threads.
TEST(EngineControl, EngineEndStopsRunningAndPausedJobs) {
  TestMediaHost host(slow_host());
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog running, waiting;
  {
    DownloadEngine engine;
    std::string a = folder.file("a.bin"), b = folder.file("b.bin");
    ASSERT_EQ(engine.create_task(host.url("/test/9000000.bin"), a, 2, running.routine(), true), 1);
    // The second job is created paused and takes the next number, 2.
    ASSERT_EQ(engine.create_task(host.url("/test/9000000.bin"), b, 2, waiting.routine(), false), 2);
    ASSERT_TRUE(running.wait_count(1, kLongWait));
  }
  const std::size_t after = running.count();
  for (const TaskReport& r : running.all())
    EXPECT_EQ(r.kind, ReportKind::progress);
  // The paused job never reported, even while the engine shut down.
  EXPECT_EQ(waiting.count(), 0u);
  std::this_thread::sleep_for(kWindow);
  // No report arrives after the destructor returned, so the running job's threads had already
  // ended.
  EXPECT_EQ(running.count(), after);
}

}  // namespace
}  // namespace zarvex::test
