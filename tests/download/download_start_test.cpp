#include "download/download_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "media_host.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "queue/queue_view.h"
#include "queue/recording_task_engine.h"
#include "queue/song_origin.h"
#include "service/quality.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"
#include "tags/song_tags.h"

namespace zarvex {
namespace {

namespace fs = std::filesystem;

std::string g(const char* utf8) {
  return gbk_from_utf8(utf8);
}

// Answers like the service would, without a network: the address names the quality and the
// media mid, the probe answers as told (a status code of the HEAD probe's, see SizeProbe), the
// lyrics are fixed.
class ScriptedSongService : public SongService {
 public:
  MediaResolution resolve_media_address(int quality, const std::string& mid,
                                        const std::string& guid,
                                        const std::string& media_mid) override {
    std::lock_guard lock(mutex_);
    guids_.push_back(guid);
    mids_.push_back(mid);
    if (refusal != KeyRefusal::none) return {"", refusal};
    if (quality < 1 || quality > 4) return {};
    return {"http://127.0.0.1:1/Q" + std::to_string(quality) + media_mid};
  }
  SizeProbe probe_size(const std::string&) override {
    std::lock_guard lock(mutex_);
    ++probes_;
    if (probe_answer == -2) return SizeProbe{};
    if (probe_answer == -1) return SizeProbe{true, true, 403, 9, "", "", "", ""};
    return SizeProbe{true, true, 200, probe_answer == 0 ? -1 : probe_answer, "", "", "", ""};
  }
  std::string fetch_lyrics(const std::string& song_id) override {
    std::lock_guard lock(mutex_);
    lyric_ids_.push_back(song_id);
    return lyrics;
  }

  std::int64_t probe_answer = 1000;
  KeyRefusal refusal = KeyRefusal::none;  // the service's answer to the key request
  std::string lyrics;
  std::vector<std::string> guids_, mids_, lyric_ids_;
  int probes_ = 0;
  std::mutex mutex_;
};

SongRow song_row(const std::string& name, const std::string& singer, const std::string& album,
                 const std::string& id = "97773") {
  SongRow row;
  row.title = name;
  row.singer = singer;
  row.album = album;
  row.mid = "mid_" + name;
  row.id = id;
  row.media_mid = "media_" + name;
  return row;
}

class DownloadStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set("setdir", home_.path() + "/songs");
    set("downlrc", "0");
    fs::create_directories(home_.path() + "/songs");
  }
  void set(const char* key, const std::string& value) {
    write_ini_value(settings_file_path(home_.path()), "musicset", key, value);
  }
  DownloadManager& manager() {
    if (!manager_) {
      auto engine = std::make_unique<test::RecordingTaskEngine>();
      engine_ = engine.get();
      manager_ = std::make_unique<DownloadManager>(home_.path(), std::move(engine), ui_);
    }
    manager_->settings().load_settings();
    return *manager_;
  }
  // The engine reports the admitted song's file complete and the queue takes it in.
  void finish(const StartResult& r) {
    const int task = manager().queue().entry(r.id)->task;
    engine_->report(task, ReportKind::finished, 1000, 1000);
    manager().queue().step(Pacing::at_once);
  }
  StartResult start(int quality, const SongRow& row) {
    return start_song_download(manager(), service_, quality, row);
  }

  test::ScratchFolder home_;
  test::RecordingUi ui_;
  ScriptedSongService service_;
  test::RecordingTaskEngine* engine_ = nullptr;
  std::unique_ptr<DownloadManager> manager_;
};

