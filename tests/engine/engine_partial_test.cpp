// Partial files: a stopped download continues from its finished blocks, a changed file is
// started over, a partial file another task holds is left alone, and a task that cannot have
// its file says why.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "engine/engine.h"
#include "engine/partial_file.h"
#include "engine_test_support.h"
#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace zarvex::test {
namespace {

standin::MediaOptions slow_host() {
  standin::MediaOptions options;
  options.rate_limit = 4 << 20;
  return options;
}

// Blocks the record beside `path` lists as done; empty when there is no readable record.
std::set<std::int64_t> done_blocks(const std::string& path) {
  std::set<std::int64_t> blocks;
  const auto text = read_file(record_path(path));
  if (!text) return blocks;
  const auto record = decode_record(*text);
  if (!record) return blocks;
  for (std::size_t i = 0; i < record->done.size(); ++i) {
    if (record->done[i] != 0) blocks.insert(static_cast<std::int64_t>(i));
  }
  return blocks;
}

// The block a "bytes=a-b" range starts, or -1 when it starts inside a block.
std::int64_t block_of_range(const std::string& range) {
  const std::int64_t first = std::stoll(range.substr(6));
  return first % kBlockSize == 0 ? first / kBlockSize : -1;
}

TEST(EnginePartialFiles, StoppedDownloadContinuesWithOnlyTheMissingBlocks) {
  constexpr std::int64_t kSize = 10 * kBlockSize + 12345;
  TestMediaHost host(slow_host());
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  const std::string url = host.url("/" + test_file(kSize));
  std::string path = folder.file("song.mp3");
  {
    DownloadEngine engine;
    const int task = engine.create_task(url, path, 2, {}, true);
    ASSERT_EQ(task, 1);
    for (int i = 0; i < 600 && done_blocks(path).size() < 3; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    engine.stop_task(task);
    ASSERT_TRUE(engine.wait_task(task, kLongWait));
  }
  const std::set<std::int64_t> kept = done_blocks(path);
  ASSERT_GE(kept.size(), 3u);
  ASSERT_LT(kept.size(), 11u);
  EXPECT_FALSE(path_exists(path)) << "the final name holds no incomplete file";
  const std::size_t asked_before = host.ranges().size();

  ReportLog log;
  DownloadEngine engine;
  ASSERT_EQ(engine.create_task(url, path, 3, log.routine(), true), 1);
  const TaskReport final = log.wait_final(kLongWait);
  EXPECT_EQ(final.kind, ReportKind::finished);
  EXPECT_EQ(final.done, kSize);
  ASSERT_TRUE(engine.wait_task(1, kLongWait));
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
  EXPECT_FALSE(path_exists(partial_path(path)));
  EXPECT_FALSE(path_exists(record_path(path)));

  // Each missing block asked once, no finished one again.
  const std::vector<std::string> ranges = host.ranges();
  std::set<std::int64_t> asked;
  for (std::size_t i = asked_before; i < ranges.size(); ++i) {
    const std::int64_t block = block_of_range(ranges[i]);
    EXPECT_GE(block, 0) << ranges[i];
    EXPECT_EQ(kept.count(block), 0u) << ranges[i];
    asked.insert(block);
  }
  EXPECT_EQ(ranges.size() - asked_before, 11 - kept.size());
  EXPECT_EQ(asked.size(), 11 - kept.size());
}

// A partial file is continued only from bytes of the same file; anything else starts over.
TEST(EnginePartialFiles, ChangedOrUnreadableRecordStartsOver) {
  constexpr std::int64_t kSize = 3 * kBlockSize + 100;
  const std::string name = test_file(kSize);
  struct Case {
    const char* why;
    std::int64_t size;  // in the record
    std::string etag;
    bool damaged;
    std::size_t expected_ranges;
  };
  const Case cases[] = {
      {"same file", kSize, "", false, 1},
      {"other size", kSize + 1, "", false, 4},
      {"other ETag", kSize, "\"v1\"", false, 4},
      {"damaged record", kSize, "", true, 4},
  };
  for (const Case& c : cases) {
    TestMediaHost host;
    ASSERT_TRUE(host.ok());
    ScratchFolder folder;
    std::string path = folder.file("song.flac");
    // Blocks 0-2 recorded as done: right bytes for the same file, wrong ones otherwise.
    std::string bytes(static_cast<std::size_t>(kSize), 'x');
    if (c.expected_ranges == 1) standin::media_file_bytes(name, 0, bytes.data(), bytes.size());
    ASSERT_TRUE(write_file(partial_path(path), bytes));
    ControlRecord record;
    record.block_size = kBlockSize;
    record.identity = {c.size, c.etag, ""};
    record.done.assign(static_cast<std::size_t>(block_count_for(c.size)), 1);
    record.done.back() = 0;
    std::string text = encode_record(record);
    if (c.damaged) text.resize(text.size() - 3);
    ASSERT_TRUE(write_file(record_path(path), text));

    ReportLog log;
    DownloadEngine engine;
    ASSERT_EQ(engine.create_task(host.url("/" + name), path, 2, log.routine(), true), 1) << c.why;
    EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished) << c.why;
    ASSERT_TRUE(engine.wait_task(1, kLongWait));
    EXPECT_EQ(first_difference(path, name, kSize), -1) << c.why;
    EXPECT_EQ(host.ranges().size(), c.expected_ranges) << c.why;
    EXPECT_FALSE(path_exists(record_path(path))) << c.why;
  }
}

// A second task on a partial file that a running task holds neither continues nor empties it.
TEST(EnginePartialFiles, PartialFileHeldByAnotherTaskIsLeftAlone) {
  constexpr std::int64_t kSize = 6 * kBlockSize;
  TestMediaHost host(slow_host());
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  const std::string url = host.url("/" + test_file(kSize));
  std::string path = folder.file("song.ape");
  ReportLog log;
  DownloadEngine first;
  ASSERT_EQ(first.create_task(url, path, 2, log.routine(), true), 1);
  ASSERT_TRUE(log.wait_count(1, kLongWait));

  DownloadEngine second;
  const TaskCreation refused =
      second.make_task({url, second.probe_size(url), path, true, 2, {}, true});
  EXPECT_EQ(refused.task, -1);
  EXPECT_NE(refused.error.find("another download"), std::string::npos) << refused.error;
  EXPECT_EQ(second.task_counter(), 0);
  EXPECT_EQ(file_size(partial_path(path)), kSize);

  EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
  ASSERT_TRUE(first.wait_task(1, kLongWait));
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
}

// Refusals before any byte is fetched say what failed and why, and leave nothing behind.
TEST(EnginePartialFiles, RefusedLayoutSaysWhy) {
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  const std::string url = host.url("/test/1000.bin");
  struct Case {
    const char* why;
    SizeProbe size;
    std::string path;
    std::string says;
    FailureCause cause;
  };
  const Case cases[] = {
      {"more than the disk holds",
       SizeProbe{true, true, 200, std::int64_t{1} << 50, "", "", "", ""}, folder.file("huge.bin"),
       "free space", FailureCause::no_space},
      {"no such folder", SizeProbe{true, true, 200, 1000, "", "", "", ""},
       folder.file("missing/song.bin"), "cannot create", FailureCause::folder_unwritable},
      {"error status", SizeProbe{true, true, 404, 10, "", "", "", ""}, folder.file("gone.bin"),
       "status 404", FailureCause::refused},
      {"no answer", SizeProbe{true, false, 0, -1, "", "", "", "Connection refused"},
       folder.file("none.bin"), "Connection refused", FailureCause::connection},
  };
  DownloadEngine engine;
  for (const Case& c : cases) {
    const TaskCreation made = engine.make_task({url, c.size, c.path, true, 2, {}, true});
    EXPECT_EQ(made.task, -1) << c.why;
    EXPECT_NE(made.error.find(c.says), std::string::npos) << c.why << ": " << made.error;
    EXPECT_EQ(made.failure.cause, c.cause) << c.why;
  }
  // The figures a front end words: what the file needs, what the refusal's status was.
  EXPECT_EQ(
      engine.make_task({url, cases[0].size, cases[0].path, true, 2, {}, true}).failure.bytes_needed,
      std::int64_t{1} << 50);
  EXPECT_EQ(
      engine.make_task({url, cases[2].size, cases[2].path, true, 2, {}, true}).failure.http_status,
      404);
  EXPECT_TRUE(list_files(folder.path()).empty());
  EXPECT_EQ(engine.task_counter(), 0);
}

// The record's note says what a download is of; a record written before notes existed is still
// read, and a task that gives no note keeps the one recorded.
TEST(EnginePartialFiles, RecordNoteIsKeptAndOlderRecordsStillRead) {
  const auto older = decode_record(
      "zarvex-part 1\nblock_size 1048576\ntotal_size 5\netag \nlast_modified \nblocks 1\n");
  ASSERT_TRUE(older);
  EXPECT_EQ(older->note, "");
  EXPECT_EQ(older->done, std::vector<char>{1});
  EXPECT_FALSE(decode_record(
      "zarvex-part 1\nblock_size 1048576\ntotal_size 5\netag \nlast_modified \nblocks 1\n"
      "other x\n"));

  ScratchFolder folder;
  const std::string path = folder.file("a.mp3");
  const FileIdentity identity{2 * kBlockSize, "\"e1\"", ""};
  {
    PartialFile first = take_partial_file(path, identity, kBlockSize, "what it is\nsecond line");
    ASSERT_TRUE(first.error.empty()) << first.error;
  }
  struct Case {
    const char* note;
    const char* kept;
  };
  for (const Case& c : {Case{"", "what it is second line"}, Case{"new", "new"}}) {
    PartialFile again = take_partial_file(path, identity, kBlockSize, c.note);
    ASSERT_TRUE(again.error.empty()) << again.error;
    EXPECT_EQ(again.record.note, c.kept);
    const auto saved = decode_record(read_file(record_path(path)).value_or(""));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->note, c.kept);
  }
}

}  // namespace
}  // namespace zarvex::test
