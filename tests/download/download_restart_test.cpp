// Tasks made anew: unfinished downloads found in the download folder are listed paused and
// continued with a fresh address; a failed task started again; both do their network requests
// on the runner, never on the list's thread.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "download/download_manager.h"
#include "engine/engine.h"
#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "queue/queue_view.h"
#include "queue/recording_task_engine.h"
#include "queue/song_origin.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

namespace fs = std::filesystem;

std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// Answers every song with an address of its own, on whatever thread asks.
class FreshAddresses : public SongService {
 public:
  MediaResolution resolve_media_address(int quality, const std::string& mid,
                                        const std::string& guid,
                                        const std::string& media_mid) override {
    std::lock_guard lock(mutex_);
    threads.push_back(std::this_thread::get_id());
    asked.push_back(std::to_string(quality) + " " + mid + " " + media_mid);
    return {"http://127.0.0.1:1/fresh/" + media_mid + "?vkey=" + guid};
  }
  SizeProbe probe_size(const std::string&) override {
    std::lock_guard lock(mutex_);
    threads.push_back(std::this_thread::get_id());
    return SizeProbe{true, true, 200, 3 * kBlockSize, "", "", "", ""};
  }
  std::string fetch_lyrics(const std::string&) override { return {}; }

  std::mutex mutex_;
  std::vector<std::thread::id> threads;
  std::vector<std::string> asked;
};

// Keeps the routines handed to it, to be run when the test says.
struct HeldWork {
  std::vector<std::function<void()>> routines;
  DownloadManager::Runner runner() {
    return [this](std::function<void()> work) { routines.push_back(std::move(work)); };
  }
  // Runs every held routine on a thread of its own; the threads that ran them.
  std::vector<std::thread::id> run_elsewhere() {
    std::vector<std::thread::id> ids;
    for (auto& work : std::exchange(routines, {})) {
      std::thread worker(std::move(work));
      ids.push_back(worker.get_id());
      worker.join();
    }
    return ids;
  }
};

class DownloadRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = home_.path() + "/songs";
    fs::create_directories(folder_);
    const std::string ini = settings_file_path(home_.path());
    write_ini_value(ini, "musicset", "setdir", folder_);
    write_ini_value(ini, "musicset", "downnum", "1");
  }
  void make() {
    auto engine = std::make_unique<test::RecordingTaskEngine>();
    engine_ = engine.get();
    manager_ = std::make_unique<DownloadManager>(home_.path(), std::move(engine), ui_);
    manager_->settings().load_settings();
    service_ = std::make_shared<FreshAddresses>();
    auto service = service_;
    manager_->set_restart_routines(held_.runner(), [service]() -> std::unique_ptr<SongService> {
      // The manager owns what it gets; the test keeps its own record of the calls.
      struct Shared : SongService {
        std::shared_ptr<FreshAddresses> s;
        MediaResolution resolve_media_address(int q, const std::string& m, const std::string& g,
                                              const std::string& mm) override {
          return s->resolve_media_address(q, m, g, mm);
        }
        SizeProbe probe_size(const std::string& a) override { return s->probe_size(a); }
        std::string fetch_lyrics(const std::string& id) override { return s->fetch_lyrics(id); }
      };
      auto shared = std::make_unique<Shared>();
      shared->s = service;
      return shared;
    });
  }
  // A partial file left by an earlier run: `blocks_done` of its three blocks recorded.
  std::string leave_partial(const std::string& file_name, const std::string& note,
                            int blocks_done) {
    const std::string path = folder_ + "/" + file_name;
    PartialFile part =
        take_partial_file(path, FileIdentity{3 * kBlockSize, "", ""}, kBlockSize, note);
    EXPECT_TRUE(part.error.empty()) << part.error;
    for (int i = 0; i < blocks_done; ++i)
      part.record.done[static_cast<std::size_t>(i)] = 1;
    EXPECT_TRUE(save_record(path, part.record).empty());
    return path;
  }
  std::string statuses() { return test::state_letters(manager_->queue()); }

  test::ScratchFolder home_;
  std::string folder_;
  test::RecordingUi ui_;
  HeldWork held_;
  std::shared_ptr<FreshAddresses> service_;
  test::RecordingTaskEngine* engine_ = nullptr;
  std::unique_ptr<DownloadManager> manager_;
};

