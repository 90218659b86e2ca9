// What the partial file's record costs, and how many connections one download opens: the
// engine fetches a file from an in-process media host on 127.0.0.1 (no rate limit) with and
// without recording its finished blocks, alternating, in one run; the host counts the
// connections and the ranged requests of every download.
//
//   engine_record_cost [FOLDER] [REPETITIONS] [MIB] [CONNECTIONS]
//   (defaults: a new folder under the current one, 5, 256, 8)

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "media_host.h"

namespace {

using namespace zarvex;

// Shared between the server's handler threads and the benchmark thread, always under lock. The set
// keeps one "address:port" key per client connection that carried a ranged GET, so its size is the
// number of connections. ranged counts every ranged GET, including repeats.
struct Counts {
  std::mutex lock;
  std::set<std::string> block_connections;  // of ranged GETs
  int ranged = 0;
};

struct Run {
  double seconds = 0;
  std::size_t connections = 0;
  int ranged = 0;
  bool ok = false;
};

// Resets the counts under the lock before anything is requested, so the numbers that are read
// afterwards belong to this download alone. If no task is made, it returns a Run with ok false and
// zero seconds.
Run download(DownloadEngine& engine, const std::string& url, const std::string& path,
             int connections, bool record, Counts& counts) {
  {
    std::lock_guard lock(counts.lock);
    counts.block_connections.clear();
    counts.ranged = 0;
  }
  std::filesystem::remove(path);
  Run run;
  const SizeProbe size = engine.probe_size(url);
  // The clock starts after the size probe, so the probe's round trip is not in the timed seconds.
  const auto start = std::chrono::steady_clock::now();
  const TaskCreation made =
      engine.make_task({url, size, path, true, connections, {}, true}, {{}, record});
  if (made.task < 0) {
    std::fprintf(stderr, "no task: %s\n", made.error.c_str());
    return run;
  }
  // The time is taken when wait_task returns, after at most ten minutes.
  engine.wait_task(made.task, std::chrono::minutes(10));
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.ok = engine.task_state(made.task) == TaskState::running && std::filesystem::exists(path);
  // The counts are read only after the wait, so every ranged request of this download has been
  // counted.
  std::lock_guard lock(counts.lock);
  run.connections = counts.block_connections.size();
  run.ranged = counts.ranged;
  return run;
}

// Takes the vector by value, so sorting leaves the caller's list alone. Example: {3,1,2,4} sorts
// to 1,2,3,4, n is 4 and the result is (2+3)/2 = 2.5; for {5,1,2} the result is v[1] = 2. main
// always gives it at least one value.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument reads as 0 through atoi or atoll, and std::max then raises it to 1.
  std::string folder = argc > 1 ? argv[1] : "";
  const int reps = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const long long mib = argc > 3 ? std::max(1LL, std::atoll(argv[3])) : 256;
  const int connections = argc > 4 ? std::max(1, std::atoi(argv[4])) : 8;
  // Only a folder made here is removed at the end; a folder given on the command line is kept.
  const bool own_folder = folder.empty();
  if (own_folder) {
    folder = (std::filesystem::current_path() / "zarvex-record-cost").string();
    std::filesystem::create_directories(folder);
  }

  Counts counts;
  httplib::Server server;
  standin::tune_media_server(server);
  // Runs before routing on the server's threads and returns Unhandled, so the media routes still
  // answer every request it counts.
  server.set_pre_routing_handler([&](const httplib::Request& r, httplib::Response&) {
    if (r.method == "GET" && r.has_header("Range")) {
      std::lock_guard lock(counts.lock);
      // Each client connection has its own port, so many requests on one kept-alive connection add
      // one key but several to ranged.
      counts.block_connections.insert(r.remote_addr + ":" + std::to_string(r.remote_port));
      ++counts.ranged;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  standin::add_media_routes(server, {});
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) {
    std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
    return 1;
  }
  // The loop waits up to about 5 seconds for is_running, so the first request does not race the
  // listener's start.
  std::thread serving([&] { server.listen_after_bind(); });
  for (int i = 0; i < 5000 && !server.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  // With the default 256 MiB this is 268435456 bytes.
  const long long size = mib * 1048576;
  const std::string url =
      "http://127.0.0.1:" + std::to_string(port) + "/test/" + std::to_string(size) + ".bin";
  const std::string path = folder + "/record-cost.bin";
  DownloadEngine engine;
  std::vector<double> with, without;
  std::size_t most_connections = 0;
  int most_retries = 0;
  bool all_ok = true;
  // Ranged requests beyond one per block are counted as retries.
  const long long blocks = block_count_for(size);
  for (int r = 0; r < reps; ++r) {
    // Alternate which goes first, so neither always meets a warmer machine.
    for (int k = 0; k < 2; ++k) {
      // Example: r=0 gives with, then without; r=1 gives without, then with. Each list gets
      // exactly reps times.
      const bool record = (r + k) % 2 == 0;
      const Run run = download(engine, url, path, connections, record, counts);
      all_ok = all_ok && run.ok;
      (record ? with : without).push_back(run.seconds);
      most_connections = std::max(most_connections, run.connections);
      most_retries = std::max(most_retries, static_cast<int>(run.ranged - blocks));
    }
  }
  std::filesystem::remove(path);
  if (own_folder) std::filesystem::remove_all(folder);
  server.stop();
  serving.join();

  const double w = median(with), wo = median(without);
  std::printf("record cost: %lld MiB, %d connections, %d repetitions, medians; folder %s\n", mib,
              connections, reps, folder.c_str());
  std::printf("  with record    %7.3f s  %8.1f MiB/s\n", w, static_cast<double>(mib) / w);
  std::printf("  without record %7.3f s  %8.1f MiB/s\n", wo, static_cast<double>(mib) / wo);
  // Example: w=2.0 s and wo=1.9 s give 100 × (1 − 0.95) = 5.00 %, which equals 1 −
  // (mib/w)/(mib/wo).
  std::printf("  throughput lost to the record: %.2f %%\n", 100.0 * (1.0 - wo / w));
  std::printf(
      "  connections of one download (block requests): at most %zu for %d connections"
      " (+ %d retries at most)\n",
      most_connections, connections, most_retries);
  if (!all_ok) {
    std::fprintf(stderr, "a download did not finish\n");
    return 1;
  }
  return 0;
}
