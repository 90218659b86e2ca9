// The download start, the list's tick and the program's engine together against an in-process
// media host on 127.0.0.1: queued songs arrive byte for byte, and a failed task frees its slot
// and downloads when started again.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/download_manager.h"
#include "download/download_start.h"
#include "engine/partial_file.h"
#include "engine_test_support.h"
#include "net/http.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "queue/program_engine.h"
#include "queue/queue_view.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

// Songs whose media mid is a size in bytes: the address is the host's test file of that size,
// or a path of the host's own when the mid starts with "/".
class HostSongService : public SongService {
 public:
  explicit HostSongService(test::TestMediaHost& host) : host_(host) {}
  MediaResolution resolve_media_address(int, const std::string&, const std::string& guid,
                                        const std::string& media_mid) override {
    if (!media_mid.empty() && media_mid[0] == '/') return {host_.url(media_mid)};
    return {host_.url("/test/" + media_mid + ".bin?guid=" + guid)};
  }
  SizeProbe probe_size(const std::string& address) override {
    return probe_media_size(address, HttpOptions{});
  }
  std::string fetch_lyrics(const std::string& song_id) override { return "[00:00]" + song_id; }

 private:
  test::TestMediaHost& host_;
};

SongRow song(const std::string& name, const std::string& media_mid) {
  SongRow row;
  row.title = name;
  row.singer = "singer";
  row.album = "album";
  row.mid = "mid";
  row.id = "id" + name;
  row.media_mid = media_mid;
  return row;
}

