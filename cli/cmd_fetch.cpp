// zarvex-cli fetch: one file through the download engine, with a progress bar on a terminal and
// plain progress lines otherwise. Exits 0 only when the whole file is on disk. The bytes go to
// PATH.part beside its record (engine/partial_file.h), so the same command run again after an
// interruption, a failure or a crash continues from the finished blocks. SIGINT and SIGTERM stop
// the task, keep the partial file and exit 130 and 143.

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "command.h"
#include "engine/engine.h"
#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "service/endpoints.h"
#include "stop_signals.h"
#include "terminal_text.h"

namespace zarvex::cli {
namespace {

constexpr const char* kUsage = "URL PATH [--threads N] [--force]";
constexpr int kDefaultThreads = 3;

struct FetchArgs {
  std::string url;
  std::string path;  // UTF-8
  int threads = kDefaultThreads;
  bool force = false;  // replace a file already at PATH
};

bool parse(const std::vector<std::string>& args, FetchArgs& out) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--threads") {
      if (i + 1 >= args.size()) return false;
      char* end = nullptr;
      long n = std::strtol(args[++i].c_str(), &end, 10);
      if (end == args[i].c_str() || *end != '\0' || n < 1 || n > 64) return false;
      out.threads = static_cast<int>(n);
    } else if (args[i] == "--force") {
      out.force = true;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2) return false;
  out.url = positional[0];
  out.path = positional[1];
  return true;
}

// The latest report of the task, filled by the engine's threads.
struct Progress {
  std::mutex lock;
  std::condition_variable changed;
  TaskReport latest;
};

double mebibytes(std::int64_t bytes) {
  return static_cast<double>(bytes) / 1048576.0;
}

class ProgressView {
 public:
  explicit ProgressView(std::FILE* out) : out_(out), terminal_(::isatty(::fileno(out)) != 0) {}

  void show(std::int64_t total, std::int64_t done, double seconds) {
    if (total <= 0) return;
    const int percent =
        static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    if (terminal_) {
      constexpr int kWidth = 30;
      const int filled = percent * kWidth / 100;
      const double rate = seconds > 0 ? mebibytes(done) / seconds : 0.0;
      std::fprintf(out_, "\r[%s%s] %3d%%  %.1f/%.1f MiB  %.1f MiB/s ",
                   std::string(static_cast<std::size_t>(filled), '#').c_str(),
                   std::string(static_cast<std::size_t>(kWidth - filled), '-').c_str(), percent,
                   mebibytes(done), mebibytes(total), rate);
      drawn_ = true;
    } else if (percent / 10 > last_step_) {
      last_step_ = percent / 10;
      std::fprintf(out_, "fetch: %d%% %.1f of %.1f MiB\n", percent, mebibytes(done),
                   mebibytes(total));
    }
    std::fflush(out_);
  }

  void finish() {
    if (drawn_) std::fputc('\n', out_);
    std::fflush(out_);
  }

 private:
  std::FILE* out_;
  bool terminal_;
  bool drawn_ = false;
  int last_step_ = -1;
};

int run_fetch(Context& context, const std::vector<std::string>& args) {
  FetchArgs request;
  if (!parse(args, request)) {
    std::fprintf(stderr, "usage: zarvex-cli fetch %s\n", kUsage);
    return 2;
  }
  Progress progress;
  // The view looks every 200 ms; only the final report wakes it, so pieces cost no wake-ups.
  ReportRoutine report = [&progress](const TaskReport& r) {
    std::lock_guard lock(progress.lock);
    progress.latest = r;
    if (r.kind != ReportKind::progress) progress.changed.notify_all();
  };

  catch_stop_signals();

  // Trusts what the service requests of --home trust (its ca_file).
  DownloadEngine engine(load_endpoints(context.places).http);
  // PATH names the file to write, unless it is a folder that exists or ends with "/".
  std::string path = gbk_from_utf8(request.path);
  const bool is_folder = (!path.empty() && path.back() == '/') || is_directory(path);
  if (is_folder && path.back() != '/') path += '/';
  const SizeProbe size = engine.probe_size(request.url);
  path = complete_path(request.url, size, path, !is_folder);
  if (path_exists(path) && (!request.force || is_directory(path))) {
    std::fprintf(stderr, "zarvex-cli fetch: %s exists already (--force replaces a file)\n",
                 terminal_field(path).c_str());
    return 1;
  }
  const TaskCreation made =
      engine.make_task({request.url, size, path, true, request.threads, report, true});
  const int task = made.task;
  if (task < 0) {
    std::fprintf(stderr, "zarvex-cli fetch: cannot start %s: %s\n", terminal_field(path).c_str(),
                 made.error.c_str());
    return 1;
  }

  ProgressView view(stdout);
  const auto start = std::chrono::steady_clock::now();
  TaskReport latest;
  while (true) {
    {
      std::unique_lock lock(progress.lock);
      progress.changed.wait_for(lock, std::chrono::milliseconds(200),
                                [&] { return progress.latest.kind != ReportKind::progress; });
      latest = progress.latest;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    view.show(latest.total, latest.done, seconds);
    // A job that ends without a final report (it was stopped) ends the wait as well.
    if (latest.kind != ReportKind::progress || engine.task_ended(task)) break;
    if (caught_stop_signal() != 0) {
      engine.stop_task(task);
      engine.wait_task(task, std::chrono::minutes(1));
      view.finish();
      const int number = caught_stop_signal();
      std::fprintf(stderr,
                   "zarvex-cli fetch: stopped by %s; kept %lld of %lld bytes in %s (run the same "
                   "command again to continue)\n",
                   number == SIGINT ? "SIGINT" : "SIGTERM", static_cast<long long>(latest.done),
                   static_cast<long long>(latest.total),
                   terminal_field(partial_path(path)).c_str());
      return 128 + number;
    }
  }
  view.finish();
  engine.wait_task(task, std::chrono::minutes(1));
  {
    // A final report comes before its job counts as ended: read the last word once more.
    std::lock_guard lock(progress.lock);
    latest = progress.latest;
  }

  const std::string shown = terminal_field(path);
  const std::int64_t total = latest.total;
  if (latest.kind != ReportKind::finished || total <= 0 || latest.done != total ||
      file_size(path) != total) {
    const std::string why = engine.task_error(task);
    std::fprintf(stderr, "zarvex-cli fetch: download of %s failed (%lld of %lld bytes): %s\n",
                 shown.c_str(), static_cast<long long>(latest.done), static_cast<long long>(total),
                 why.empty() ? "it ended early" : why.c_str());
    return 1;
  }
  std::printf("saved %s (%lld bytes)\n", shown.c_str(), static_cast<long long>(total));
  return 0;
}

}  // namespace

ZARVEX_CLI_COMMAND(Command{"fetch", kUsage,
                           "download one address into PATH with the download engine", run_fetch});

}  // namespace zarvex::cli
