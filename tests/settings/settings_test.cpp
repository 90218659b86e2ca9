/*
 * Tests SettingsStore and its helpers. load_settings reads the musicset section into a Settings
 * record, falling back to a default key by key and creating the default download folder.
 * apply_settings checks the typed counts, may ask or message through the Ui, writes the section
 * and reloads. Texts are GBK in the record and UTF-8 in the file. Snapshots are read while applies
 * run in other threads or processes.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "platform/codepage.h"
#include "settings/ini_file.h"
#include "support/recording_ui.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }
  void put_ini(const std::string& contents) {
    fs::create_directories(home_ + "/data");
    // Writes raw bytes, so a test can plant a GBK or malformed file before any load.
    std::ofstream(settings_file_path(home_), std::ios::binary) << contents;
  }
  // The stored text (GBK, as the record holds it); the file itself is UTF-8.
  std::string stored(const char* key) {
    return gbk_from_utf8(
        read_ini_value(settings_file_path(home_), "musicset", key, "<missing>", IniTextForm::utf8));
  }
  std::string file_text() const {
    std::ifstream in(settings_file_path(home_), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test::ScratchFolder folder_;
  const std::string home_ = folder_.path();
};

TEST_F(SettingsTest, FirstStartGivesDefaultsAndCreatesTheDownloadFolder) {
  SettingsStore store(home_);
  store.load_settings();
  Settings s = store.snapshot();
  EXPECT_EQ(s.setdir, home_ + "/downsong");
  EXPECT_EQ(s.downth, 3);
  EXPECT_EQ(s.nametype, 2);
  EXPECT_EQ(s.customname, "");
  EXPECT_TRUE(s.downlrc);
  EXPECT_EQ(s.downnum, 3);
  EXPECT_TRUE(fs::is_directory(home_ + "/downsong"));
  EXPECT_FALSE(fs::exists(settings_file_path(home_))) << "loading writes nothing";
}

TEST_F(SettingsTest, DefaultFolderIsCreatedWhateverSetdirNames) {
  put_ini("[musicset]\r\nsetdir=/elsewhere\r\n");
  SettingsStore store(home_);
  store.load_settings();
  EXPECT_EQ(store.snapshot().setdir, "/elsewhere");
  EXPECT_TRUE(fs::is_directory(home_ + "/downsong"));
}

TEST_F(SettingsTest, StoredValuesAreReadWithTheirRules) {
  struct Case {
    std::string file;
    Settings expected;
  };
  const std::string gbk_dir = "/m/\xD2\xF4\xC0\xD6";  // "/m/音乐"
  // Settings is built positionally: setdir, downth, nametype, customname, downlrc, downnum,
  // lrccode.
  const std::vector<Case> cases = {
      {"[musicset]\r\nsetdir=" + gbk_dir +
           "\r\ndownth=10\r\nnametype=5\r\ncustomname=%x%\r\ndownlrc=1\r\ndownnum=2\r\n",
       {gbk_dir, 10, 5, "%x%", true, 2, "utf-8"}},
      // Only "1" switches lyrics on; a count that is not whole digits in its range reads as
      // the default, full-width digits count as digits.
      {"[musicset]\r\ndownlrc=true\r\ndownth=4abc\r\nnametype=7\r\ndownnum=x\r\n",
       {home_ + "/downsong", 3, 7, "", false, 3, "utf-8"}},
      {"[musicset]\r\ndownth=\xA3\xB3\xA3\xB2\r\ndownnum=0\r\n",
       {home_ + "/downsong", 32, 2, "", true, 3, "utf-8"}},
      {"[musicset]\r\ndownth=33\r\ndownnum=20\r\n",
       {home_ + "/downsong", 3, 2, "", true, 20, "utf-8"}},
      {"[musicset]\r\ndownlrc=01\r\n", {home_ + "/downsong", 3, 2, "", false, 3, "utf-8"}},
      {"[musicset]\r\ndownlrc=\r\n", {home_ + "/downsong", 3, 2, "", false, 3, "utf-8"}},
      // An empty stored folder would name the file-system root; it reads as the default.
      {"[musicset]\r\nsetdir=\r\n", {home_ + "/downsong", 3, 2, "", true, 3, "utf-8"}},
  };
  // Downth 33 is past 32 and reads as 3. Downnum 20 is the top of its range and stays, while
  // downnum 0 reads as 3. Nametype 7 is kept as read.
  for (const auto& c : cases) {
    put_ini(c.file);
    SettingsStore store(home_);
    store.load_settings();
    Settings s = store.snapshot();
    EXPECT_EQ(s.setdir, c.expected.setdir) << c.file;
    EXPECT_EQ(s.downth, c.expected.downth) << c.file;
    EXPECT_EQ(s.nametype, c.expected.nametype) << c.file;
    EXPECT_EQ(s.customname, c.expected.customname) << c.file;
    EXPECT_EQ(s.downlrc, c.expected.downlrc) << c.file;
    EXPECT_EQ(s.downnum, c.expected.downnum) << c.file;
    EXPECT_EQ(s.lrccode, c.expected.lrccode) << c.file;
  }
}

TEST(SettingIntegerTest, ReadsLeadingDigitsAfterHalfWidthForms) {
  // Full-width digits, signs and the ideographic blank become half-width first. Then leading
  // blanks, an optional sign and the digits up to the first other byte are read, giving 0 when
  // there are none and clamping past the 32-bit range.
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  const std::vector<std::pair<std::string, std::int32_t>> cases = {
      {"3", 3},
      {"  12abc", 12},
      {"abc", 0},
      {"", 0},
      {"-5", -5},
      {"+7", 7},
      {"\xA3\xB1\xA3\xB2", 12},  // full-width 12
      {"\xA3\xAD\xA3\xB5", -5},  // full-width minus and 5
      {"\xA1\xA1\xA3\xB8", 8},   // ideographic blank, full-width 8
      {"1\xA3\xB0x", 10},        // half- and full-width digits mixed
      {"\xD2\xF4"
       "5",
       0},  // a Chinese character before the digit
      // 밤 (83 30 F2 37) then full-width 8: a four-byte character is no full-width form.
      {"\x83\x30\xF2\x37\xA3\xB8", 0},
      {"\xA3\xB8\x83\x30\xF2\x37", 8},
      {"99999999999", kMax},  // beyond 32 bits: the range's end
      {"-99999999999", kMin},
  };
  for (const auto& [text, value] : cases)
    EXPECT_EQ(setting_integer(text), value) << text;
}

TEST_F(SettingsTest, ApplyWritesTheFileAndReloads) {
  SettingsStore store(home_);
  store.load_settings();
  test::RecordingUi ui;
  const std::string pattern = gbk_from_utf8("%歌曲名%_%专辑名%");
  // The input is: folder, task count text, connection count text, pattern, naming rule, lyrics
  // flag. The counts go in as typed text and are stored as typed.
  ApplyOutcome out = store.apply_settings({"/music/", "\xA3\xB4", "8", pattern, 5, false}, ui);
  EXPECT_TRUE(out.saved);
  EXPECT_TRUE(ui.calls().empty());
  EXPECT_EQ(stored("setdir"), "/music/");
  EXPECT_EQ(stored("downnum"), "\xA3\xB4") << "texts are stored exactly as typed";
  EXPECT_EQ(stored("downth"), "8");
  EXPECT_EQ(stored("customname"), pattern);
  EXPECT_EQ(stored("nametype"), "5");
  EXPECT_EQ(stored("downlrc"), "0");
  Settings s = store.snapshot();
  EXPECT_EQ(s.setdir, "/music/");
  // On reload, the full-width 4 stored as typed reads back as 4 through setting_integer.
  EXPECT_EQ(s.downnum, 4);
  EXPECT_EQ(s.downth, 8);
  EXPECT_EQ(s.nametype, 5);
  EXPECT_FALSE(s.downlrc);
}

TEST_F(SettingsTest, NoCheckedRuleWritesZero) {
  put_ini("[musicset]\r\nnametype=7\r\n");
  SettingsStore store(home_);
  store.load_settings();
  test::RecordingUi ui;
  // Naming rule 0 stands for no checked rule; it is stored and read back as 0, replacing the
  // file's 7.
  store.apply_settings({"/m", "3", "3", "", 0, true}, ui);
  EXPECT_EQ(stored("nametype"), "0");
  EXPECT_EQ(store.snapshot().nametype, 0);
}

TEST_F(SettingsTest, CustomPatternWithoutSongNameAsksFirst) {
  const std::string question = gbk_from_utf8(
      "你没有设置%歌曲名%变量，这样做可能下载多首歌曲，都是同一个文件名，确定继续吗？");
  const std::string singer_only = gbk_from_utf8("%歌手%");
  for (bool yes : {false, true}) {
    std::error_code ec;
    fs::remove_all(home_ + "/data", ec);
    SettingsStore store(home_);
    store.load_settings();
    test::RecordingUi ui;
    ui.answer(yes);
    // Rule 5 with a pattern lacking %歌曲名% asks once, with the exact GBK question. Yes saves the
    // pattern as typed. No writes nothing and hands back %歌曲名%-%歌手% as the pattern.
    ApplyOutcome out = store.apply_settings({"/m", "3", "3", singer_only, 5, true}, ui);
    ASSERT_EQ(ui.texts_of("ask"), std::vector<std::string>{question});
    EXPECT_EQ(out.saved, yes);
    if (yes) {
      EXPECT_EQ(stored("customname"), singer_only);
      EXPECT_EQ(out.custom_pattern, singer_only);
    } else {
      EXPECT_FALSE(fs::exists(settings_file_path(home_))) << "nothing written on No";
      EXPECT_EQ(out.custom_pattern, gbk_from_utf8("%歌曲名%-%歌手%"));
    }
  }
  // The question belongs to rule 5 only.
  SettingsStore store(home_);
  test::RecordingUi ui;
  EXPECT_TRUE(store.apply_settings({"/m", "3", "3", singer_only, 2, true}, ui).saved);
  EXPECT_TRUE(ui.texts_of("ask").empty());
}

TEST_F(SettingsTest, EmptyFolderBoxStandsForTheDefaultFolder) {
  SettingsStore store(home_);
  test::RecordingUi ui;
  // An empty folder box saves the default folder's full path, not an empty text, and creates that
  // folder even without a prior load.
  ApplyOutcome out = store.apply_settings({"", "3", "3", "", 2, true}, ui);
  EXPECT_TRUE(out.saved);
  EXPECT_EQ(out.folder, home_ + "/downsong");
  EXPECT_EQ(stored("setdir"), home_ + "/downsong");
  EXPECT_EQ(store.snapshot().setdir, home_ + "/downsong");
  EXPECT_TRUE(fs::is_directory(home_ + "/downsong"));
}

TEST_F(SettingsTest, UnwritableFileIsReportedNotSilent) {
  // A plain file where the data folder should be makes every write fail.
  std::ofstream(home_ + "/data") << "x";
  SettingsStore store(home_);
  test::RecordingUi ui;
  EXPECT_FALSE(store.apply_settings({"/m", "3", "3", "", 2, true}, ui).saved);
  EXPECT_EQ(ui.texts_of("message").size(), 1u);
}

TEST_F(SettingsTest, ReadersSeeWholeRecords) {
  SettingsStore store(home_);
  test::RecordingUi ui;
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::thread reader([&] {
    while (!done) {
      // Every applied record pairs setdir /a<n> with downnum n, so a snapshot mixing two applies
      // counts as torn. Reads with an empty setdir, taken before the first apply lands, are
      // skipped.
      Settings s = store.snapshot();
      // Each applied record pairs the folder with its task count.
      if (!s.setdir.empty() && s.setdir != "/a" + std::to_string(s.downnum)) ++torn;
    }
  });
  for (int i = 0; i < 40; ++i) {
    std::string n = std::to_string(i % 5 + 1);
    store.apply_settings({"/a" + n, n, "3", "", 2, true}, ui);
  }
  done = true;
  reader.join();
  EXPECT_EQ(torn, 0);
}

TEST(SettingProblemTest, CountsMustBeWholeNumbersInTheirRange) {
  const std::string threads = gbk_from_utf8("下载线程数量必须是1到32之间的整数");
  const std::string tasks = gbk_from_utf8("允许同时下载任务必须是1到20之间的整数");
  // setting_problem gives an empty text for a whole number in range after blanks are trimmed and
  // full-width forms converted. Otherwise it gives the key's fixed GBK message. customname has no
  // rule here.
  const struct {
    const char* key;
    std::string text;
    std::string problem;
  } cases[] = {
      {"downth", "1", ""},       {"downth", "32", ""},
      {"downth", " 8 ", ""},     {"downth", "\xA3\xB1\xA3\xB6", ""},  // full-width 16
      {"downth", "0", threads},  {"downth", "33", threads},
      {"downth", "8x", threads}, {"downth", "-3", threads},
      {"downth", "", threads},   {"downth", "99999999999", threads},
      {"downnum", "20", ""},     {"downnum", "21", tasks},
      {"downnum", "1.5", tasks}, {"customname", "anything", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(setting_problem(c.key, c.text), c.problem) << c.key << "=" << c.text;
}

TEST_F(SettingsTest, ApplyRefusesACountThatWouldBreakDownloads) {
  put_ini("[musicset]\r\ndownth=5\r\ndownnum=2\r\n");
  const struct {
    const char* tasks;
    const char* connections;
  } cases[] = {{"2", "0"}, {"2", "64"}, {"21", "5"}, {"x", "5"}, {"2", "five"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tasks) + " / " + c.connections);
    SettingsStore store(home_);
    store.load_settings();
    test::RecordingUi ui;
    // The valid folder /new is not written either.
    EXPECT_FALSE(store.apply_settings({"/new", c.tasks, c.connections, "", 2, true}, ui).saved);
    ASSERT_EQ(ui.texts_of("message").size(), 1u);
    EXPECT_EQ(stored("downth"), "5");
    EXPECT_EQ(stored("downnum"), "2");
    EXPECT_EQ(stored("setdir"), "<missing>") << "nothing of a refused input is written";
  }
}

TEST_F(SettingsTest, BadCountsInTheFileAreNamedOnce) {
  put_ini("[musicset]\r\ndownth=0\r\ndownnum=abc\r\n");
  SettingsStore store(home_);
  store.load_settings();
  EXPECT_EQ(store.snapshot().downth, 3);
  EXPECT_EQ(store.snapshot().downnum, 3);
  // defaulted_keys lists the counts that fell back to defaults, here downth then downnum. The next
  // load rebuilds the list instead of adding to it.
  EXPECT_EQ(store.defaulted_keys(), (std::vector<std::string>{"downth", "downnum"}));
  put_ini("[musicset]\r\ndownth=4\r\n");
  store.load_settings();
  EXPECT_TRUE(store.defaulted_keys().empty());
}

// What the settings window hands in when the user changed one box only.
SettingsInput as_shown(const Settings& s) {
  // The counts go back as half-width digits, so an unchanged count passes the range check as
  // before.
  return {s.setdir, std::to_string(s.downnum), std::to_string(s.downth), s.customname, s.nametype,
          s.downlrc};
}

TEST_F(SettingsTest, SavesFromTwoProcessesKeepBothChanges) {
  constexpr int kRounds = 30;
  put_ini("[musicset]\r\ndownth=1\r\ndownnum=1\r\n");
  std::vector<pid_t> children;
  for (bool tasks : {true, false}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      test::RecordingUi ui;
      for (int i = 1; i <= kRounds; ++i) {
        // Each round loads a fresh store before applying. Both final counts must equal the last
        // round's value, so an apply must keep the count the other process saved after this load.
        SettingsStore store(home_);
        store.load_settings();
        SettingsInput input = as_shown(store.snapshot());
        const std::string value = std::to_string(i % 20 + 1);
        (tasks ? input.simultaneous_tasks : input.connections) = value;
        if (!store.apply_settings(input, ui).saved) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // Round 30 writes 30 % 20 + 1 = 11 in both processes.
  const std::string last = std::to_string(kRounds % 20 + 1);
  EXPECT_EQ(stored("downnum"), last);
  EXPECT_EQ(stored("downth"), last);
}

// A file of an earlier version holds GBK; it reads as written, and the next save stores the
// whole file as UTF-8, its other lines and sections kept.
TEST_F(SettingsTest, OldGbkFileIsReadAndSavedAsUtf8) {
  const std::string folder = gbk_from_utf8("/音乐/下载");
  const std::string pattern = gbk_from_utf8("%歌手%-%歌曲名%");
  put_ini("; " + gbk_from_utf8("旧版本") + "\r\n[musicset]\r\nsetdir=" + folder +
          "\r\ncustomname=" + pattern +
          "\r\nnametype=5\r\n[service]\r\nmaker_site=" + gbk_from_utf8("站") + "\r\n");
  // The planted file must truly fail UTF-8 checking for the load to take the GBK path.
  ASSERT_FALSE(is_valid_utf8(file_text()));
  SettingsStore store(home_);
  store.load_settings();
  EXPECT_EQ(store.snapshot().setdir, folder);
  EXPECT_EQ(store.snapshot().customname, pattern);
  EXPECT_EQ(store.snapshot().nametype, 5);

  test::RecordingUi ui;
  SettingsInput input{folder, "3", "7", pattern, 5, true};
  ASSERT_TRUE(store.apply_settings(input, ui).saved);
  const std::string text = file_text();
  EXPECT_TRUE(is_valid_utf8(text)) << text;
  // The save also turns the comment line and the unrelated service section into UTF-8, not only
  // the musicset keys.
  EXPECT_NE(text.find("; 旧版本\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("setdir=/音乐/下载\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("downth=7\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("maker_site=站\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xEF\xBB\xBF"), std::string::npos) << "no byte-order mark";
  store.load_settings();
  EXPECT_EQ(store.snapshot().setdir, folder);
  EXPECT_EQ(store.snapshot().customname, pattern);
  EXPECT_EQ(store.snapshot().downth, 7);
}

TEST_F(SettingsTest, LyricsCodeIsUtf8UnlessGbk) {
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "utf-8"}, {"gbk", "gbk"},    {"GBK", "gbk"},   {"utf-8", "utf-8"},
      {"", "utf-8"},      {"big5", "utf-8"}, {" gbk ", "gbk"},
  };
  for (const auto& [value, expected] : cases) {
    // A null value plants an empty file, so lrccode is missing. The value is trimmed and compared
    // to gbk without case; anything else reads as utf-8.
    put_ini(value ? std::string("[musicset]\r\nlrccode=") + value + "\r\n" : "");
    SettingsStore store(home_);
    store.load_settings();
    EXPECT_EQ(store.snapshot().lrccode, expected) << (value ? value : "<missing>");
  }
}

// Installed, the settings live in the user's configuration folder and the default download
// folder is the user's music folder's Zarvex folder.
TEST_F(SettingsTest, InstalledPlacesHoldTheFileAndTheDownloadFolder) {
  // With only the first text set and the others empty, the file goes under home/.config/zarvex and
  // the default folder is home/Music/Zarvex; nothing is made under home/data.
  const Places places = installed_places({home_, "", "", ""});
  SettingsStore store(places);
  store.load_settings();
  EXPECT_EQ(store.snapshot().setdir, home_ + "/Music/Zarvex");
  EXPECT_TRUE(fs::is_directory(home_ + "/Music/Zarvex"));
  test::RecordingUi ui;
  ASSERT_TRUE(store.apply_settings({"", "3", "5", "", 2, true}, ui).saved);
  EXPECT_EQ(read_ini_value(home_ + "/.config/zarvex/musicsetting.ini", "musicset", "downth"), "5");
  EXPECT_FALSE(fs::exists(home_ + "/data"));
}

// A music folder and a home of any name: the default download folder is the music folder's
// Zarvex folder by its own name (no "?" for a character), made on the disk, and a folder of any
// name is saved in UTF-8 and read back as it was typed.
TEST_F(SettingsTest, FoldersOfAnyNameAreTheDefaultOrSavedAndReadBack) {
  const std::string user = home_ + "/søren";
  // The last text names the music folder directly, and the home has a non-ASCII letter. The
  // default folder must come out under these names with no character turned into ?.
  const Places places = installed_places({user, "", "", user + "/음악"});
  SettingsStore store(places);
  store.load_settings();
  EXPECT_EQ(utf8_from_gbk(store.snapshot().setdir), user + "/음악/Zarvex");
  EXPECT_TRUE(fs::is_directory(user + "/음악/Zarvex"));
  std::vector<std::string> made;
  // Listing the music folder checks that exactly one folder, Zarvex, was made, with no second one
  // under a mangled name.
  for (const auto& entry : fs::directory_iterator(user + "/음악"))
    made.push_back(entry.path().filename().string());
  EXPECT_EQ(made, std::vector<std::string>{"Zarvex"});

  const std::string chosen = user + "/노래 🎵 𠮷";
  test::RecordingUi ui;
  // The folder enters the record through gbk_from_utf8. The file must then hold the original UTF-8
  // path, and a reload must map it back unchanged.
  ASSERT_TRUE(store.apply_settings({gbk_from_utf8(chosen), "3", "3", "", 2, true}, ui).saved);
  EXPECT_EQ(read_ini_value(places.settings_file, "musicset", "setdir"), chosen);
  SettingsStore again(places);
  again.load_settings();
  EXPECT_EQ(utf8_from_gbk(again.snapshot().setdir), chosen);
}

}  // namespace
}  // namespace zarvex