class DownloadPipelineTest : public ::testing::Test {
 protected:
  void make(int downnum) {
    const std::string ini = settings_file_path(home_.path());
    write_ini_value(ini, "musicset", "downnum", std::to_string(downnum));
    write_ini_value(ini, "musicset", "downth", "2");
    write_ini_value(ini, "musicset", "nametype", "1");
    // The songs are the host's test files, compared byte for byte: no tags go into them.
    write_ini_value(ini, "musicset", "tags", "0");
    manager_ = std::make_unique<DownloadManager>(
        home_.path(), std::make_unique<ProgramEngine>(HttpOptions{}), ui_);
    manager_->settings().load_settings();
  }
  // Ticks until `done` holds (checking `each` after every tick); false when it never did
  // within the bound. The pause between ticks only keeps the loop from spinning.
  template <class Done, class Each>
  bool tick_until(Done done, Each each) {
    for (int i = 0; i < 6000; ++i) {
      manager_->queue().step(Pacing::one_per_tick);
      each();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::string folder() const { return home_.path() + "/downsong/"; }
  // Counts the size requests (those without a Range) that arrive at `host` while the admission
  // lock is held: a start thread or the tick waiting on such a request would hold up every
  // other start. Block requests come from the jobs' own threads and are not counted.
  void watch_admission_lock(test::TestMediaHost& host) {
    std::mutex& admission = manager_->admission_mutex();
    host.on_arrival([&admission, held = held_under_lock_](const test::SeenRequest& r) {
      if (!r.range.empty()) return;
      if (admission.try_lock()) {
        admission.unlock();
      } else {
        ++*held;
      }
    });
  }
  int held_under_lock() const { return held_under_lock_->load(); }

  test::ScratchFolder home_;
  test::RecordingUi ui_;
  std::unique_ptr<DownloadManager> manager_;
  std::shared_ptr<std::atomic<int>> held_under_lock_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(DownloadPipelineTest, OneSizeRequestPerSongStartAndNoneUnderTheAdmissionLock) {
  test::TestMediaHost host;
  ASSERT_TRUE(host.ok());
  make(2);
  watch_admission_lock(host);
  HostSongService service(host);
  const std::vector<std::pair<std::string, std::int64_t>> songs = {{"a", 3000000}, {"b", 1048577}};
  int starts = 0;
  for (const auto& [name, size] : songs) {
    ASSERT_EQ(start_song_download(*manager_, service, 1, song(name, std::to_string(size))).outcome,
              StartOutcome::admitted)
        << name;
    ++starts;
    EXPECT_EQ(host.size_requests("HEAD"), starts) << name;
    EXPECT_EQ(host.size_requests("GET"), 0) << name << ": the engine took the HEAD's size";
  }
  ASSERT_TRUE(tick_until([&] { return manager_->queue().size() == 0; }, [] {}));
  for (const auto& [name, size] : songs) {
    EXPECT_EQ(test::first_difference(folder() + name + ".mp3", test::test_file(size), size), -1)
        << name;
  }
  EXPECT_EQ(host.size_requests("HEAD") + host.size_requests("GET"), starts);
  EXPECT_EQ(held_under_lock(), 0);
}

TEST_F(DownloadPipelineTest, QueuedSongsArriveWholeWithinTheLimit) {
  standin::MediaOptions options;
  options.rate_limit = 4 << 20;  // a few ticks per song, so running tasks overlap
  test::TestMediaHost host(options);
  ASSERT_TRUE(host.ok());
  make(2);
  HostSongService service(host);
  const std::vector<std::pair<std::string, std::int64_t>> songs = {
      {"a", 2500000}, {"b", 1048576}, {"c", 3000001}, {"d", 1}};
  for (const auto& [name, size] : songs) {
    const StartResult r =
        start_song_download(*manager_, service, 1, song(name, std::to_string(size)));
    ASSERT_EQ(r.outcome, StartOutcome::admitted) << name;
  }
  EXPECT_EQ(manager_->queue().running_count(), 2);

  int most_running = 0;
  ASSERT_TRUE(
      tick_until([&] { return manager_->queue().size() == 0; },
                 [&] { most_running = std::max(most_running, manager_->queue().running_count()); }))
      << "downloads did not end";
  EXPECT_LE(most_running, 2);
  EXPECT_TRUE(ui_.texts_of("message").empty());

  for (const auto& [name, size] : songs) {
    EXPECT_EQ(test::first_difference(folder() + name + ".mp3", test::test_file(size), size), -1)
        << name;
  }
  const auto finished = manager_->finished_list().files();
  ASSERT_EQ(finished.size(), songs.size());
  for (const FinishedFile& file : finished)
    EXPECT_TRUE(file.lyrics) << file.name;
}

TEST_F(DownloadPipelineTest, FailedTaskFreesItsSlotAndDownloadsWhenStartedAgain) {
  constexpr std::int64_t kSize = 2200000;
  const std::string kName = "test/2200000.bin";
  auto refuse = std::make_shared<std::atomic<bool>>(true);
  test::TestMediaHost host({}, [refuse, kName](httplib::Server& server) {
    server.Get("/flaky.bin", [refuse, kName](const httplib::Request& request,
                                             httplib::Response& response) {
      // Ranged requests are refused while `refuse` holds; the size is always told.
      const std::string range = request.get_header_value("Range");
      if (!range.empty() && *refuse) {
        response.status = 403;
        return;
      }
      const_cast<httplib::Request&>(request).ranges.clear();  // answered here, not by the server
      std::int64_t first = 0, last = kSize - 1;
      if (range.rfind("bytes=", 0) == 0) {
        first = std::stoll(range.substr(6));
        last = std::min<std::int64_t>(last, std::stoll(range.substr(range.find('-') + 1)));
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" +
                                                 std::to_string(last) + "/" +
                                                 std::to_string(kSize));
      }
      std::string body(static_cast<std::size_t>(last - first + 1), '\0');
      standin::media_file_bytes(kName, static_cast<std::uint64_t>(first), body.data(), body.size());
      response.set_content(body, "application/octet-stream");
    });
  });
  ASSERT_TRUE(host.ok());
  make(1);
  HostSongService service(host);
  ASSERT_EQ(start_song_download(*manager_, service, 1, song("flaky", "/flaky.bin")).outcome,
            StartOutcome::admitted);
  ASSERT_EQ(start_song_download(*manager_, service, 1, song("next", "1048577")).outcome,
            StartOutcome::admitted);

  // The failed task gives its slot to the waiting one, which finishes.
  ASSERT_TRUE(tick_until(
      [&] {
        return manager_->queue().size() == 1 &&
               manager_->queue().entries().at(0).state == EntryState::failed;
      },
      [] {}));
  EXPECT_EQ(manager_->queue().running_count(), 0);
  EXPECT_EQ(test::first_difference(folder() + "next.mp3", "test/1048577.bin", 1048577), -1);

  // Started again, it is a new task for the same file, sized by a size request of its own made
  // without the admission lock, and this time the host answers.
  *refuse = false;
  watch_admission_lock(host);
  const int size_requests = host.size_requests("HEAD") + host.size_requests("GET");
  manager_->queue().start(test::id_at(manager_->queue(), 0));
  EXPECT_EQ(host.size_requests("HEAD") + host.size_requests("GET"), size_requests + 1);
  EXPECT_EQ(held_under_lock(), 0);
  EXPECT_EQ(manager_->queue().entries().at(0).task, 3);
  EXPECT_EQ(manager_->queue().entries().at(0).state, EntryState::running);
  ASSERT_TRUE(tick_until([&] { return manager_->queue().size() == 0; }, [] {}));
  EXPECT_EQ(test::first_difference(folder() + "flaky.mp3", kName, kSize), -1);
  EXPECT_TRUE(ui_.texts_of("message").empty());
}

}  // namespace
}  // namespace zarvex

