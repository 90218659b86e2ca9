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
                            std::string("\x89PNG\r\n\x1a\n\0bytes", 13), KeyAge{1738116127, 72000}};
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
  EXPECT_EQ(loaded->key, saved.key);

  // A later login without a picture leaves none of the earlier one's.
  ASSERT_TRUE(save_session(folder_, {"20002", "uin=o20002", "5381", "", {}}));
  EXPECT_EQ(load_session(folder_)->uin, "20002");
  EXPECT_EQ(load_session(folder_)->avatar_png, "");

  EXPECT_TRUE(forget_session(folder_));
  EXPECT_FALSE(load_session(folder_).has_value());
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/session"));
}

TEST_F(SessionFileTest, TextsWithALineBreakAreNotSaved) {
  for (const StoredSession& bad :
       {StoredSession{"1\n", "c", "g", "", {}}, StoredSession{"1", "a=b\r\nuin=2", "g", "", {}},
        StoredSession{"1", "c", "g\n", "", {}}}) {
    EXPECT_FALSE(save_session(folder_, bad));
    EXPECT_FALSE(load_session(folder_).has_value());
  }
}

// A login whose cookie text gave no account number still counts, as the window counts it.
TEST_F(SessionFileTest, AnEmptyAccountIsStillASession) {
  ASSERT_TRUE(save_session(folder_, {"", "", "5381", "", {}}));
  const auto loaded = load_session(folder_);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->g_tk, "5381");
}

// A session file written before the key's age was kept reads it from the cookie text, else
// as unknown; a renewal's save keeps the picture; a picture fetched later is kept only for the
// login it belongs to.
TEST_F(SessionFileTest, KeyAgeOfOldFilesRenewedSavesAndLatePictures) {
  dir_.put_text("share/zarvex/session",
                "uin=10001\ncookie=uin=o10001; psrf_musickey_createtime=1700000000; "
                "qqmusic_key=Q_H_L_1\ng_tk=5381\n");
  EXPECT_EQ(load_session(folder_)->key, (KeyAge{1700000000, default_key_lifetime}));
  dir_.put_text("share/zarvex/session", "uin=10001\ncookie=uin=o10001\ng_tk=5381\n");
  EXPECT_EQ(load_session(folder_)->key, (KeyAge{0, default_key_lifetime}));
  // Fields that are no number fall back as well.
  dir_.put_text("share/zarvex/session",
                "uin=10001\ncookie=c\ng_tk=5381\nkey_created=soon\nkey_lifetime=-5\n");
  EXPECT_EQ(load_session(folder_)->key, (KeyAge{0, default_key_lifetime}));

  const std::string picture("\x89PNG round", 10);
  ASSERT_TRUE(save_session(folder_, {"10001", "uin=o10001; qqmusic_key=A", "1", picture, {5, 9}}));
  ASSERT_TRUE(save_session_keeping_picture(
      folder_, {"10001", "uin=o10001; qqmusic_key=B", "1", "", {7, 9}}));
  auto loaded = load_session(folder_);
  EXPECT_EQ(loaded->cookie, "uin=o10001; qqmusic_key=B");
  EXPECT_EQ(loaded->key, (KeyAge{7, 9}));
  EXPECT_EQ(loaded->avatar_png, picture);
  EXPECT_EQ(mode_of(folder_ + "/session"), 0600u);

  const std::string later("\x89PNG later", 10);
  EXPECT_FALSE(remember_avatar(folder_, "20002", later));
  EXPECT_EQ(load_session(folder_)->avatar_png, picture);
  EXPECT_TRUE(remember_avatar(folder_, "10001", later));
  EXPECT_EQ(load_session(folder_)->avatar_png, later);
  EXPECT_EQ(mode_of(folder_ + "/avatar.png"), 0600u);
}

}  // namespace
}  // namespace zarvex
