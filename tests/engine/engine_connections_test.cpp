// The engine's connections and its answers to a slow server and a full disk: one download keeps
// its connections for all its blocks, later tasks use the connections of earlier ones (one after
// another and side by side, so they pay no new handshakes), a block that crawls is asked for
// again, and a write that meets a full disk fails the job saying so, with nothing under the
// final name. The media host tells connections apart by the client's port.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/partial_file.h"
#include "engine_test_support.h"
#include "net/http.h"
#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace zarvex::test {
namespace {

struct ConnectionCase {
  const char* what;
  int threads;
  int rounds;    // one after another
  int together;  // tasks side by side in each round
  int most;      // connections the media host may see in all
};

TEST(EngineConnections, LaterTasksUseTheConnectionsOfEarlierOnes) {
  const std::vector<ConnectionCase> cases = {
      {"one connection, four tasks in a row", 1, 4, 1, 1},
      {"three connections, four tasks in a row", 3, 4, 1, 3},
      {"two rounds of three tasks side by side", 2, 2, 3, 6},
  };
  for (const ConnectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestMediaHost host;
    ASSERT_TRUE(host.ok());
    ScratchFolder folder;
    DownloadEngine engine;
    int file = 0;
    for (int round = 0; round < c.rounds; ++round) {
      std::vector<int> tasks;
      std::vector<ReportLog> logs(static_cast<std::size_t>(c.together));
      for (ReportLog& log : logs) {
        // 4 MiB and a little more: every connection of a task carries a block or two.
        const std::int64_t size = 4 * kBlockSize + 1000 + file;
        const std::string url = host.url("/" + test_file(size));
        // The song start's size request goes out on the pool's connections too.
        const SizeProbe probe = probe_media_size(url, HttpOptions{});
        ASSERT_EQ(probe.length, size);
        const TaskCreation made =
            engine.make_task({url, probe, folder.file("f" + std::to_string(file++)), true,
                              c.threads, log.routine(), true});
        ASSERT_GT(made.task, 0) << made.error;
        tasks.push_back(made.task);
      }
      for (std::size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(logs[i].wait_final(kLongWait).kind, ReportKind::finished);
        EXPECT_TRUE(engine.wait_task(tasks[i], kLongWait));
      }
    }
    const int seen = static_cast<int>(host.connections());
    EXPECT_GE(seen, 1);
    EXPECT_LE(seen, c.most);
  }
}

// The host's address of its test file of `size` bytes.
std::string test_url(const TestMediaHost& host, std::int64_t size) {
  const std::string name = test_file(size);
  return host.url("/" + name);
}

// Ranged GETs beyond one per block: the blocks asked for again.
std::int64_t retries(const std::vector<std::string>& ranges, std::int64_t size) {
  return static_cast<std::int64_t>(ranges.size()) - block_count_for(size);
}

TEST(EngineConnections, ConnectionsAreKeptForTheWholeDownload) {
  constexpr std::int64_t kSize = 48 * kBlockSize + 4321;
  for (int threads : {1, 3, 8}) {
    TestMediaHost host;
    ASSERT_TRUE(host.ok());
    ScratchFolder folder;
    ReportLog log;
    DownloadEngine engine;
    std::string path = folder.file("wide.bin");
    const int task = engine.create_task(test_url(host, kSize), path, threads, log.routine(), true);
    ASSERT_EQ(task, 1);
    EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished);
    ASSERT_TRUE(engine.wait_task(task, kLongWait));
    EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);
    // The size request has a connection of its own; every block request reuses one of the
    // job's connections unless a retry replaced a broken one.
    const std::int64_t extra = retries(host.ranges(), kSize);
    EXPECT_GE(extra, 0);
    EXPECT_LE(static_cast<std::int64_t>(host.connections()), 1 + threads + extra)
        << threads << " connections, " << host.ranges().size() << " ranged requests";
  }
}

