// Songs named beyond GBK, end to end against the stand-in's world songs: zarvex-cli search lists
// every character, get names the files and the lyric files with every character (two Korean
// songs of one singer get two files), the lyric files hold the lyrics' every character, and the
// tags, read back with TagLib, carry the service's own names with every singer. Download folders
// of any name work: one named by the settings, and the default one under a Korean music folder
// in a home of a Latin name.

#include <gtest/gtest.h>
#include <taglib/fileref.h>
#include <taglib/tpropertymap.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue.h"
#include "service/endpoints.h"
#include "settings/ini_file.h"
#include "support/cli_runner.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"
#include "support/standin_process.h"
#include "support/text_split.h"

namespace zarvex::test {
namespace {

namespace fs = std::filesystem;

const std::string kCookie = "uin=o0012345; skey=@abcDEF123";
const std::string kWorldPlaylist = "7100000008";

// The stand-in's world songs: as the service names them, and the file the default naming rule
// (singer "-" title) makes of the song list's cleaned texts.
struct WorldSong {
  std::string title;
  std::string base_name;
};
const WorldSong kWorld[] = {
    {"밤의 夜曲", "한별-밤의 夜曲"},
    {"별의 夜曲", "한별-별의 夜曲"},
    {"🎵 音乐盒", "周一鸣-🎵 音乐盒"},
    {"𠮷野家", "林晓雨-𠮷野家"},
    {"夜曲/Nocturne? Op.9 & No.2", "KaitoK  The Dots-夜曲-Nocturne？ Op9  No2"},
};

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    names.insert(entry.path().filename().string());
  return names;
}

const standin::Song& catalogue_song(const std::string& title) {
  for (const standin::Song& song : standin::Catalogue::instance().songs()) {
    if (song.title == title) return song;
  }
  ADD_FAILURE() << "no song " << title;
  static const standin::Song none;
  return none;
}

TagLib::StringList strings(const std::vector<std::string>& texts) {
  TagLib::StringList list;
  for (const std::string& text : texts)
    list.append(TagLib::String(text, TagLib::String::UTF8));
  return list;
}

// The song file and its lyric file as a player reads them: TagLib's property names, the lyric
// file's text; the lyrics' every line is there, and the tag's lyrics are the lyric file's text.
void expect_song_named(const std::string& folder, const WorldSong& world,
                       const std::string& extension, const std::string& footer) {
  SCOPED_TRACE(world.base_name + extension);
  const standin::Song& song = catalogue_song(world.title);
  const std::string lrc = read_all(folder + "/" + world.base_name + ".lrc");
  ASSERT_FALSE(lrc.empty());
  for (const std::string& line : split(song.lyric, '\n')) {
    if (line.empty()) continue;
    EXPECT_NE(lrc.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(lrc.substr(lrc.size() - footer.size()), footer);

  const std::string path = folder + "/" + world.base_name + extension;
  TagLib::FileRef file(path.c_str());
  ASSERT_FALSE(file.isNull());
  const TagLib::PropertyMap properties = file.file()->properties();
  std::vector<std::string> singers;
  for (const standin::Named& singer : song.singers)
    singers.push_back(singer.name);
  EXPECT_EQ(properties["TITLE"], strings({song.title}));
  EXPECT_EQ(properties["ARTIST"], strings(singers));
  EXPECT_EQ(properties["ALBUM"], strings({song.album.name}));
  EXPECT_EQ(properties["LYRICS"], strings({lrc}));
}

class GetUnicodeNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(home_.empty());
    standin_ =
        std::make_unique<StandinProcess>(std::vector<std::string>{"--write-config", home_}, 600);
    ASSERT_TRUE(standin_->ok()) << standin_->startup_output();
    footer_ = "\r\n[by:Zarvex " + load_endpoints(home_).maker_site + "]";
  }
  CliRun cli(const std::vector<std::string>& args) {
    std::vector<std::string> words = {"--home", home_, "--cookie", kCookie};
    words.insert(words.end(), args.begin(), args.end());
    return run_cli(words, 300);
  }

  ScratchFolder folder_;
  const std::string home_ = folder_.path();
  std::unique_ptr<StandinProcess> standin_;
  std::string footer_;
};

TEST_F(GetUnicodeNamesTest, SearchFilesLyricsAndTagsCarryEveryCharacter) {
  // The list as the terminal shows it: the cleaned texts, every character of them.
  const CliRun search = cli({"search", "夜曲"});
  ASSERT_EQ(search.exit_code, 0) << search.err;
  std::set<std::vector<std::string>> listed;
  for (const std::string& line : split(search.out, '\n')) {
    const std::vector<std::string> cells = split(line, '\t');
    ASSERT_EQ(cells.size(), 8u) << line;
    listed.insert({cells[1], cells[2], cells[3]});
  }
  EXPECT_EQ(listed, (std::set<std::vector<std::string>>{
                        {"밤의 夜曲", "한별", "별빛 정원"},
                        {"별의 夜曲", "한별", "별빛 정원"},
                        {"夜曲-Nocturne？ Op9  No2", "KaitoK  The Dots", "Vol2 晨光"},
                    }))
      << search.out;

  // Every world song of the playlist as FLAC: its file and lyric file each, named whole.
  const CliRun get = cli({"get", "--quality", "flac", "--playlist", kWorldPlaylist, "--all"});
  ASSERT_EQ(get.exit_code, 0) << get.out << get.err;
  const std::string songs = home_ + "/downsong";
  std::set<std::string> expected;
  for (const WorldSong& world : kWorld) {
    expected.insert(world.base_name + ".flac");
    expected.insert(world.base_name + ".lrc");
    EXPECT_NE(get.out.find(world.base_name + "\tfinished"), std::string::npos) << get.out;
  }
  EXPECT_EQ(names_in(songs), expected);
  for (const WorldSong& world : kWorld)
    expect_song_named(songs, world, ".flac", footer_);

  // The song of two singers in the other formats: an ID3v2.4 tag and an APEv2 tag.
  for (const char* quality : {"128", "ape"}) {
    const CliRun one = cli({"get", "--quality", quality, "--search", "Nocturne", "1"});
    ASSERT_EQ(one.exit_code, 0) << one.out << one.err;
  }
  expect_song_named(songs, kWorld[4], ".mp3", footer_);
  expect_song_named(songs, kWorld[4], ".ape", footer_);
}

TEST_F(GetUnicodeNamesTest, AFolderOfAnyNameIsSavedReadBackAndDownloadedInto) {
  const std::string folder = home_ + "/søren/노래 🎵";
  fs::create_directories(folder);
  const CliRun set = cli({"settings", "setdir", folder});
  ASSERT_EQ(set.exit_code, 0) << set.err;
  EXPECT_EQ(read_ini_value(home_ + "/data/musicsetting.ini", "musicset", "setdir"), folder);
  const CliRun shown = cli({"settings"});
  EXPECT_NE(shown.out.find("setdir=" + folder + "\n"), std::string::npos) << shown.out;

  const CliRun get = cli({"get", "--quality", "128", "--search", "별의", "1"});
  ASSERT_EQ(get.exit_code, 0) << get.out << get.err;
  EXPECT_EQ(names_in(folder), (std::set<std::string>{"한별-별의 夜曲.mp3", "한별-별의 夜曲.lrc"}));
  // Listed from the folder as it is: the same song again is refused as there already.
  const CliRun again = cli({"get", "--quality", "128", "--search", "별의", "1"});
  EXPECT_NE(again.err.find("当前任务已经存在"), std::string::npos) << again.out << again.err;
  EXPECT_EQ(names_in(folder).size(), 2u);
}

// A desktop whose music folder is "~/음악" in a home named "søren": the default download folder
// is the music folder's Zarvex folder, made once, and songs arrive in it.
TEST_F(GetUnicodeNamesTest, TheDefaultFolderUnderAKoreanMusicFolderIsMadeAndUsed) {
  const std::string user = home_ + "/søren";
  const std::string config = user + "/.config";
  fs::create_directories(config + "/zarvex");
  std::ofstream(config + "/user-dirs.dirs") << "XDG_MUSIC_DIR=\"$HOME/음악\"\n";
  // The stand-in's addresses in the installed settings file.
  fs::copy_file(home_ + "/data/musicsetting.ini", config + "/zarvex/musicsetting.ini");
  ScopedVariable home("HOME", user);
  ScopedVariable config_home("XDG_CONFIG_HOME", config);
  ScopedVariable data_home("XDG_DATA_HOME", user + "/.local/share");

  const std::string music = user + "/음악";
  const CliRun shown = run_cli({"settings"});
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(shown.out.find("setdir=" + music + "/Zarvex\n"), std::string::npos) << shown.out;
  // The music folder by its name, and no folder beside it with "?" for its characters.
  for (const std::string& name : names_in(user))
    EXPECT_EQ(name.find('?'), std::string::npos) << name;
  EXPECT_EQ(names_in(user).count("음악"), 1u);
  EXPECT_EQ(names_in(music), std::set<std::string>{"Zarvex"});

  const CliRun get =
      run_cli({"--cookie", kCookie, "get", "--quality", "128", "--search", "밤의", "1"}, 300);
  ASSERT_EQ(get.exit_code, 0) << get.out << get.err;
  EXPECT_EQ(names_in(music + "/Zarvex"),
            (std::set<std::string>{"한별-밤의 夜曲.mp3", "한별-밤의 夜曲.lrc"}));
}

}  // namespace
}  // namespace zarvex::test