TEST_F(DownloadStartTest, NamesTheFileByTheSettings) {
  struct Case {
    std::string nametype, customname, setdir_suffix;
    int quality;
    std::string file;
  };
  const std::vector<Case> cases = {
      {"1", "", "", 1, "Song.mp3"},
      {"2", "", "/", 2, "Singer-Song.mp3"},
      {"3", "", "", 3, "Song-Singer.ape"},
      {"4", "", "/", 4, "Song-Singer-Album.flac"},
      {"5", g("%歌曲名%-%歌手%"), "", 4, "Song-Singer.flac"},
      {"5", "same", "", 1, "same.mp3"},
  };
  for (const auto& c : cases) {
    set("nametype", c.nametype);
    set("customname", c.customname);
    set("setdir", home_.path() + "/songs" + c.setdir_suffix);
    const StartResult r = start(c.quality, song_row("Song", "Singer", "Album"));
    ASSERT_EQ(r.outcome, StartOutcome::admitted) << c.file;
    EXPECT_EQ(r.path, home_.path() + "/songs/" + c.file);
    EXPECT_TRUE(fs::exists(home_.path() + "/songs/" + c.file)) << c.file;
    EXPECT_EQ(engine_->created().back().url,
              "http://127.0.0.1:1/Q" + std::to_string(c.quality) + "media_Song");
    // The row shows the base name, without extension.
    const QueueEntry last = manager().queue().entries().back();
    EXPECT_EQ(last.name + std::string(quality_info(c.quality)->file_extension), c.file);
  }
  EXPECT_TRUE(ui_.calls().empty());
  // One guid per download, 13 digits, asked with the row's own mid.
  ASSERT_EQ(service_.guids_.size(), cases.size());
  EXPECT_EQ(service_.guids_[0].size(), 13u);
  EXPECT_EQ(service_.mids_[0], "mid_Song");
}

TEST_F(DownloadStartTest, UnusableAddressesEndWithTheirMessages) {
  struct Case {
    int quality;
    std::int64_t probe;
    StartOutcome outcome;
    std::string message;
    MessageIcon icon;
    // A HEAD answer without a size does not stop the download: the engine's own size request
    // (1000 bytes here) stands in for it; any other answer is the task's size as it is.
    bool engine_asks;
  };
  const std::vector<Case> cases = {
      {9, 1000, StartOutcome::no_address, g("哎呀，好像获取不到下载地址了~~"), MessageIcon::none,
       false},
      {1, -1, StartOutcome::cannot_download, g("当前选择歌曲无法下载，可能是QQ音乐服务器认证问题"),
       MessageIcon::information, false},
      {1, -2, StartOutcome::admitted, "", MessageIcon::none, true},
      {2, 0, StartOutcome::admitted, "", MessageIcon::none, true},
      {3, 4000000, StartOutcome::admitted, "", MessageIcon::none, false},
  };
  manager();
  std::vector<bool> lock_free;
  engine_->on_probe(
      [&] { lock_free.push_back(test::free_for_others(manager_->admission_mutex())); });
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.quality) + " " + std::to_string(c.probe));
    service_.probe_answer = c.probe;
    const std::size_t calls = ui_.calls().size();
    const int engine_probes = engine_->probes();
    const StartResult r = start(c.quality, song_row("S" + std::to_string(n++), "x", "y"));
    EXPECT_EQ(r.outcome, c.outcome);
    const auto after = ui_.calls();
    if (c.message.empty()) {
      EXPECT_EQ(after.size(), calls);
    } else {
      ASSERT_EQ(after.size(), calls + 1);
      EXPECT_EQ(after.back().text, c.message);
      EXPECT_EQ(after.back().icon, c.icon);
    }
    EXPECT_EQ(engine_->probes() - engine_probes, c.engine_asks ? 1 : 0);
    if (c.outcome == StartOutcome::admitted) {
      EXPECT_EQ(engine_->created().back().size.length, c.engine_asks ? 1000 : c.probe);
    }
  }
  EXPECT_EQ(engine_->created().size(), 3u);
  EXPECT_EQ(service_.probes_, 4) << "one HEAD probe per start that has an address";
  EXPECT_EQ(lock_free, (std::vector<bool>{true, true})) << "no size request under the lock";
}

