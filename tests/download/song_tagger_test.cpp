// The tagger on finished songs: the album's cover fetched once for all its songs, tags written
// into each song it was told about; a song whose tags cannot be written keeps its bytes and the
// status says so; a song it was not told about is left alone.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "catalogue.h"
#include "cover_picture.h"
#include "download/download_manager.h"
#include "download/song_tagger.h"
#include "media_host.h"
#include "platform/codepage.h"
#include "queue/recording_task_engine.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"
#include "tags/song_tags.h"

namespace zarvex {
namespace {

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string media(const std::string& name) {
  std::string bytes(static_cast<std::size_t>(standin::media_file_size(name)), '\0');
  standin::media_file_bytes(name, 0, bytes.data(), bytes.size());
  return bytes;
}

// The stand-in's cover host in this process, on 127.0.0.1.
class CoverHost {
 public:
  CoverHost() {
    standin::add_cover_routes(server_);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~CoverHost() {
    server_.stop();
    thread_.join();
  }
  std::string address(const std::string& album_mid) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/music/photo_new/T002R300x300M000" +
           album_mid + ".jpg";
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

TEST(SongTaggerTest, TagsFinishedSongsWithOneCoverPerAlbum) {
  test::ScratchFolder folder;
  ASSERT_FALSE(folder.path().empty());
  CoverHost host;
  const std::string album_mid = standin::Catalogue::instance().songs().front().album.mid;
  const std::string cover = host.address(album_mid);

  struct Song {
    const char* file;
    std::string bytes;
    const char* cover_mid;  // nullptr: the cover host has no such album
    bool tagged;
  };
  const Song songs[] = {
      {"one.mp3", media("M500taggerone.mp3"), album_mid.c_str(), true},
      {"two.flac", media("F000taggertwo.flac"), album_mid.c_str(), true},
      {"three.ape", media("A000taggerthree.ape"), "0000000000000000", true},
      {"broken.mp3", std::string(4096, '\0'), album_mid.c_str(), false},
      {"broken.ape", std::string(4096, '\0'), album_mid.c_str(), false},
  };
  test::RecordingUi ui;
  {
    SongTagger tagger(ui);
    for (const Song& song : songs) {
      const std::string path = folder.path() + "/" + song.file;
      write(path, song.bytes);
      tagger.expect(TagOrder{gbk_from_utf8(path),
                             gbk_from_utf8(song.file),
                             gbk_from_utf8("歌手"),
                             gbk_from_utf8("专辑"),
                             "42",
                             "[00:01.00]la",
                             host.address(song.cover_mid),
                             {}});
    }
    // A song it was not told about stays as it is.
    const std::string stranger = folder.path() + "/stranger.mp3";
    write(stranger, songs[0].bytes);
    tagger.finished(gbk_from_utf8(stranger));
    for (const Song& song : songs)
      tagger.finished(gbk_from_utf8(folder.path() + "/" + song.file));
    tagger.wait_idle();
    EXPECT_EQ(tagger.tagged(), 3);
    EXPECT_EQ(tagger.failed(), 2);
    EXPECT_EQ(tagger.cover_requests(), 2) << "one for the album, one for the missing cover";
    EXPECT_EQ(read_all(stranger), songs[0].bytes);
  }

  for (const Song& song : songs) {
    SCOPED_TRACE(song.file);
    const std::string path = folder.path() + "/" + song.file;
    SongTags tags;
    if (!song.tagged) {
      EXPECT_EQ(read_all(path), song.bytes) << "a failed tagging leaves the download as it was";
      continue;
    }
    ASSERT_TRUE(read_song_tags(path, tags));
    EXPECT_EQ(tags.title, song.file);
    EXPECT_EQ(tags.artist, "歌手");
    EXPECT_EQ(tags.comment, "42");
    EXPECT_EQ(tags.lyrics, "[00:01.00]la");
    EXPECT_TRUE(tags.cover == (song.cover_mid == album_mid ? standin::cover_jpeg(album_mid) : ""));
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, std::size(songs) + 1) << "no copy left beside the songs";
  const std::vector<std::string> statuses = ui.texts_of("status");
  ASSERT_EQ(statuses.size(), 2u);
  for (const char* file : {"broken.mp3", "broken.ape"}) {
    const std::string said = std::string("《") + file + "》已下载，但标签没有写入：";
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [&](const std::string& status) {
      return utf8_from_gbk(status).rfind(said, 0) == 0;
    })) << said;
  }
}

}  // namespace
}  // namespace zarvex

namespace zarvex {
namespace {

// A finished song the tagger takes is listed once its tags are in: the finished list shows the
// tagged file's size, never the size from before, and no working copy of the tagger.
TEST(SongTaggerTest, FinishedListIsRebuiltOnceTheTagsAreIn) {
  test::ScratchFolder home;
  test::RecordingUi ui;
  const std::string folder = home.path() + "/songs";
  std::filesystem::create_directories(folder);
  write_ini_value(settings_file_path(home.path()), "musicset", "setdir", folder);
  auto owned = std::make_unique<test::RecordingTaskEngine>();
  test::RecordingTaskEngine& engine = *owned;
  DownloadManager manager(home.path(), std::move(owned), ui);
  manager.settings().load_settings();

  const std::string path = folder + "/one.mp3";
  const std::string song = media("M500taggerone.mp3");
  manager.tagger().expect(TagOrder{path, "One", "Singer", "Album", "1", "[00:00]la", "", {}});
  const Admitted admitted = manager.queue().admit(
      {"one", path, "http://127.0.0.1:1/one", {}},
      SizeProbe{true, true, 200, static_cast<std::int64_t>(song.size()), "", "", "", ""});
  ASSERT_GT(admitted.id, 0);
  write(path, song);  // the engine's complete file under its final name
  engine.report(1, ReportKind::finished, static_cast<std::int64_t>(song.size()),
                static_cast<std::int64_t>(song.size()));
  manager.queue().step(Pacing::one_per_tick);
  manager.tagger().wait_idle();
  ASSERT_EQ(manager.tagger().tagged(), 1);
  const auto files = manager.finished_list().files();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "one");
  EXPECT_EQ(files[0].size, static_cast<std::int64_t>(std::filesystem::file_size(path)));
  EXPECT_GT(files[0].size, static_cast<std::int64_t>(song.size())) << "the tagged size";
}

}  // namespace
}  // namespace zarvex
