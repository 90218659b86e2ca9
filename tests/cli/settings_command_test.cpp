// zarvex-cli settings KEY VALUE refuses the counts the settings window refuses.

#include <gtest/gtest.h>

#include <string>

#include "settings/ini_file.h"
#include "settings/settings.h"
#include "support/cli_runner.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

using test::CliRun;

// Each test gets a fresh home folder, and every command runs with --home set to it.
class SettingsCommand : public ::testing::Test {
 protected:
  CliRun settings(const std::string& key, const std::string& value) {
    return test::run_cli({"--home", home_.path(), "settings", key, value});
  }
  std::string stored(const char* key) {
    // "<missing>" is returned when the key was never written, which tells an absent key apart from
    // an empty value.
    return read_ini_value(settings_file_path(home_.path()), "musicset", key, "<missing>");
  }
  test::ScratchFolder home_;
};

// After a good value of 8, each bad value must exit 1 with its allowed range in stderr, and 8x is
// refused rather than read as 8. At the end, downth is still 8 and downnum was never written.
TEST_F(SettingsCommand, RefusesCountsThatWouldBreakDownloads) {
  ASSERT_EQ(settings("downth", "8").exit_code, 0);
  const struct {
    const char* key;
    const char* value;
    const char* message;
  } cases[] = {
      {"downth", "0", "1到32"},    {"downth", "33", "1到32"},  {"downth", "8x", "1到32"},
      {"downnum", "0", "1到20"},   {"downnum", "21", "1到20"}, {"downnum", "-1", "1到20"},
      {"downnum", "abc", "1到20"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const CliRun run = settings(c.key, c.value);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(stored("downth"), "8");
  EXPECT_EQ(stored("downnum"), "<missing>");
}

}  // namespace
}  // namespace zarvex
