// zarvex-cli get: downloads songs of a search or a playlist the way the desktop program does:
// the format check, the download start per song (address, naming, duplicate check, admission
// under downnum, lyrics), the engine, and the queue's scheduler, which this loop steps at the
// terminal's pace: a waiting song starts the moment a running one ends. The starts of the songs
// after it (address, lyrics) run ahead on their own thread, and a song's size request goes out
// when its slot frees. Once a second the list is shown, a failed song with why.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli_setup.h"
#include "download/download_manager.h"
#include "download/download_start.h"
#include "download/service_song_service.h"
#include "platform/codepage.h"
#include "queue/program_engine.h"
#include "queue_lines.h"
#include "service/quality.h"
#include "stop_signals.h"
#include "terminal_text.h"
#include "terminal_ui.h"

namespace zarvex::cli {
namespace {

constexpr const char* kUsage =
    "--quality 128|320|ape|flac|1-4 (--search KEYWORD | --playlist TID) (ROW... | --all)";
// With no byte moving and no entry changing for this long, the downloads are given up.
constexpr auto kStallTime = std::chrono::seconds(300);

struct GetRequest {
  int quality = 0;
  std::string search;    // UTF-8
  std::string playlist;  // UTF-8
  bool all = false;
  std::vector<int> rows;  // 1-based, as the search and playlist-songs commands list them
};

bool parse(const std::vector<std::string>& args, GetRequest& request) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool has_value = i + 1 < args.size();
    if (word == "--quality" && has_value) {
      request.quality = quality_from_word(args[++i]);
      if (request.quality == 0) return false;
    } else if (word == "--search" && has_value) {
      request.search = args[++i];
    } else if (word == "--playlist" && has_value) {
      request.playlist = args[++i];
    } else if (word == "--all") {
      request.all = true;
    } else if (!word.empty() && word.find_first_not_of("0123456789") == std::string::npos &&
               word.size() < 9) {
      request.rows.push_back(std::stoi(word));
    } else {
      return false;
    }
  }
  const bool one_source = request.search.empty() != request.playlist.empty();
  const bool one_choice = request.all != !request.rows.empty();
  return request.quality != 0 && one_source && one_choice;
}

// How long the loop waits for a task's end before it looks at the waiting tasks anyway.
constexpr auto kRefillPause = std::chrono::milliseconds(100);

// The ends of tasks' jobs, signalled from the engine's threads to the loop.
class TaskEnds {
 public:
  void signal() {
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    changed_.notify_one();
  }
  // Waits until a job ended since the last wait, or until `deadline`.
  void wait(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    changed_.wait_until(lock, deadline, [&] { return ended_; });
    ended_ = false;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ended_ = false;
};

// Progress lines, one per task row: redrawn in place on a terminal; elsewhere the whole list is
// printed again after each tick that changed it.
class ProgressPrinter {
 public:
  ProgressPrinter() : terminal_(::isatty(STDOUT_FILENO) != 0) {}

  void show(const std::vector<QueueEntry>& entries) {
    std::vector<std::string> lines;
    for (const QueueEntry& entry : entries)
      lines.push_back(entry_line(lines.size() + 1, entry));
    if (terminal_) {
      erase_block();
      for (const auto& line : lines)
        std::printf("%s\n", line.c_str());
      drawn_ = lines.size();
    } else if (lines != last_) {
      // The whole list as it stands after a tick that changed it, closed by a blank line.
      for (const auto& line : lines)
        std::printf("%s\n", line.c_str());
      std::printf("\n");
      last_ = lines;
    }
    std::fflush(stdout);
  }

  void finished(const std::string& name_gbk) {
    if (terminal_) erase_block();  // the line goes above the block, which is drawn anew
    std::printf("%s\tfinished\n", terminal_field(name_gbk).c_str());
    std::fflush(stdout);
  }

 private:
  // Moves back over the lines drawn last and clears them.
  void erase_block() {
    if (drawn_ > 0) std::printf("\x1b[%zuA\x1b[J", drawn_);
    drawn_ = 0;
  }

