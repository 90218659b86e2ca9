// Inputs the INI fuzzer found: values and names that were written but did not read back.

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "settings/ini_file.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

class IniFileFuzzRegressionTest : public ::testing::Test {
 protected:
  std::string contents() const { return read_file(path_).value_or(""); }

  test::ScratchFolder dir_;
  // path_ is set after dir_ because members are built in declaration order; the first test writes
  // without planting the file first.
  const std::string path_ = dir_.file("data/test.ini");
};

TEST_F(IniFileFuzzRegressionTest, ValuesWithEdgeBlanksOrQuotesReadBack) {
  // Reads trim blanks and drop quotes, so each of these values (edge blanks, a quote pair, a stray
  // quote) must be written in a form that survives that.
  for (const std::string value : {" quoted 'v' ", "'v'", "\"v\"", "\t", "a ", "\"", "'a\""}) {
    ASSERT_TRUE(write_ini_value(path_, "setting", "key", value)) << value;
    EXPECT_EQ(read_ini_value(path_, "setting", "key"), value) << value;
  }
  // Every other value is written as it stands.
  ASSERT_TRUE(write_ini_value(path_, "setting", "key", "a b"));
  EXPECT_EQ(contents(), "[setting]\r\nkey=a b\r\n");
}

TEST_F(IniFileFuzzRegressionTest, NamesWithEdgeBlanksReadBack) {
  // Section and key names are trimmed before writing, so the padded name and the bare name reach
  // the same entry.
  ASSERT_TRUE(write_ini_value(path_, " newkey ", " quoted 'v' ", "1"));
  EXPECT_EQ(contents(), "[newkey]\r\nquoted 'v'=1\r\n");
  EXPECT_EQ(read_ini_value(path_, " newkey ", " quoted 'v' "), "1");
  EXPECT_EQ(read_ini_value(path_, "newkey", "quoted 'v'"), "1");
  EXPECT_EQ(read_ini_section(path_, "\tnewkey").size(), 1u);
}

TEST_F(IniFileFuzzRegressionTest, AWriteKeepsTheByteOrderMark) {
  dir_.put_text("data/test.ini", "\xEF\xBB\xBF\xEF\xBB\xBF[s]\nA=1\n");
  ASSERT_TRUE(write_ini_value(path_, "s", "a", "2"));
  // The write appends a second [s] instead of updating A=1. With the byte-order mark doubled, only
  // the first mark is skipped, so the first line is not read as a header.
  EXPECT_EQ(contents(), "\xEF\xBB\xBF\xEF\xBB\xBF[s]\nA=1\n[s]\na=2\n");
  EXPECT_EQ(read_ini_value(path_, "s", "a"), "2");
}

TEST_F(IniFileFuzzRegressionTest, ALastLineEndingInCrKeepsItsValue) {
  dir_.put_text("data/test.ini", "[tt\nk=\r");
  // A lone CR at the end of the file is not a line end, so it is the value. The header [tt lacks
  // its ] yet still names section tt.
  ASSERT_EQ(read_ini_value(path_, "tt", "k"), "\r");
  ASSERT_TRUE(write_ini_value(path_, "TT", "5", ""));
  EXPECT_EQ(read_ini_value(path_, "tt", "k"), "\r");
  EXPECT_EQ(read_ini_value(path_, "tt", "5", "none"), "");
}

}  // namespace
}  // namespace zarvex
