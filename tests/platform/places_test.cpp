/*
 * Checks how the program picks its settings file, login folder and download folder.
 * installed_places builds the installed layout from a PlaceEnvironment of home, config, data and
 * music folders. current_place_environment fills that environment from HOME and from an
 * xdg-user-dir tool found on PATH. find_places with a program folder gives the portable layout,
 * and create_private_folder must leave a folder that only its owner can enter.
 */
#include "platform/places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/scoped_variable.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

TEST(Places, InstalledFollowTheUsersFolders) {
  struct Case {
    const char* name;
    PlaceEnvironment environment;
    std::string settings_file, login_folder, download_folder;
  };
  // Each case pairs an environment with the three paths it must give. Trailing slashes, as in
  // "/cfg/" or "/home/u/", are dropped before "zarvex" is appended, so no "//" appears.
  const std::vector<Case> cases = {
      {"nothing set",
       {"/home/u", "", "", ""},
       "/home/u/.config/zarvex/musicsetting.ini",
       "/home/u/.local/share/zarvex",
       "/home/u/Music/Zarvex"},
      {"xdg folders",
       {"/home/u", "/cfg/", "/dat", "/home/u/Musik"},
       "/cfg/zarvex/musicsetting.ini",
       "/dat/zarvex",
       "/home/u/Musik/Zarvex"},
      // The convention ignores relative folders.
      {"relative xdg folders",
       {"/home/u/", "cfg", "./dat", "Music"},
       "/home/u/.config/zarvex/musicsetting.ini",
       "/home/u/.local/share/zarvex",
       "/home/u/Music/Zarvex"},
      // xdg-user-dir answers the home folder when no music folder is set.
      {"music folder is home",
       {"/home/u", "", "", "/home/u"},
       "/home/u/.config/zarvex/musicsetting.ini",
       "/home/u/.local/share/zarvex",
       "/home/u/Music/Zarvex"},
      {"music folder in Chinese",
       {"/home/u", "", "", "/home/u/音乐/"},
       "/home/u/.config/zarvex/musicsetting.ini",
       "/home/u/.local/share/zarvex",
       "/home/u/音乐/Zarvex"},
  };
  for (const Case& c : cases) {
    const Places places = installed_places(c.environment);
    EXPECT_FALSE(places.portable) << c.name;
    EXPECT_EQ(places.settings_file, c.settings_file) << c.name;
    EXPECT_EQ(places.login_folder, c.login_folder) << c.name;
    EXPECT_EQ(places.download_folder, c.download_folder) << c.name;
  }
}

// The music folder is what xdg-user-dir (the first on the PATH) answers, when it ends well. One
// that fails, or answers and then never ends, leaves the default folder; start-up goes on.
TEST(Places, MusicFolderIsWhatXdgUserDirAnswersWhenItEnds) {
  // A throwaway folder serves as HOME, and its bin holds the fake tool, so the default expected is
  // user.file("Music/Zarvex").
  test::ScratchFolder user;
  struct Case {
    const char* name;
    const char* script;  // after "#!/bin/sh"
    std::string download_folder;
  };
  const std::vector<Case> cases = {
      {"answers", "echo /srv/Musik\n", "/srv/Musik/Zarvex"},
      {"fails", "echo /srv/Musik\nexit 1\n", user.file("Music/Zarvex")},
      // Waited for instead of killed, the tool ends after its sleep and its answer counts.
      {"answers and hangs", "echo /srv/Musik\nexec sleep 120\n", user.file("Music/Zarvex")},
  };
  // PATH is read before it is replaced, so the script's own commands such as sleep stay findable;
  // /usr/bin stands in when PATH was unset.
  const char* path = std::getenv("PATH");
  test::ScopedVariable home("HOME", user.path());
  // The scratch bin comes first, so its xdg-user-dir shadows any installed one.
  test::ScopedVariable search_path("PATH", user.file("bin") + ":" + (path ? path : "/usr/bin"));
  for (const Case& c : cases) {
    // Each case rewrites the same script file, so the tool run next is always that case's own.
    const std::string tool =
        user.put_text("bin/xdg-user-dir", std::string("#!/bin/sh\n") + c.script);
    // Without the execute bits the tool could not run, and every case would fall back to the
    // default.
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    // The environment is gathered afresh in each pass, so it sees the scoped HOME and PATH and the
    // script written just above.
    const Places places = installed_places(current_place_environment());
    EXPECT_EQ(places.download_folder, c.download_folder) << c.name;
  }
}

TEST(Places, PortableKeepEverythingInTheProgramFolder) {
  for (const std::string& option : {std::string("/opt/z"), std::string("/opt/z//")}) {
    const Places places = find_places(option);
    EXPECT_TRUE(places.portable) << option;
    EXPECT_EQ(places.settings_file, "/opt/z/data/musicsetting.ini") << option;
    EXPECT_EQ(places.download_folder, "/opt/z/downsong") << option;
    EXPECT_EQ(places.base_folder, "/opt/z") << option;
    // Only the prefix is fixed: rfind from position 0 returns 0 exactly when login_folder starts
    // with "/opt/z/data/".
    EXPECT_EQ(places.login_folder.rfind("/opt/z/data/", 0), 0u) << option;
  }
}

TEST(Places, PrivateFolderIsTheOwnersAlone) {
  test::ScratchFolder dir;
  // One folder lacks its parents, so "a" and "b" must be made too; the other already exists with
  // mode 0755 and must be narrowed.
  for (const std::string& folder : {dir.file("a/b/login"), dir.file("open")}) {
    if (folder.ends_with("open")) {
      ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    }
    ASSERT_TRUE(create_private_folder(folder)) << folder;
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << folder;
    // Masking with 0777 drops the file-type bits, leaving the permission bits, which must be
    // owner-only 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

}  // namespace
}  // namespace zarvex