// A song the service gives no key for ends before anything is asked or written: no size
// request, no lyrics, no file, no task; the box names the song and says why.
TEST_F(DownloadStartTest, RefusedSongLeavesNothingAndSaysWhy) {
  set("downlrc", "1");
  manager();
  const struct {
    KeyRefusal refusal;
    const char* why;
  } cases[] = {
      {KeyRefusal::no_rights, "没有这首歌曲这个音质的下载权限（付费歌曲或地区限制）"},
      {KeyRefusal::no_site_key, "下载歌曲需要登录QQ音乐"},
      {KeyRefusal::key_refused, "QQ音乐拒绝了下载密钥"},
      {KeyRefusal::device_refused, "QQ音乐拒绝了本设备"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    service_.refusal = c.refusal;
    const int probes = service_.probes_;
    const StartResult r = start(4, song_row("Paid", "Singer", "A"));
    EXPECT_EQ(r.outcome, StartOutcome::refused);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.failure.cause, FailureCause::no_address);
    ASSERT_FALSE(ui_.calls().empty());
    const std::string shown = utf8_from_gbk(ui_.calls().back().text);
    EXPECT_EQ(shown.rfind("《Paid》无法下载：", 0), 0u) << shown;
    EXPECT_NE(shown.find(c.why), std::string::npos) << shown;
    EXPECT_EQ(service_.probes_, probes);
  }
  EXPECT_TRUE(service_.lyric_ids_.empty());
  EXPECT_TRUE(engine_->created().empty());
  EXPECT_EQ(manager_->queue().size(), 0u);
  EXPECT_FALSE(path_exists(home_.path() + "/songs/Singer-Paid.flac"));
  EXPECT_FALSE(path_exists(home_.path() + "/songs/Singer-Paid.lrc"));
}

// A listed task refuses a second start of its song before any file is on disk; a partial file
// of an earlier download alone does not: the new task continues it.
TEST_F(DownloadStartTest, ListedTaskRefusesPartialFileIsContinued) {
  ASSERT_EQ(start(1, song_row("Song", "Singer", "A")).outcome, StartOutcome::admitted);
  EXPECT_EQ(start(1, song_row("Song", "Singer", "A")).outcome, StartOutcome::exists);
  std::ofstream(home_.path() + "/songs/Singer-Other.mp3.part", std::ios::binary) << "partial";
  std::ofstream(home_.path() + "/songs/Singer-Other.mp3.part.ctl", std::ios::binary) << "record";
  EXPECT_EQ(start(1, song_row("Other", "Singer", "A")).outcome, StartOutcome::admitted);
  EXPECT_EQ(engine_->created().size(), 2u);
}

TEST_F(DownloadStartTest, SecondChoiceOfTheSameSongIsRefused) {
  set("downlrc", "1");
  service_.lyrics = "[00:01]first";
  const StartResult first = start(1, song_row("Song", "Singer", "A"));
  ASSERT_EQ(first.outcome, StartOutcome::admitted);
  std::ofstream(home_.path() + "/songs/Singer-Song.mp3", std::ios::binary) << "partial";
  service_.lyrics = "[00:01]second";
  const StartResult again = start(1, song_row("Song", "Singer", "A"));
  EXPECT_EQ(again.outcome, StartOutcome::exists);
  EXPECT_EQ(ui_.texts_of("message"), std::vector<std::string>{g("当前任务已经存在")});
  EXPECT_EQ(ui_.calls().back().icon, MessageIcon::information);
  EXPECT_EQ(read_file(home_.path() + "/songs/Singer-Song.mp3").value_or(""), "partial")
      << "untouched";
  finish(first);
  EXPECT_EQ(read_file(home_.path() + "/songs/Singer-Song.lrc").value_or(""), "[00:01]first");
  EXPECT_EQ(engine_->created().size(), 1u);
  // Another quality is another file.
  EXPECT_EQ(start(4, song_row("Song", "Singer", "A")).outcome, StartOutcome::admitted);
}

TEST_F(DownloadStartTest, AdmitsRunningUpToTheLimitThenWaiting) {
  set("downnum", "\xA3\xB2");  // a full-width 2
  for (const char* name : {"a", "b", "c"})
    start(1, song_row(name, "s", "x"));
  EXPECT_EQ(engine_->take(), (std::vector<std::string>{"create+1", "create+2", "create-3"}));
  std::string statuses;
  statuses = test::state_letters(manager().queue());
  EXPECT_EQ(statuses, "RRW");
}

