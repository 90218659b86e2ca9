#include "session/session_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/scratch_folder.h"

namespace zarvex {
namespace {

unsigned mode_of(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

class SessionFileTest : public ::testing::Test {
 protected:
  test::ScratchFolder dir_;
  const std::string folder_ = dir_.file("share/zarvex");
};

TEST_F(SessionFileTest, ASavedSessionComesBackReadableByItsOwnerAlone) {
  EXPECT_FALSE(load_session(folder_).has_value());
  const StoredSession saved{"10001", "uin=o10001; skey=@Zx9aQ; qqmusic_key=Q_H_L_5x", "1829304",
                            std::string("\x89PNG\r\n\x1a\n\0bytes", 13)};
  ASSERT_TRUE(save_session(folder_, saved));
  EXPECT_EQ(mode_of(folder_), 0700u);
  EXPECT_EQ(mode_of(folder_ + "/session"), 0600u);
  EXPECT_EQ(mode_of(folder_ + "/avatar.png"), 0600u);

  const auto loaded = load_session(folder_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->uin, saved.uin);
  EXPECT_EQ(loaded->cookie, saved.cookie);
  EXPECT_EQ(loaded->g_tk, saved.g_tk);
  EXPECT_EQ(loaded->avatar_png, saved.avatar_png);

  // A later login without a picture leaves none of the earlier one's.
  ASSERT_TRUE(save_session(folder_, {"20002", "uin=o20002", "5381", ""}));
  EXPECT_EQ(load_session(folder_)->uin, "20002");
  EXPECT_EQ(load_session(folder_)->avatar_png, "");

  EXPECT_TRUE(forget_session(folder_));
  EXPECT_FALSE(load_session(folder_).has_value());
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/session"));
}

TEST_F(SessionFileTest, TextsWithALineBreakAreNotSaved) {
  for (const StoredSession& bad :
       {StoredSession{"1\n", "c", "g", ""}, StoredSession{"1", "a=b\r\nuin=2", "g", ""},
        StoredSession{"1", "c", "g\n", ""}}) {
    EXPECT_FALSE(save_session(folder_, bad));
    EXPECT_FALSE(load_session(folder_).has_value());
  }
}

// A login whose cookie text gave no account number still counts, as the window counts it.
TEST_F(SessionFileTest, AnEmptyAccountIsStillASession) {
  ASSERT_TRUE(save_session(folder_, {"", "", "5381", ""}));
  const auto loaded = load_session(folder_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->g_tk, "5381");
}

}  // namespace
}  // namespace zarvex
