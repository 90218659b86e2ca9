// A file past 2 GiB: offsets, counts and reports must not wrap at 32 bits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "engine/engine.h"
#include "engine_test_support.h"
#include "support/scratch_folder.h"

namespace zarvex::test {
namespace {

TEST(EngineLargeFile, PastTwoGibibytesEveryByteLandsWhereItBelongs) {
  // One block plus 4321 bytes past 2^31 puts the file's end beyond what a signed 32-bit offset can
  // hold.
  constexpr std::int64_t kSize = (std::int64_t{1} << 31) + kBlockSize + 4321;
  const std::string name = test_file(kSize);
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("large.flac");
  const int task = engine.create_task(host.url("/" + name), path, 8, log.routine(), true);
  ASSERT_EQ(task, 1);
  // Over 2 GiB gets five minutes rather than kLongWait.
  TaskReport final = log.wait_final(std::chrono::minutes(5));
  EXPECT_EQ(final.kind, ReportKind::finished);
  EXPECT_EQ(final.total, kSize);
  EXPECT_EQ(final.done, kSize);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));

  std::int64_t last_done = 0;
  bool growing = true;
  for (const TaskReport& r : log.all()) {
    if (r.kind != ReportKind::progress) continue;
    // Once one report breaks the rule, growing stays false for the rest of the loop.
    growing = growing && r.total == kSize && r.done > last_done;
    last_done = r.done;
  }
  EXPECT_TRUE(growing);
  // The last bytes are told by the finished report, once the file has its final name.
  EXPECT_GT(last_done, kSize - kBlockSize);
  EXPECT_LT(last_done, kSize);
  const std::int64_t blocks = block_count_for(kSize);
  const std::vector<std::string> ranges = host.ranges();
  // Exactly one request per block shows that no block was asked twice or skipped.
  EXPECT_EQ(static_cast<std::int64_t>(ranges.size()), blocks);
  // The expected last range runs to the block's full end, past the file's last byte, with both
  // numbers above 32 bits.
  const std::string last_range = "bytes=" + std::to_string((blocks - 1) * kBlockSize) + "-" +
                                 std::to_string(blocks * kBlockSize - 1);
  EXPECT_NE(std::find(ranges.begin(), ranges.end(), last_range), ranges.end()) << last_range;
  EXPECT_EQ(first_difference(path, name, kSize), -1);
}

}  // namespace
}  // namespace zarvex::test