  const bool terminal_;
  std::size_t drawn_ = 0;
  std::vector<std::string> last_;
};

int run_get(Context& context, const std::vector<std::string>& args) {
  GetRequest request;
  if (!parse(args, request)) {
    std::fprintf(stderr, "usage: zarvex-cli [--home DIR] [--cookie TEXT] get %s\n", kUsage);
    return 2;
  }
  // The login is renewed here when its key is due, before the batch; one known to be no
  // longer valid downloads nothing.
  CliSetup setup = cli_setup(context);
  if (int code = check_login(setup); code != 0) return code;
  TerminalUi ui(/*quiet=*/true);

  // The songs the rows are chosen from.
  std::vector<SongRow> songs;
  const int loaded = request.search.empty()
                         ? load_playlist_songs(setup, request.playlist, songs, ui)
                         : load_search(setup, request.search, songs, ui);
  if (loaded != 0) return loaded;
  std::vector<std::size_t> chosen;
  if (request.all) {
    for (std::size_t i = 0; i < songs.size(); ++i)
      chosen.push_back(i);
  } else {
    for (int row : request.rows) {
      if (row < 1 || static_cast<std::size_t>(row) > songs.size()) {
        std::fprintf(stderr, "zarvex-cli: no song in row %d (the list has %zu)\n", row,
                     songs.size());
        return 2;
      }
      chosen.push_back(static_cast<std::size_t>(row) - 1);
    }
  }

  // Woken whenever a task's job ends, so the freed slot is filled at once rather than on the
  // next tick. Outlives the manager, whose engine threads signal it.
  TaskEnds ends;
  // A song's connections all work to its end, so the list moves at the speed of the line.
  DownloadManager manager(context.places,
                          std::make_unique<ProgramEngine>(setup.endpoints.http, /*full_line=*/true),
                          ui);
  manager.settings().load_settings();
  manager.refresh_finished_list();
  DownloadQueue& queue = manager.queue();
  queue.set_task_end_listener([&ends] { ends.signal(); });
  // A song waits in the list with its address; its size request is made on this thread when
  // its slot frees, on a connection the slot's last song left open.
  manager.set_restart_routines(nullptr, [&setup]() -> std::unique_ptr<SongService> {
    return std::make_unique<ServiceSongService>(setup.endpoints, *setup.login);
  });

  // The starts run on their own thread, as the pop-up's choices do, while this thread steps
  // the queue.
  std::mutex mutex;
  bool starts_done = false;
  std::size_t admitted = 0;
  int refused = 0;
  std::thread starter([&] {
    ServiceSongService service(setup.endpoints, *setup.login);
    for (std::size_t index : chosen) {
      if (caught_stop_signal() != 0) break;  // no new downloads once asked to stop
      const SongRow& song = songs[index];
      if (!offer_quality(request.quality, &song, ui)) {
        // Asked for by number, a missing format is a refusal; in "--all" such songs are skipped.
        if (!request.all) {
          std::lock_guard lock(mutex);
          ++refused;
        }
        continue;
      }
      const StartResult result =
          start_song_download(manager, service, request.quality, song, SizeRequest::when_started);
      std::lock_guard lock(mutex);
      if (result.outcome == StartOutcome::admitted) {
        ++admitted;
      } else {
        ++refused;
      }
    }
    std::lock_guard lock(mutex);
    starts_done = true;
  });

  // Stopped by a signal, the tasks end and keep their partial files, which a second run
  // continues.
  catch_stop_signals();

  ProgressPrinter printer;
  std::size_t finished = 0;
  int failed = 0;
  bool stalled = false;
  const auto all_started = [&] {
    std::lock_guard lock(mutex);
    return starts_done;
  };
  for (;;) {
    // Between the lines shown once a second, the queue is stepped whenever a task ends (and a
    // tenth of a second after a song was admitted while every slot was taken): a freed slot is
    // filled at once. Once the last song is in, the list is shown at once.
    const auto next_show = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::vector<QueueEntry> ended;
    while (caught_stop_signal() == 0 && std::chrono::steady_clock::now() < next_show) {
      ends.wait(std::min(next_show, std::chrono::steady_clock::now() + kRefillPause));
      StepResult step = queue.step(Pacing::at_once);
      for (QueueEntry& entry : step.finished)
        ended.push_back(std::move(entry));
      if (!ended.empty() && queue.size() == 0 && all_started()) break;
    }
    if (caught_stop_signal() != 0) break;
    const bool done = all_started();
    for (const QueueEntry& entry : ended) {
      printer.finished(entry.name);
      ++finished;
    }
    const std::vector<QueueEntry> entries = queue.entries();
    printer.show(entries);

    failed = 0;
    bool waiting = false;
    for (const QueueEntry& entry : entries) {
      failed += entry.state == EntryState::failed;
      waiting = waiting || entry.state == EntryState::waiting;
    }
    if (done && static_cast<std::size_t>(failed) == entries.size()) break;
    if (done && waiting && manager.settings().snapshot().downnum < 1) {
      std::fprintf(stderr, "zarvex-cli: downnum is %d, so no waiting download can start\n",
                   manager.settings().snapshot().downnum);
      stalled = true;
      break;
    }
    if (std::chrono::steady_clock::now() - queue.last_change() >= kStallTime) {
      std::fprintf(stderr, "zarvex-cli: no download made progress for %lld seconds; giving up\n",
                   static_cast<long long>(kStallTime.count()));
      stalled = true;
      break;
    }
  }
  starter.join();
  // The songs that finished get their tags before the command ends.
  manager.tagger().wait_idle();
  if (caught_stop_signal() != 0) {
    const int number = caught_stop_signal();
    std::fprintf(stderr,
                 "zarvex-cli: stopped by %s; %zu finished, unfinished downloads kept as .part "
                 "files beside their records (run the same command again to continue)\n",
                 number == SIGINT ? "SIGINT" : "SIGTERM", finished);
    return 128 + number;
  }

  std::lock_guard lock(mutex);
  const std::size_t unfinished = admitted - std::min(admitted, finished);
  std::fprintf(stderr, "zarvex-cli: %zu finished, %zu not finished, %d refused\n", finished,
               unfinished, refused);
  return (!stalled && failed == 0 && refused == 0 && unfinished == 0) ? 0 : 1;
}

ZARVEX_CLI_COMMAND(Command{
    "get", kUsage, "download songs with the settings' naming rule, lyrics and limits", run_get});

}  // namespace
}  // namespace zarvex::cli