// A tag order lives as long as its task: a song whose task was deleted, whose task the engine
// refused, or that was chosen again with tags off is left as downloaded should its file finish.
TEST_F(DownloadStartTest, SongIsTaggedOnlyByTheTaskThatWillWriteIt) {
  set("tags", "1");
  DownloadManager& m = manager();
  const auto path_of = [&](const char* name) { return home_.path() + "/songs/s-" + name + ".mp3"; };
  const auto tagging_tried = [&](const char* name) {
    m.tagger().finished(path_of(name));
    m.tagger().wait_idle();
    return m.tagger().tagged() + m.tagger().failed();
  };

  const StartResult deleted = start(1, song_row("deleted", "s", "x"));
  ASSERT_EQ(deleted.outcome, StartOutcome::admitted);
  ui_.answer(true);
  ASSERT_TRUE(m.delete_task(deleted.id));
  EXPECT_EQ(tagging_tried("deleted"), 0);

  engine_->refuse_next();
  ASSERT_EQ(start(1, song_row("refused", "s", "x")).outcome, StartOutcome::admit_failed);
  EXPECT_EQ(tagging_tried("refused"), 0);

  const StartResult first = start(1, song_row("again", "s", "x"));
  ASSERT_EQ(first.outcome, StartOutcome::admitted);
  engine_->report(m.queue().entry(first.id)->task, ReportKind::failed, 0, 0);
  m.queue().step(Pacing::one_per_tick);
  fs::remove(path_of("again"));
  set("tags", "0");
  ASSERT_EQ(start(1, song_row("again", "s", "x")).outcome, StartOutcome::admitted);
  EXPECT_EQ(tagging_tried("again"), 0);
}

// The terminal's queue: a song behind running downloads waits with its address only, and
// makes its size request when its slot frees, so the request takes a connection a finished
// song left instead of opening one beside the running downloads.
TEST_F(DownloadStartTest, QueuedSongAsksItsSizeWhenItsSlotFrees) {
  set("downnum", "1");
  DownloadManager& m = manager();
  // The manager owns the services it makes; each passes the requests on to the test's.
  struct Forward : SongService {
    explicit Forward(ScriptedSongService& to) : s(to) {}
    ScriptedSongService& s;
    MediaResolution resolve_media_address(int q, const std::string& mid, const std::string& guid,
                                          const std::string& media_mid) override {
      return s.resolve_media_address(q, mid, guid, media_mid);
    }
    SizeProbe probe_size(const std::string& address) override { return s.probe_size(address); }
    std::string fetch_lyrics(const std::string& id) override { return s.fetch_lyrics(id); }
  };
  m.set_restart_routines(nullptr, [this] { return std::make_unique<Forward>(service_); });
  const auto statuses = [&] { return test::state_letters(m.queue()); };

  for (const char* name : {"a", "b", "c"}) {
    const StartResult r =
        start_song_download(m, service_, 1, song_row(name, "s", "x"), SizeRequest::when_started);
    EXPECT_EQ(r.outcome, StartOutcome::admitted) << name;
  }
  EXPECT_EQ(service_.probes_, 0);
  EXPECT_TRUE(engine_->created().empty()) << "nothing is made while queued";
  EXPECT_EQ(statuses(), "WWW");
  EXPECT_EQ(start_song_download(m, service_, 1, song_row("b", "s", "x"), SizeRequest::when_started)
                .outcome,
            StartOutcome::exists);

  m.queue().step(Pacing::at_once);
  EXPECT_EQ(service_.probes_, 1);
  ASSERT_EQ(engine_->created().size(), 1u);
  EXPECT_EQ(engine_->created()[0].url, "http://127.0.0.1:1/Q1media_a");
  EXPECT_EQ(engine_->created()[0].size.length, 1000);
  EXPECT_TRUE(engine_->created()[0].start_now);
  EXPECT_EQ(statuses(), "RWW");
  m.queue().step(Pacing::at_once);
  EXPECT_EQ(service_.probes_, 1) << "no size request while the slot is taken";

  engine_->report(1, ReportKind::finished, 1000, 1000);
  ASSERT_EQ(m.queue().step(Pacing::at_once).finished.size(), 1u);
  EXPECT_EQ(service_.probes_, 2);
  EXPECT_EQ(engine_->created().size(), 2u);
  EXPECT_EQ(statuses(), "RW");

  // The media host refusing the size request fails the row with the start's message.
  service_.probe_answer = -1;
  engine_->report(2, ReportKind::finished, 1000, 1000);
  ASSERT_EQ(m.queue().step(Pacing::at_once).finished.size(), 1u);
  EXPECT_EQ(service_.probes_, 3);
  EXPECT_EQ(engine_->created().size(), 2u);
  EXPECT_EQ(statuses(), "F");
  EXPECT_EQ(ui_.texts_of("message"),
            (std::vector<std::string>{g("当前任务已经存在"),
                                      g("当前选择歌曲无法下载，可能是QQ音乐服务器认证问题")}));
}

