// Connections the engine opens to the media host: kept across blocks and across tasks, one
// after another and side by side, so the tasks after the first pay no new handshakes. The
// media host tells the connections that carried its requests apart by the client's port.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine_test_support.h"
#include "net/http.h"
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

int connections_seen(const TestMediaHost& host) {
  const std::string text = fetch_with_headers(host.url("/test/connections"), "", HttpOptions{});
  return text.empty() ? -1 : std::stoi(text);
}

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
    const int seen = connections_seen(host);
    EXPECT_GE(seen, 1);
    EXPECT_LE(seen, c.most);
  }
}

}  // namespace
}  // namespace zarvex::test
