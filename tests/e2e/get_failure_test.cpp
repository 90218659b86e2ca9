// zarvex-cli get when a song cannot arrive: for each cause the song's line says why, after the
// lead-in the program's texts give, and a song refused before its task was made leaves no file
// at all. The stand-in's fault modes stand for the media host's failures; a small tmpfs for a
// full disk (skipped where it cannot be mounted), a folder under a file for one that cannot be
// written, and a partial file this test holds for one another program writes.

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/partial_file.h"
#include "platform/codepage.h"
#include "support/cli_runner.h"
#include "support/scratch_folder.h"
#include "support/standin_process.h"
#include "support/text_split.h"

namespace zarvex::test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder`, its sub-folders too.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(folder, ec))
    out.push_back(e.path().filename().string());
  return out;
}

struct Case {
  const char* why;
  std::vector<std::string> standin_flags;
  const char* line_says;  // on the song's line of get's output
  bool leaves_nothing;    // no file at all in the download folder
  // Makes the fixture: gets the home, the song's base name and the download folder; false
  // when it cannot (skipped).
  std::function<bool(const std::string& home, const std::string& base, std::string& folder)>
      prepare;
};

class GetFailureTest : public ::testing::Test {
 protected:
  CliRun cli(const std::string& home, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"--home", home, "--cookie", "uin=o0012345; skey=@abcDEF123"};
    words.insert(words.end(), args.begin(), args.end());
    return run_cli(words, 300);
  }
};

TEST_F(GetFailureTest, EachCauseIsToldOnTheSongsLine) {
  const std::string keyword = "\xE7\xBA\xB8\xE9\xA3\x9E\xE6\x9C\xBA";  // 纸飞机
  // Held by "another program" for the busy case: this test.
  std::unique_ptr<PartialFile> held;
  std::string mounted;
  const std::vector<Case> cases = {
      {"the media host refuses the size request",
       {"--probe-403"},
       "哎呀呀，创建下载任务失败了：媒体服务器拒绝了下载（HTTP 403）",
       true,
       nullptr},
      {"the media host refuses the download",
       {"--refuse-get"},
       "下载失败：媒体服务器拒绝了下载（HTTP 403）",
       true,
       nullptr},
      {"the file changed on the server",
       {"--changed-file"},
       "下载失败：服务器上的文件已经变了，请重新下载",
       false,
       nullptr},
      {"the connection fails", {"--cut-answers"}, "下载失败：连接失败：", false, nullptr},
      {"the folder cannot be written",
       {},
       "哎呀呀，创建下载任务失败了：下载目录无法写入",
       true,
       [](const std::string& home, const std::string&, std::string& folder) {
         // A folder under a file: no permission bit keeps root out, this does.
         std::ofstream(home + "/not-a-folder") << "x";
         folder = home + "/not-a-folder/songs";
         return true;
       }},
      {"another program holds the partial file",
       {},
       "哎呀呀，创建下载任务失败了：这首歌的临时文件正被另一个程序使用",
       false,
       [&held](const std::string& home, const std::string& base, std::string& folder) {
         folder = home + "/songs";
         fs::create_directories(folder);
         held = std::make_unique<PartialFile>(take_partial_file(
             gbk_from_utf8(folder + "/" + base + ".mp3"), FileIdentity{100, "", ""}, 1048576));
         return held->error.empty();
       }},
      {"the disk is full",
       {},
       "哎呀呀，创建下载任务失败了：磁盘空间不足，还需 ",
       true,
       [&mounted](const std::string& home, const std::string&, std::string& folder) {
         folder = home + "/small";
         fs::create_directories(folder);
         if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=2m") != 0) return false;
         mounted = folder;
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ScratchFolder scratch;
    const std::string home = scratch.path();
    std::vector<std::string> flags = {"--write-config", home};
    flags.insert(flags.end(), c.standin_flags.begin(), c.standin_flags.end());
    StandinProcess standin(flags, 300);
    ASSERT_TRUE(standin.ok()) << standin.startup_output();
    ASSERT_EQ(cli(home, {"settings", "tags", "0"}).exit_code, 0);
    // The song's name by the default rule: singer-title.
    const CliRun search = cli(home, {"search", keyword});
    ASSERT_EQ(search.exit_code, 0) << search.err;
    const auto cells = split(split(search.out, '\n').at(0), '\t');
    ASSERT_GE(cells.size(), 3u) << search.out;
    const std::string base = cells[2] + "-" + cells[1];
    std::string folder = home + "/downsong";
    if (c.prepare) {
      if (!c.prepare(home, base, folder)) {
        std::printf("skipped: %s (cannot set it up here)\n", c.why);
        continue;
      }
      ASSERT_EQ(cli(home, {"settings", "setdir", folder}).exit_code, 0);
    }
    const CliRun get = cli(home, {"get", "--quality", "128", "--search", keyword, "1"});
    EXPECT_NE(get.exit_code, 0) << get.out << get.err;
    // The song's line: its name, "下载失败" and why.
    bool told = false;
    for (const std::string& line : split(get.out, '\n')) {
      const auto cells = split(line, '\t');
      if (cells.size() >= 6 && cells[2] == "下载失败" && cells[5].rfind(c.line_says, 0) == 0)
        told = true;
    }
    EXPECT_TRUE(told) << get.out << get.err;
    if (c.leaves_nothing) {
      EXPECT_TRUE(files_in(folder).empty()) << "no song, no lyrics, no partial file";
    }
    for (const std::string& name : files_in(folder))
      EXPECT_EQ(name.find(".lrc"), std::string::npos) << "a song that did not arrive: " << name;
    held.reset();
    if (!mounted.empty()) {
      ::umount(mounted.c_str());
      mounted.clear();
    }
  }
}

}  // namespace
}  // namespace zarvex::test