// UTF-8 without a byte-order mark by default, as Linux players read it; GBK with lrccode=gbk.
TEST_F(DownloadStartTest, LyricFileHoldsTheTextInItsCodeOnceTheSongIsComplete) {
  set("downlrc", "1");
  set("nametype", "1");
  struct Case {
    std::string lrccode;  // "" names no code
    std::string lyrics;   // what the service gave (GBK)
    bool refuse;
    std::string file;  // the bytes of the .lrc file
  };
  const std::vector<Case> cases = {
      {"", g("[00:12.34]你好\r\n[by:x]"), false, "[00:12.34]你好\r\n[by:x]"},
      {"gbk", g("[00:12.34]你好\r\n[by:x]"), false, g("[00:12.34]你好\r\n[by:x]")},
      {"utf-8", g("[00:01]歌"), false, "[00:01]歌"},
      {"", "", false, ""},  // an empty text still makes the file
      {"gbk", g("[00:00]留"), true, g("[00:00]留")},
      {"", g("[00:00]留"), true, "[00:00]留"},
  };
  int n = 0;
  std::vector<std::string> ids;
  for (const auto& c : cases) {
    set("lrccode", c.lrccode.empty() ? "none" : c.lrccode);
    service_.lyrics = c.lyrics;
    const std::string name = "L" + std::to_string(n++);
    ids.push_back("id" + name);
    manager();
    if (c.refuse) engine_->refuse_next();
    const StartResult r = start(3, song_row(name, "s", "x", "id" + name));
    EXPECT_EQ(r.outcome, c.refuse ? StartOutcome::admit_failed : StartOutcome::admitted);
    const std::string lrc = home_.path() + "/songs/" + name + ".lrc";
    // Written once the song is complete: a song the engine refused leaves none.
    EXPECT_FALSE(fs::exists(lrc)) << name;
    if (c.refuse) continue;
    finish(r);
    ASSERT_TRUE(fs::exists(lrc)) << name;
    EXPECT_EQ(read_file(lrc).value_or(""), c.file) << name << ": no byte-order mark either";
  }
  EXPECT_EQ(service_.lyric_ids_, ids);

  set("downlrc", "0");
  const StartResult without = start(3, song_row("NoLyrics", "s", "x"));
  EXPECT_EQ(without.outcome, StartOutcome::admitted);
  finish(without);
  EXPECT_FALSE(fs::exists(home_.path() + "/songs/NoLyrics.lrc"));
}

TEST_F(DownloadStartTest, NamesThatCannotBeFiles) {
  // No rule: only the extension would remain.
  set("nametype", "0");
  EXPECT_EQ(start(1, song_row("Song", "s", "x")).outcome, StartOutcome::empty_name);
  EXPECT_EQ(ui_.texts_of("message").size(), 1u);
  EXPECT_TRUE(engine_->created().empty());
  EXPECT_TRUE(fs::is_empty(home_.path() + "/songs"));

  // A name beyond the file system's limit is shortened and still downloads, lyrics too.
  set("nametype", "1");
  set("downlrc", "1");
  std::string long_name;
  for (int i = 0; i < 150; ++i)
    long_name += g("歌");
  const StartResult r = start(4, song_row(long_name, "s", "x"));
  ASSERT_EQ(r.outcome, StartOutcome::admitted);
  EXPECT_LT(r.base_name.size(), long_name.size());
  EXPECT_TRUE(fs::exists(native_path(r.path)));
  finish(r);
  EXPECT_TRUE(fs::exists(native_path(home_.path() + "/songs/" + r.base_name + ".lrc")));
}