TEST(SongOriginText, RoundTripsAnySongAndRefusesOtherNotes) {
  const std::vector<SongOrigin> songs = {
      {4, "97773", "0039MnYb0qxYhV", "003OUHbf3g5rYq", g("歌手-雨后的城市"), g("雨后的城市"),
       g("歌手"), g("雨后的城市"), "002Kp5Rc1abCdE"},
      {1, "", "m", "mm", "a%b", "tab\there\nline\x7f", "", "", ""},
      {2, "1", "m\t", "%41", " lead and trail ", "\x1b[31mred", "a b", "%20", " "},
  };
  for (const SongOrigin& song : songs) {
    const std::string note = encode_song_origin(song);
    EXPECT_EQ(std::count_if(note.begin(), note.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; }),
              0)
        << note;
    // A record keeps the note as one line; it comes back the same.
    ControlRecord record{kBlockSize, FileIdentity{10, "", ""}, {0}, note};
    const auto read = decode_record(encode_record(record));
    ASSERT_TRUE(read) << note;
    EXPECT_EQ(decode_song_origin(read->note), song) << note;
  }
  for (const char* other :
       {"", "song1", "song1 5 i m mm b t", "song1 1 i  mm b t", "song1 1 i m mm b t extra",
        "song1 1 i m%4 mm b t", "song2 1 i m mm b t", "song1\t1\ti\tm\tmm\tb\tt",
        "http://host/a.mp3"}) {
    EXPECT_FALSE(decode_song_origin(other)) << other;
  }
  // A note of the first form, without the names the tags take, is still a song's.
  const auto first_form = decode_song_origin("song1 3 7 m mm b t");
  ASSERT_TRUE(first_form);
  EXPECT_EQ(first_form->title, "t");
  EXPECT_TRUE(first_form->singer.empty() && first_form->album.empty() &&
              first_form->album_mid.empty());
}

// A song of several singers names the others after the album's mid; a note of the form before
// (ten fields) is a song of one singer.
TEST(SongOriginText, NotesGoOnWithTheOtherSingers) {
  const SongOrigin song{4,
                        "1",
                        "m",
                        "mm",
                        g("歌手-밤의 夜曲"),
                        g("밤의 夜曲 No.1"),
                        g("Kaito.K & The Dots"),
                        g("Vol.2 晨.光"),
                        "am",
                        {g("밤/Night 🎵"), "a b%", ""}};
  const std::string note = encode_song_origin(song);
  EXPECT_EQ(decode_song_origin(note), song) << note;
  ControlRecord record{kBlockSize, FileIdentity{10, "", ""}, {0}, note};
  const auto read = decode_record(encode_record(record));
  ASSERT_TRUE(read);
  EXPECT_EQ(decode_song_origin(read->note), song);

  const auto second_form = decode_song_origin("song1 2 7 m mm b t s a am");
  ASSERT_TRUE(second_form);
  EXPECT_EQ(second_form->singer, "s");
  EXPECT_TRUE(second_form->more_singers.empty());
  EXPECT_FALSE(decode_song_origin("song1 2 7 m mm b t s a"));
}

TEST_F(DownloadRestartTest, UnfinishedSongsAreListedPausedAndContinuedWithAFreshAddress) {
  const SongOrigin song{4, "97773", "mid1", "media1", g("歌手-雨"), g("雨"), "", "", ""};
  const std::string path = leave_partial(g("歌手-雨.flac"), encode_song_origin(song), 1);
  leave_partial("address-alone.mp3", "", 2);  // nothing says which song: not listed
  // A finished file beside a stale record is finished.
  leave_partial("done.mp3", encode_song_origin({1, "1", "m", "mm", "done", "done", "", "", ""}), 3);
  std::ofstream(folder_ + "/done.mp3") << "finished";
  make();

  EXPECT_EQ(manager_->list_unfinished_downloads(), 1u);
  ASSERT_EQ(manager_->queue().size(), 1u);
  const QueueEntry listed = manager_->queue().entries().at(0);
  EXPECT_EQ(listed.name, g("歌手-雨"));
  EXPECT_EQ(statuses(), "P");
  EXPECT_EQ(listed.total, 3 * kBlockSize);
  EXPECT_EQ(listed.bytes_done, kBlockSize);
  manager_->refresh_finished_list();
  for (const FinishedFile& finished : manager_->finished_list().files())
    EXPECT_EQ(finished.name, "done") << "only finished files are listed";
  // Listed once, however often the folder is read; the same song chosen again is refused.
  EXPECT_EQ(manager_->list_unfinished_downloads(), 0u);
  EXPECT_TRUE(manager_->task_exists(folder_, g("歌手-雨.flac")));

  // Started: the row runs at once; the address and size are asked for on the runner.
  manager_->queue().start(test::id_at(manager_->queue(), 0));
  EXPECT_EQ(statuses(), "R");
  EXPECT_TRUE(engine_->created().empty());
  EXPECT_TRUE(service_->threads.empty()) << "no request on the list's thread";
  manager_->queue().step(
      Pacing::one_per_tick);  // a tick meanwhile neither fails the row nor starts anything
  EXPECT_EQ(statuses(), "R");
  const std::vector<std::thread::id> ran = held_.run_elsewhere();
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(service_->asked, std::vector<std::string>{"4 mid1 media1"});
  for (std::thread::id id : service_->threads)
    EXPECT_EQ(id, ran[0]);
  const auto created = engine_->created();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].url.rfind("http://127.0.0.1:1/fresh/media1?vkey=", 0), 0u);
  EXPECT_EQ(created[0].path, path);
  EXPECT_TRUE(created[0].start_now);
  EXPECT_EQ(decode_song_origin(created[0].note), song) << "the record keeps saying which song";
  EXPECT_EQ(manager_->queue().entries().at(0).task, 1);
  EXPECT_EQ(statuses(), "R");
}

