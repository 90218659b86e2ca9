/*
 * Tests reading, writing and section listing of INI files in a scratch folder. Reads follow
 * profile-file rules. A write changes only its target line and keeps the file's line endings.
 * Unsafe names or values are refused and the file is left untouched. Writers in two threads or two
 * processes lose no key. The utf8 form reads a non-UTF-8 file as GBK and rewrites it whole as
 * UTF-8.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }
  void put(const std::string& contents) { dir_.put_text("data/test.ini", contents); }
  std::string contents() const { return read_file(path_).value_or(""); }

  test::ScratchFolder dir_;
  const std::string path_ = dir_.file("data/test.ini");
};

TEST_F(IniFileTest, ReadsValuesAsAProfileFileDoes) {
  struct Case {
    const char* name;
    std::string file;
    std::string section, key;
    std::string expected;
  };
  // Each case rewrites the same file. <default> marks a lookup that found no entry, which differs
  // from an empty value.
  const std::vector<Case> cases = {
      {"crlf", "[musicset]\r\nsetdir=D:\\music\r\n", "musicset", "setdir", "D:\\music"},
      {"lf and blanks around =", "[musicset]\n  downnum =  5 \n", "musicset", "downnum", "5"},
      {"names ignore ascii case", "[MusicSet]\r\nDownTh=7\r\n", "musicset", "downth", "7"},
      {"blank and comment lines", "\r\n; downth=9\r\n[musicset]\r\n\r\ndownth=4\r\n", "musicset",
       "downth", "4"},
      {"quotes dropped", "[s]\nk=\"  a b \"\n", "s", "k", "  a b "},
      {"value with =", "[s]\nk=a=b\n", "s", "k", "a=b"},
      {"empty value is not missing", "[s]\nk=\n", "s", "k", ""},
      {"first key wins", "[s]\nk=1\nk=2\n", "s", "k", "1"},
      {"key of another section", "[a]\nk=1\n[b]\nx=2\n", "b", "k", "<default>"},
      {"missing section", "[a]\nk=1\n", "b", "k", "<default>"},
      {"no line end at the end", "[s]\nk=last", "s", "k", "last"},
      {"gbk value", "[s]\r\nk=\xB8\xE8\xCA\xD6\r\n", "s", "k", "\xB8\xE8\xCA\xD6"},
      // 0x81 0x41 and 0x81 0x61 are two different GBK characters; folding the second byte as
      // a letter would confuse them.
      {"gbk trail byte not folded", "[s]\nk\x81\x61=1\n", "s", "k\x81\x41", "<default>"},
      {"gbk name matches itself", "[s]\nk\x81\x41=1\n", "s", "k\x81\x41", "1"},
      {"byte-order mark skipped", "\xEF\xBB\xBF[s]\nk=v\n", "s", "k", "v"},
  };
  for (const auto& c : cases) {
    put(c.file);
    EXPECT_EQ(read_ini_value(path_, c.section, c.key, "<default>"), c.expected) << c.name;
  }
}

TEST_F(IniFileTest, MissingFileGivesDefault) {
  EXPECT_EQ(read_ini_value(path_, "s", "k", "dflt"), "dflt");
  EXPECT_TRUE(read_ini_section(path_, "s").empty());
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
  struct Case {
    const char* name;
    std::string before;  // "<none>": no file at all
    std::string section, key, value;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"new file and folder", "<none>", "musicset", "setdir", "a", "[musicset]\r\nsetdir=a\r\n"},
      {"replace in place", "; top\r\n[musicset]\r\nsetdir = old\r\ndownth=3\r\n", "musicset",
       "SETDIR", "new", "; top\r\n[musicset]\r\nSETDIR=new\r\ndownth=3\r\n"},
      {"add after the section's last entry", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "A", "z", "3",
       "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
      {"add section at end, lf kept", "[a]\nx=1", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
      {"empty section header", "[a]\n[b]\n", "a", "k", "v", "[a]\nk=v\n[b]\n"},
      {"gbk value", "<none>", "s", "k", "\xB8\xE8\xCA\xD6", "[s]\r\nk=\xB8\xE8\xCA\xD6\r\n"},
      {"replaced last line without end", "[s]\nk=1", "s", "k", "2", "[s]\nk=2\n"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    fs::remove_all(dir_.path() + "/data", ec);
    if (c.before != "<none>") put(c.before);
    ASSERT_TRUE(write_ini_value(path_, c.section, c.key, c.value)) << c.name;
    // Replacing a line keeps its place but takes the caller's key spelling and drops blanks around
    // =. A new key goes after the section's last entry, before blank lines. A new file uses CRLF,
    // while an LF file stays LF.
    EXPECT_EQ(contents(), c.after) << c.name;
    EXPECT_EQ(read_ini_value(path_, c.section, c.key, "<default>"), c.value) << c.name;
  }
}

TEST_F(IniFileTest, RefusesTextsThatWouldBreakTheFile) {
  put("[s]\r\nk=1\r\n");
  struct Case {
    std::string section, key, value;
  };
  // Each case would split a line (CR LF in a value), move the key/value split (= in a key), or
  // make a name look like a header, a closing bracket or a comment. An empty key is also refused.
  const std::vector<Case> cases = {
      {"s", "k", "2\r\nk2=injected"},
      {"s", "k=x", "2"},
      {"s", "", "2"},
      {"s]", "k", "2"},
      {"s\n", "k", "2"},
      {"s", "[k", "2"},
      {"s", ";k", "2"},
  };
  for (const auto& c : cases)
    EXPECT_FALSE(write_ini_value(path_, c.section, c.key, c.value));
  // A refused write leaves the file byte for byte as it was.
  EXPECT_EQ(contents(), "[s]\r\nk=1\r\n");
}

TEST_F(IniFileTest, ReadsAllKeysOfASection) {
  put("[a]\r\nx=1\r\n[musicset]\r\n; note\r\nsetdir = D:\\m "
      "\r\nDownTh=3\r\ndownth=9\r\n[b]\r\ny=2\r\n");
  // Keys come in file order, spelled as stored, with comments skipped. Of downth and DownTh only
  // the first is kept, the same first-key-wins rule that single reads follow.
  IniEntries expected = {{"setdir", "D:\\m"}, {"DownTh", "3"}};
  EXPECT_EQ(read_ini_section(path_, "MUSICSET"), expected);
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoKey) {
  constexpr int kPerThread = 25;
  // Each thread writes 25 distinct keys. A write based on a stale read of the file would drop the
  // other thread's key, and the count would fall below 50.
  auto writer = [this](const std::string& prefix) {
    for (int i = 0; i < kPerThread; ++i)
      write_ini_value(path_, "s", prefix + std::to_string(i), std::to_string(i));
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  EXPECT_EQ(read_ini_section(path_, "s").size(), 2u * kPerThread);
  EXPECT_EQ(read_ini_value(path_, "s", "b24"), "24");
}

TEST_F(IniFileTest, WritersInTwoProcessesLoseNoKey) {
  constexpr int kPerProcess = 40;
  std::vector<pid_t> children;
  for (const char* prefix : {"a", "b"}) {
    // Forked writers share no memory, so this checks that writes are kept apart across processes
    // and not only across threads.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      for (int i = 0; i < kPerProcess; ++i)
        write_ini_value(path_, "s", prefix + std::to_string(i), std::to_string(i));
      ::_exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(read_ini_section(path_, "s").size(), 2u * kPerProcess);
}

TEST_F(IniFileTest, WritesSeveralKeysInOneStep) {
  put("[s]\r\nk=1\r\n");
  EXPECT_TRUE(write_ini_values(path_, "s", {{"k", "2"}, {"n", "3"}}));
  EXPECT_EQ(contents(), "[s]\r\nk=2\r\nn=3\r\n");
  // The batch is checked as a whole: one bad key refuses every entry, so ok=4 is not written
  // either.
  EXPECT_FALSE(write_ini_values(path_, "s", {{"ok", "4"}, {"bad=key", "5"}}));
  EXPECT_EQ(contents(), "[s]\r\nk=2\r\nn=3\r\n") << "a refused key writes nothing";
}

// In the UTF-8 form a file that is not UTF-8 is an older one in GBK: read as GBK, and turned
// into UTF-8 as a whole by a write. A GBK byte that makes no character never takes the line end.
TEST_F(IniFileTest, Utf8FormReadsGbkFilesAndWritesUtf8) {
  struct Case {
    const char* name;
    std::string before;
    std::string key, value;  // written
    std::string read_key, read_value;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"utf-8 stays", "[s]\r\nk=歌手\r\n", "n", "1", "k", "歌手", "[s]\r\nk=歌手\r\nn=1\r\n"},
      {"gbk becomes utf-8", "; \xD6\xD0\r\n[s]\r\nk=\xB8\xE8\xCA\xD6\r\n", "n", "中", "k", "歌手",
       "; 中\r\n[s]\r\nk=歌手\r\nn=中\r\n"},
      {"lone lead byte before a line end", "[s]\nk=a\x81\nm=2\n", "n", "3", "m", "2",
       "[s]\nk=a?\nm=2\nn=3\n"},
  };
  for (const auto& c : cases) {
    put(c.before);
    // Reading before the write checks the file while it is still GBK; the read after the write
    // checks it again once it is UTF-8.
    EXPECT_EQ(read_ini_value(path_, "s", c.read_key, "<default>", IniTextForm::utf8), c.read_value)
        << c.name;
    ASSERT_TRUE(write_ini_value(path_, "s", c.key, c.value, IniTextForm::utf8)) << c.name;
    // In the lone lead byte case, the 0x81 with no trail byte becomes ? and the LF after it still
    // ends the line, so m=2 stays a line of its own.
    EXPECT_EQ(contents(), c.after) << c.name;
    EXPECT_EQ(read_ini_value(path_, "s", c.key, "<default>", IniTextForm::utf8), c.value) << c.name;
  }
}

TEST_F(IniFileTest, Utf8FormRefusesBytesThatAreNotUtf8) {
  put("[s]\r\nk=1\r\n");
  EXPECT_FALSE(write_ini_value(path_, "s", "k", "\xB8\xE8", IniTextForm::utf8));
  // The utf8 form checks keys as well as values.
  EXPECT_FALSE(write_ini_value(path_, "s", "k\xB8\xE8", "1", IniTextForm::utf8));
  EXPECT_EQ(contents(), "[s]\r\nk=1\r\n");
  // The byte form still takes them.
  EXPECT_TRUE(write_ini_value(path_, "s", "k", "\xB8\xE8"));
}

}  // namespace
}  // namespace zarvex