TEST_F(DownloadStartTest, SameSongChosenTwiceAtOnceMakesOneTask) {
  manager();
  constexpr int kThreads = 6;
  std::vector<StartResult> results(kThreads);
  std::vector<std::thread> threads;
  const SongRow row = song_row("Song", "Singer", "A");
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] { results[i] = start_song_download(*manager_, service_, 2, row); });
  for (auto& t : threads)
    t.join();
  int admitted = 0;
  for (const auto& r : results)
    admitted += r.outcome == StartOutcome::admitted;
  EXPECT_EQ(admitted, 1);
  EXPECT_EQ(engine_->created().size(), 1u);
  EXPECT_EQ(manager_->queue().size(), 1u);
}

// Songs named beyond GBK: each gets its own file named with every character, its lyric file
// keeps every character in either code, and the record and the tags hold the service's own
// names (uncleaned, every singer), not the list's cleaned texts.
TEST_F(DownloadStartTest, NamesBeyondGbkReachTheFilesTheRecordAndTheTags) {
  set("nametype", "2");
  set("downlrc", "1");
  set("tags", "1");
  const std::string lyrics_utf8 = "[00:01.00]밤의 夜曲 🎵 𠮷\r\n[by:x]";
  service_.lyrics = g(lyrics_utf8.c_str());
  struct Song {
    const char* title;  // as the service wrote it
    const char* file;   // as the list shows it, with the singer before it
  } songs[] = {{"밤의 夜曲 No.1", "KaitoK  The Dots-밤의 夜曲 No1.mp3"},
               {"밤의 노래?", "KaitoK  The Dots-밤의 노래？.mp3"}};
  std::vector<SongRow> raw;
  for (const Song& song : songs) {
    SongRow row = song_row(g(song.title), g("Kaito.K & The Dots"), g("Vol.2 晨.光"), song.title);
    row.service_names = {row.title, row.album, {row.singer, g("밤/Night")}};
    raw.push_back(row);
  }
  const std::vector<SongRow> rows = listed_songs(raw);
  struct Case {
    const char* lrccode;
    std::string lrc_bytes;
  } cases[] = {{"utf-8", lyrics_utf8}, {"gbk", g(lyrics_utf8.c_str())}};
  std::string sound(static_cast<std::size_t>(standin::media_file_size("M500startnames.mp3")), '\0');
  standin::media_file_bytes("M500startnames.mp3", 0, sound.data(), sound.size());
  const std::string folder = home_.path() + "/songs/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lrccode);
    set("lrccode", c.lrccode);
    fs::remove_all(folder);
    fs::create_directories(folder);
    manager_.reset();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(songs[i].title);
      // Two songs of one singer: two files, named as the list shows them.
      const StartResult r = start(1, rows[i]);
      ASSERT_EQ(r.outcome, StartOutcome::admitted);
      EXPECT_EQ(utf8_from_gbk(r.path), folder + songs[i].file);
      // The record names the song by the service's names.
      const auto origin = decode_song_origin(engine_->created().back().note);
      ASSERT_TRUE(origin);
      EXPECT_EQ(origin->title, g(songs[i].title));
      EXPECT_EQ(origin->singer, g("Kaito.K & The Dots"));
      EXPECT_EQ(origin->more_singers, std::vector<std::string>{g("밤/Night")});
      EXPECT_EQ(origin->album, g("Vol.2 晨.光"));
      std::ofstream(native_path(r.path), std::ios::binary) << sound;
      finish(r);
    }
    manager_->tagger().wait_idle();
    for (const Song& song : songs) {
      SCOPED_TRACE(song.file);
      const std::string file = folder + song.file;
      const std::string lrc = file.substr(0, file.size() - 4) + ".lrc";
      EXPECT_EQ(read_file(gbk_from_utf8(lrc)).value_or("none"), c.lrc_bytes);
      SongTags tags;
      ASSERT_TRUE(read_song_tags(file, tags));
      EXPECT_EQ(tags.title, song.title);
      EXPECT_EQ(tags.artist, "Kaito.K & The Dots");
      EXPECT_EQ(tags.more_artists, std::vector<std::string>{"밤/Night"});
      EXPECT_EQ(tags.album, "Vol.2 晨.光");
      EXPECT_EQ(tags.lyrics, lyrics_utf8) << "the text of the .lrc file";
    }
  }
}

}  // namespace
}  // namespace zarvex
