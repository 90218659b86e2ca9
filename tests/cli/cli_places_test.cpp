// zarvex-cli's version, the help of every command, and where it keeps its settings: without
// --home (and without a data folder beside it) in the user's folders, with --home in that
// folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "settings/ini_file.h"
#include "settings/settings.h"
#include "support/cli_runner.h"
#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

using test::CliRun;
using test::ScopedVariable;

// --version must print exactly one line. Each command must then appear in the full help and must
// answer both help words by itself.
TEST(CliHelp, VersionAndEveryCommandsHelp) {
  const CliRun version = test::run_cli({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "zarvex-cli 1.9.1\n");

  const struct {
    const char* command;
    const char* usage;  // part of the usage line
  } cases[] = {
      {"search", "search KEYWORD"},
      {"playlists", "playlists"},
      {"playlist-songs", "playlist-songs TID"},
      {"lyrics", "lyrics ID"},
      {"url", "url QUALITY MID MEDIA_MID"},
      {"get", "get --quality"},
      {"fetch", "fetch URL PATH"},
      {"settings", "settings [KEY VALUE]"},
  };
  const CliRun all = test::run_cli({"--help"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // In the full help, each usage line is indented by two spaces.
    EXPECT_NE(all.out.find(std::string("  ") + c.usage), std::string::npos) << all.out;
    for (const char* word : {"--help", "-h"}) {
      // The help needs nothing: no cookie, no service, no settings.
      const CliRun run = test::run_cli({c.command, word});
      EXPECT_EQ(run.exit_code, 0) << run.err;
      // rfind with position 0 can only match at the start, so this checks that the help begins
      // with the usage prefix that every command shares.
      EXPECT_EQ(run.out.rfind("usage: zarvex-cli [--home DIR] [--cookie TEXT] ", 0), 0u) << run.out;
      EXPECT_NE(run.out.find(c.usage), std::string::npos) << run.out;
      EXPECT_EQ(run.err, "");
    }
  }
}

TEST(CliPlaces, WithoutHomeTheUsersFoldersHoldSettingsAndSongs) {
  test::ScratchFolder user;
  struct Case {
    const char* name;
    std::string config_home;  // "" leaves XDG_CONFIG_HOME empty
    std::string settings_file;
  };
  // With XDG_CONFIG_HOME empty, the settings go under HOME's .config. With it set, they go under
  // that folder. Either way the download folder is HOME's Music/Zarvex.
  const Case cases[] = {
      {"default", "", user.file(".config/zarvex/musicsetting.ini")},
      {"xdg", user.file("cfg"), user.file("cfg/zarvex/musicsetting.ini")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable home("HOME", user.path());
    ScopedVariable config("XDG_CONFIG_HOME", c.config_home);
    // Each case writes one setting, then checks it both in the ini file and through the command's
    // own listing.
    const CliRun set = test::run_cli({"settings", "downth", "7"});
    ASSERT_EQ(set.exit_code, 0) << set.err;
    EXPECT_EQ(read_ini_value(c.settings_file, "musicset", "downth"), "7");
    struct stat info {};
    // stat returns 0 only when the path exists, so setting downth alone must be enough for the
    // download folder to be made.
    EXPECT_EQ(::stat(user.file("Music/Zarvex").c_str(), &info), 0) << "the download folder";
    // With no key and value, the settings command prints each setting as a key=value line.
    const CliRun shown = test::run_cli({"settings"});
    EXPECT_NE(shown.out.find("setdir=" + user.file("Music/Zarvex") + "\n"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("downth=7\n"), std::string::npos) << shown.out;
  }
  // Nothing beside the program: its folder may be one the user cannot write.
  const std::string program_folder = std::filesystem::path(test::cli_path()).parent_path().string();
  EXPECT_FALSE(std::filesystem::exists(program_folder + "/data"));
  EXPECT_FALSE(std::filesystem::exists(program_folder + "/downsong"));
}

TEST(CliPlaces, HomeKeepsEverythingInItsFolder) {
  test::ScratchFolder user, folder;
  ScopedVariable home("HOME", user.path());
  // --home wins over HOME: the settings file goes into the given folder, and setdir defaults to
  // downsong inside it.
  const CliRun run = test::run_cli({"--home", folder.path(), "settings", "lrccode", "gbk"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("lrccode=gbk\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("setdir=" + folder.file("downsong") + "\n"), std::string::npos);
  EXPECT_EQ(read_ini_value(settings_file_path(folder.path()), "musicset", "lrccode"), "gbk");
  // Nothing is written under HOME, not even a .config folder.
  EXPECT_FALSE(std::filesystem::exists(user.file(".config")));
  // big5 is refused with exit code 1, and the stored value stays gbk.
  const CliRun refused = test::run_cli({"--home", folder.path(), "settings", "lrccode", "big5"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(read_ini_value(settings_file_path(folder.path()), "musicset", "lrccode"), "gbk");
}

}  // namespace
}  // namespace zarvex