TEST(EngineSlowBlocks, CrawlingBlockIsAskedForAgain) {
  constexpr std::int64_t kSize = 5 * kBlockSize + 99;
  constexpr std::int64_t kStalled = 3;  // counted from 1
  standin::MediaOptions options;
  options.stall_block = kStalled;
  TestMediaHost host(options);
  ASSERT_TRUE(host.ok());
  ScratchFolder folder;
  ReportLog log;
  // Two seconds under 1 KiB/s instead of thirty, so the test is short.
  DownloadEngine engine({}, SlowBlock{1024, 2});
  std::string path = folder.file("slow.bin");
  const int task = engine.create_task(test_url(host, kSize), path, 2, log.routine(), true);
  ASSERT_EQ(task, 1);
  EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::finished) << engine.task_error(task);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  EXPECT_EQ(first_difference(path, test_file(kSize), kSize), -1);

  std::map<std::int64_t, int> asks;  // block (from 1) -> ranged requests inside it
  for (const std::string& range : host.ranges())
    ++asks[std::stoll(range.substr(6)) / kBlockSize + 1];
  EXPECT_GE(asks[kStalled], 2) << "the crawling answer was given up and asked for again";
  for (const auto& [block, count] : asks) {
    if (block != kStalled) {
      EXPECT_EQ(count, 1) << "block " << block;
    }
  }
}

// A small tmpfs mounted on a scratch folder (needs root; else ok() is false).
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& where, std::int64_t bytes) : where_(where) {
    const std::string options = "size=" + std::to_string(bytes);
    ok_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (ok_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  bool ok() const { return ok_; }

 private:
  std::string where_;
  bool ok_ = false;
};

// Writes into `path` until the disk refuses; true when it refused for lack of space.
bool fill_disk(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::vector<char> chunk(64 * 1024, 'f');
  bool full = false;
  for (int i = 0; i < 100000 && !full; ++i) {
    if (std::fwrite(chunk.data(), 1, chunk.size(), f) != chunk.size() || std::fflush(f) != 0)
      full = errno == ENOSPC;
  }
  std::fclose(f);
  return full;
}

TEST(EngineDiskFull, WriteOnAFullDiskFailsSayingSoAndLeavesNoFinalName) {
  constexpr std::int64_t kSize = 3 * kBlockSize + 500;
  ScratchFolder folder;
  SmallDisk disk(folder.path(), 8 * kBlockSize);
  if (!disk.ok()) GTEST_SKIP() << "no tmpfs can be mounted here (not root?)";
  TestMediaHost host;
  ASSERT_TRUE(host.ok());
  ReportLog log;
  DownloadEngine engine;
  std::string path = folder.file("song.flac");
  // The file is laid out (sparse) while there is room; the disk fills before a byte arrives.
  host.close_gate();
  const int task = engine.create_task(test_url(host, kSize), path, 2, log.routine(), true);
  ASSERT_EQ(task, 1);
  ASSERT_TRUE(host.wait_waiting(1, kLongWait));
  ASSERT_TRUE(fill_disk(folder.file("filler")));
  host.open_gate();
  EXPECT_EQ(log.wait_final(kLongWait).kind, ReportKind::failed);
  ASSERT_TRUE(engine.wait_task(task, kLongWait));
  EXPECT_NE(engine.task_error(task).find("disk full"), std::string::npos)
      << engine.task_error(task);
  EXPECT_FALSE(path_exists(path)) << "nothing under the final name";

  // A task for a file larger than the room left is refused before anything is laid out.
  std::string second = folder.file("second.flac");
  const TaskCreation refused = engine.make_task(
      {test_url(host, kSize), engine.probe_size(test_url(host, kSize)), second, true, 1, {}, true});
  EXPECT_EQ(refused.task, -1);
  EXPECT_NE(refused.error.find("not enough free space"), std::string::npos) << refused.error;
  EXPECT_FALSE(path_exists(partial_path(second)));
  EXPECT_FALSE(path_exists(second));
}

}  // namespace
}  // namespace zarvex::test
