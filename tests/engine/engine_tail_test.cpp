// A fine-tailed task: near the end of the file the blocks left are cut into parts, so every
// connection has work to the end. The parts asked for cover the file exactly once, no part is
// smaller than the smallest cut, and the file is the media host's byte for byte, also when the
// host ends its answers early.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine_test_support.h"
#include "support/scratch_folder.h"

namespace zarvex::test {
namespace {

struct TailCase {
  std::int64_t size;
  int threads;
  bool close_early;
  int least_parts;  // requests the tail's cuts must make at least (whole blocks make fewer)
};

// "bytes=a-b" as [a, min(b + 1, size)).
std::pair<std::int64_t, std::int64_t> span_of(const std::string& range, std::int64_t size) {
  const std::size_t eq = range.find('=');
  const std::size_t dash = range.find('-');
  const std::int64_t first = std::stoll(range.substr(eq + 1, dash - eq - 1));
  const std::int64_t last = std::stoll(range.substr(dash + 1));
  return {first, std::min(last + 1, size)};
}

TEST(EngineFineTail, PartsCoverTheFileOnceAndKeepEveryConnectionBusy) {
  const std::vector<TailCase> cases = {
      {4 * kBlockSize + kBlockSize / 2, 8, false, 8},  // fewer blocks than connections
      {11 * kBlockSize + 5, 3, false, 14},             // the last blocks cut in three
      {300 * 1024, 4, false, 4},                       // a file smaller than one block
      {3 * kBlockSize, 1, false, 3},                   // one connection: whole blocks
      {5 * kBlockSize + 77, 4, true, 8},               // answers end halfway: asked again
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, " + std::to_string(c.threads) + " connections" +
                 (c.close_early ? ", answers end early" : ""));
    standin::MediaOptions options;
    options.close_early = c.close_early;
    TestMediaHost host(options);
    ASSERT_TRUE(host.ok());
    ScratchFolder folder;
    ReportLog log;
    DownloadEngine engine;
    const std::string url = host.url("/" + test_file(c.size));
    const SizeProbe size = engine.probe_size(url);
    TaskRequest request{url, size, folder.file("tail.bin"), true, c.threads, log.routine(), true};
    request.full_line = true;
    const TaskCreation made = engine.make_task(request);
    ASSERT_GT(made.task, 0) << made.error;
    ASSERT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
    EXPECT_EQ(first_difference(made.path, test_file(c.size), c.size), -1);

    std::vector<std::pair<std::int64_t, std::int64_t>> spans;
    for (const std::string& range : host.ranges())
      spans.push_back(span_of(range, c.size));
    EXPECT_GE(static_cast<int>(spans.size()), c.least_parts);
    std::sort(spans.begin(), spans.end());
    // Without early ends the parts tile the file; with them, a part asked again starts where
    // its answer ended, inside the part, and ends where the part does.
    std::int64_t covered = 0;
    for (const auto& [first, end] : spans) {
      EXPECT_LE(first, covered) << "a gap before byte " << first;
      if (!c.close_early) {
        EXPECT_EQ(first, covered) << "bytes asked for twice";
        EXPECT_TRUE(end - first >= 64 * 1024 || end == c.size) << first << "-" << end;
        // A part never crosses a block's boundary.
        EXPECT_EQ(first / kBlockSize, (end - 1) / kBlockSize) << first << "-" << end;
      }
      covered = std::max(covered, end);
    }
    EXPECT_EQ(covered, c.size);
  }
}

// A worker gives its place to the next part as soon as its own part has arrived, before its
// block is synced: still no more than thread_count requests are ever under way together.
TEST(EngineFullLine, AtMostThreadCountRequestsAtOnce) {
  constexpr int kThreads = 3;
  const std::int64_t size = 6 * kBlockSize + 4321;
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  host.close_gate();
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  const std::string url = host.url("/" + test_file(size));
  TaskRequest request{
      url, engine.probe_size(url), folder.file("line.bin"), true, kThreads, log.routine(), true};
  request.full_line = true;
  const TaskCreation made = engine.make_task(request);
  ASSERT_GT(made.task, 0) << made.error;
  // Each request is let through once as many as may wait are waiting (or, at the end, once
  // none more come); bounded by the parts a file of this size can have.
  for (int passed = 0; passed < 200 && !engine.task_ended(made.task); ++passed) {
    host.wait_waiting(kThreads, std::chrono::seconds(2));
    host.pass_one(std::chrono::milliseconds(500));
  }
  host.open_gate();
  ASSERT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
  EXPECT_LE(host.most_waiting(), kThreads);
  EXPECT_GE(host.most_waiting(), 2) << "the connections work side by side";
  EXPECT_EQ(first_difference(made.path, test_file(size), size), -1);
}

}  // namespace
}  // namespace zarvex::test
