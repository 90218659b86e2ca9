// Inputs the file-name fuzzer found: service texts with control characters, names that would
// be "." or "..", and bytes that make no GBK character in a long name.

#include <gtest/gtest.h>

#include <string>

#include "download/file_naming.h"
#include "platform/codepage.h"

namespace zarvex {
namespace {

using namespace std::string_literals;

TEST(FileNamingFuzzRegressionTest, ControlCharactersBecomeBlanks) {
  // A NUL would cut the name where the file is opened; a line break would split the terminal's
  // progress line.
  EXPECT_EQ(build_base_name(1, "", "\xD0\x0B", "", ""), "\xD0 ");
  EXPECT_EQ(build_base_name(1, "", "A\0B"s, "", ""), "A B");
  EXPECT_EQ(build_base_name(2, "", "Song\r\nLive", "Sin\x7Fger", ""), "Sin ger-Song  Live");
  EXPECT_EQ(build_base_name(5, "\x1F%x", "", "", ""), " %x");
}

TEST(FileNamingFuzzRegressionTest, NoSlashAfterAGbkLeadByte) {
  // A lead byte before "/" hides the "/" from a character walk; it must still not name a folder.
  EXPECT_EQ(build_base_name(1, "", "\x81/etc", "", ""), "\x81-etc");
}

TEST(FileNamingFuzzRegressionTest, DotNamesNameNoFolder) {
  EXPECT_EQ(build_base_name(1, "", ".", "", ""), "-");
  EXPECT_EQ(build_base_name(1, "", "..", "", ""), "--");
  EXPECT_EQ(build_base_name(5, "..", "", "", ""), "--");
  EXPECT_EQ(build_base_name(1, "", "...", "", ""), "...");
}

TEST(FileNamingFuzzRegressionTest, ACutLeavesNoDotName) {
  const std::string long_extension = "." + std::string(252, 'x');  // room for 2 bytes
  EXPECT_EQ(fit_base_name(".. ", long_extension), "");
  EXPECT_EQ(fit_base_name(".x", "." + std::string(253, 'x')), "");
  EXPECT_EQ(fit_base_name("ab ", long_extension), "ab");
}

TEST(FileNamingFuzzRegressionTest, ACutNameFitsAlsoWithBytesThatMakeNoCharacter) {
  // 80 hex is no GBK lead byte: converted one character at a time the name seemed to fit.
  const std::string song = "\x80\x86\x88" + std::string(82, '\x80');
  const std::string base = build_base_name(2, "", song, "", "");
  const std::string fitted = fit_base_name(base, "");
  EXPECT_LE(utf8_from_gbk(fitted).size() + 4, kMaxFileNameBytes);
  EXPECT_EQ(base.compare(0, fitted.size(), fitted), 0);
  EXPECT_FALSE(fitted.empty());
}

}  // namespace
}  // namespace zarvex
