// zarvex-cli get writes the song's names, cover and lyrics into MP3, FLAC and APE files from
// the stand-in, leaving the audio as the server sent it; with tags off the file is the server's,
// byte for byte; a cover that cannot be fetched leaves the picture out and nothing else.

#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "cover_picture.h"
#include "media_host.h"
#include "support/cli_runner.h"
#include "support/scratch_folder.h"
#include "support/standin_process.h"
#include "tags/song_tags.h"

namespace zarvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kKeyword = "雨后的城市";

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string server_bytes(const std::string& media_name) {
  const std::int64_t size = standin::media_file_size(media_name);
  if (size <= 0) return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  standin::media_file_bytes(media_name, 0, bytes.data(), bytes.size());
  return bytes;
}

// The one downloaded file with that extension.
std::string downloaded(const std::string& folder, const std::string& extension) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == extension) found.push_back(entry.path().string());
  }
  return found.size() == 1 ? found.front() : std::string();
}

bool starts_with(const std::string& text, const std::string& head) {
  return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

struct Format {
  std::string quality;    // as get takes it
  std::string extension;  // of the downloaded file
  std::string media_prefix;
};

const Format kFormats[] = {
    {"128", ".mp3", "M500"},
    {"flac", ".flac", "F000"},
    {"ape", ".ape", "A000"},
};

// Where each format keeps its tags, the server's audio must still be whole: MP3 carries its tag
// before the stream, FLAC adds metadata blocks after STREAMINFO (the 42 bytes that open the
// stream, whose "last block" flag changes), APE appends its tag after the stream.
void expect_audio_kept(const Format& format, const std::string& file, const std::string& server) {
  if (format.extension == ".mp3") {
    EXPECT_TRUE(ends_with(file, server)) << "MP3 stream changed";
  } else if (format.extension == ".flac") {
    EXPECT_TRUE(ends_with(file, server.substr(42))) << "FLAC frames changed";
  } else {
    EXPECT_TRUE(starts_with(file, server)) << "APE stream changed";
  }
}

class GetTagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.empty());
    standin_ =
        std::make_unique<StandinProcess>(std::vector<std::string>{"--write-config", home_}, 600);
    ASSERT_TRUE(standin_->ok()) << standin_->startup_output();
    const auto found = standin::Catalogue::instance().search(kKeyword);
    ASSERT_FALSE(found.empty());
    song_ = found.front();
    ASSERT_EQ(song_->title, kKeyword);
  }
  CliRun cli(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"--home", home_, "--cookie", "uin=o0012345; skey=@abcDEF123"};
    words.insert(words.end(), args.begin(), args.end());
    return run_cli(words, 300);
  }
  std::string get(const Format& format) {
    const CliRun run = cli({"get", "--quality", format.quality, "--search", kKeyword, "1"});
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    return downloaded(home_ + "/downsong", format.extension);
  }
  std::string media_name(const Format& format) const {
    return format.media_prefix + song_->media_mid + format.extension;
  }

  ScratchFolder folder_;
  const std::string home_ = folder_.path();
  std::unique_ptr<StandinProcess> standin_;
  const standin::Song* song_ = nullptr;
};

TEST_F(GetTagsTest, EveryFormatCarriesNamesLyricsAndCover) {
  const std::string cover = standin::cover_jpeg(song_->album.mid);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    const std::string path = get(format);
    ASSERT_FALSE(path.empty()) << "no " << format.extension << " file";

    // Read as a player reads it: TagLib's generic view and its property names; the stream is
    // one of minutes of 44.1 kHz stereo sound.
    TagLib::FileRef file(path.c_str(), true, TagLib::AudioProperties::Accurate);
    ASSERT_FALSE(file.isNull());
    ASSERT_NE(file.audioProperties(), nullptr);
    EXPECT_EQ(file.audioProperties()->sampleRate(), 44100);
    EXPECT_EQ(file.audioProperties()->channels(), 2);
    EXPECT_GT(file.audioProperties()->lengthInSeconds(), 60);
    EXPECT_EQ(file.tag()->title().to8Bit(true), song_->title);
    EXPECT_EQ(file.tag()->artist().to8Bit(true), song_->singers.front().name);
    EXPECT_EQ(file.tag()->album().to8Bit(true), song_->album.name);
    EXPECT_EQ(file.tag()->comment().to8Bit(true), std::to_string(song_->id));
    const TagLib::PropertyMap properties = file.file()->properties();
    ASSERT_TRUE(properties.contains("LYRICS"));
    const std::string lyrics = properties["LYRICS"].front().to8Bit(true);
    EXPECT_NE(lyrics.find(song_->title + " - " + song_->singers.front().name), std::string::npos)
        << lyrics;

    SongTags tags;
    ASSERT_TRUE(read_song_tags(path, tags));
    EXPECT_TRUE(tags.cover == cover) << "cover of " << tags.cover.size() << " bytes";
    expect_audio_kept(format, read_all(path), server_bytes(media_name(format)));
  }
}

TEST_F(GetTagsTest, TagsOffLeaveTheServersBytes) {
  const CliRun set = cli({"settings", "tags", "0"});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  ASSERT_NE(set.out.find("tags=0\n"), std::string::npos) << set.out;
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    const std::string path = get(format);
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(read_all(path) == server_bytes(media_name(format)));
  }
}

TEST_F(GetTagsTest, AFailingCoverLeavesOnlyThePictureOut) {
  // The cover host answers 404 for every picture.
  const std::string ini_path = home_ + "/data/musicsetting.ini";
  std::string ini = read_all(ini_path);
  const auto at = ini.find("\ncover=");
  ASSERT_NE(at, std::string::npos) << ini;
  ini.insert(ini.find_first_of("\r\n", at + 1), "/missing");
  std::ofstream(ini_path, std::ios::binary) << ini;

  const Format& mp3 = kFormats[0];
  const std::string path = get(mp3);
  ASSERT_FALSE(path.empty());
  SongTags tags;
  ASSERT_TRUE(read_song_tags(path, tags));
  EXPECT_EQ(tags.title, song_->title);
  EXPECT_EQ(tags.album, song_->album.name);
  EXPECT_FALSE(tags.lyrics.empty());
  EXPECT_TRUE(tags.cover.empty());
  expect_audio_kept(mp3, read_all(path), server_bytes(media_name(mp3)));
}

}  // namespace
}  // namespace zarvex::test