TEST_F(DownloadRestartTest, PausedOrDeletedWhileItsAddressIsAskedFor) {
  for (const char* name : {"a.mp3", "b.mp3"}) {
    leave_partial(name, encode_song_origin({1, "1", name, name, name, name, "", "", ""}), 0);
  }
  make();
  ASSERT_EQ(manager_->list_unfinished_downloads(), 2u);
  manager_->queue().start_all();  // one slot: the first runs, the second waits
  EXPECT_EQ(statuses(), "RW");
  manager_->queue().step(Pacing::one_per_tick);
  EXPECT_EQ(held_.routines.size(), 1u) << "a row whose task is being made holds its slot";
  manager_->queue().pause(test::id_at(manager_->queue(), 0));
  manager_->queue().step(Pacing::one_per_tick);
  EXPECT_EQ(statuses(), "PR");
  ASSERT_EQ(held_.routines.size(), 2u);
  ui_.answer(true);
  EXPECT_TRUE(manager_->delete_task(test::id_at(manager_->queue(), 1)));
  held_.run_elsewhere();
  // The paused one is made paused (it takes its file when started); the deleted one not at all.
  EXPECT_EQ(engine_->take(), std::vector<std::string>{"create-1"});
  EXPECT_EQ(statuses(), "P");
  manager_->queue().start(test::id_at(manager_->queue(), 0));
  EXPECT_EQ(engine_->take(), std::vector<std::string>{"resume1"});
}

TEST_F(DownloadRestartTest, FailedTaskIsMadeAgainOnTheRunnerWithAFreshAddress) {
  make();
  const SongOrigin song{2, "5", "mid5", "media5", "five", "five", "", "", ""};
  manager_->queue().admit(
      {"five", folder_ + "/five.mp3", "http://127.0.0.1:1/old?vkey=expired", song},
      SizeProbe{true, true, 200, 3 * kBlockSize, "", "", "", ""});
  engine_->report(1, ReportKind::failed, 0, 0);
  manager_->queue().step(Pacing::one_per_tick);
  EXPECT_EQ(statuses(), "F");
  manager_->queue().start(test::id_at(manager_->queue(), 0));
  EXPECT_EQ(statuses(), "R");
  manager_->queue().step(Pacing::one_per_tick);
  EXPECT_EQ(statuses(), "R") << "the failed task's report no longer speaks for the row";
  EXPECT_EQ(engine_->created().size(), 1u);
  held_.run_elsewhere();
  const auto created = engine_->created();
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[1].url.find("expired"), std::string::npos) << created[1].url;
  EXPECT_EQ(created[1].path, folder_ + "/five.mp3");
  EXPECT_EQ(manager_->queue().entries().at(0).task, 2);

  // The engine refusing the new task: the row says it failed and can be started again.
  engine_->report(2, ReportKind::failed, 0, 0);
  manager_->queue().step(Pacing::one_per_tick);
  engine_->refuse_next();
  manager_->queue().start(test::id_at(manager_->queue(), 0));
  held_.run_elsewhere();
  EXPECT_EQ(statuses(), "F");
  // The entry carries why; the window words it (no box from the core).
  EXPECT_TRUE(ui_.texts_of("message").empty());
  EXPECT_TRUE(manager_->queue().entries().at(0).failed_at_creation);
  EXPECT_EQ(manager_->queue().entries().at(0).failure.cause, FailureCause::no_space);
  manager_->queue().start(test::id_at(manager_->queue(), 0));
  held_.run_elsewhere();
  EXPECT_EQ(statuses(), "R");
  EXPECT_EQ(engine_->created().size(), 3u);
}

}  // namespace
}  // namespace zarvex