namespace zarvex {
namespace {

TEST_F(DownloadPipelineTest, EndingWithTasksRunningLeavesNoReportBehind) {
  standin::MediaOptions slow;
  slow.rate_limit = 1 << 20;
  test::TestMediaHost host(slow);
  ASSERT_TRUE(host.ok());
  make(2);
  HostSongService service(host);
  for (const char* name : {"a", "b", "c"})
    ASSERT_EQ(start_song_download(*manager_, service, 1, song(name, "8000000")).outcome,
              StartOutcome::admitted);
  // Reports are flowing into the progress list when the manager (and its engine) goes.
  ASSERT_TRUE(host.wait_for_ranges(2, test::kLongWait));
  manager_->queue().step(Pacing::one_per_tick);
  manager_.reset();
  SUCCEED() << "the engine ended its jobs before the lists they report into";
}

}  // namespace
}  // namespace zarvex

namespace zarvex {
namespace {

// "删除任务" on a running download ends its job and takes its partial file: a later start
// lists nothing of it, and the same song chosen again at once downloads afresh, byte for byte.
TEST_F(DownloadPipelineTest, DeletedRunningTaskIsGoneAndTheSongStartsAfresh) {
  standin::MediaOptions slow;
  slow.rate_limit = 1000000;
  test::TestMediaHost host(slow);
  ASSERT_TRUE(host.ok());
  HostSongService service(host);
  make(3);
  const StartResult first = start_song_download(*manager_, service, 1, song("del", "5000000"));
  ASSERT_EQ(first.outcome, StartOutcome::admitted);
  const std::string path = folder() + "del.mp3";
  ASSERT_TRUE(tick_until(
      [&] {
        const auto entries = manager_->queue().entries();
        return !entries.empty() && entries[0].bytes_done > 0;
      },
      [] {}));
  ASSERT_TRUE(path_exists(partial_path(path)));

  ui_.answer(true);
  ASSERT_TRUE(manager_->delete_task(first.id));
  EXPECT_EQ(manager_->queue().size(), 0u);
  EXPECT_FALSE(path_exists(partial_path(path)));
  EXPECT_FALSE(path_exists(record_path(path)));
  EXPECT_FALSE(path_exists(path));
  {
    // The next start lists nothing of it.
    test::RecordingUi other_ui;
    DownloadManager restarted(home_.path(), std::make_unique<ProgramEngine>(HttpOptions{}),
                              other_ui);
    restarted.settings().load_settings();
    EXPECT_EQ(restarted.list_unfinished_downloads(), 0u);
  }

  const StartResult again = start_song_download(*manager_, service, 1, song("del", "5000000"));
  ASSERT_EQ(again.outcome, StartOutcome::admitted) << "the deleted task holds nothing";
  ASSERT_TRUE(tick_until([&] { return manager_->queue().size() == 0; }, [] {}));
  EXPECT_EQ(test::first_difference(path, test::test_file(5000000), 5000000), -1);
  EXPECT_TRUE(ui_.texts_of("message").empty());
}

}  // namespace
}  // namespace zarvex
