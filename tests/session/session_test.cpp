/*
 * Checks that Session keeps uin, cookie text, g_tk and the site key as one record read through
 * snapshot(), with the logged-in flag set on its own. It also checks that the site key is worked
 * out again from the cookie on each store, set_cookie or update_cookie, and that concurrent
 * update_cookie calls lose no merge.
 */
#include "session/session.h"

#include <gtest/gtest.h>

#include <thread>

namespace zarvex {
namespace {

TEST(Session, StoresTheLoginResultTogetherAndKeepsTheFlagApart) {
  Session session;
  EXPECT_EQ(session.snapshot().uin, "");
  EXPECT_FALSE(session.logged_in());

  session.set_logged_in(true);
  session.store("123", "uin=o123; skey=@abc", "456");
  const SessionRecord record = session.snapshot();
  EXPECT_EQ(record.uin, "123");
  EXPECT_EQ(record.cookie, "uin=o123; skey=@abc");
  EXPECT_EQ(record.g_tk, "456");
  EXPECT_TRUE(record.logged_in);

  // store() with a cookie that holds neither qqmusic_key nor qm_keyst leaves the site key empty.
  EXPECT_EQ(record.site_key, "");

  session.set_cookie("a=1");
  EXPECT_EQ(session.cookie(), "a=1");
  EXPECT_EQ(session.snapshot().uin, "123");

  // The site's key follows the cookie text through every change of it.
  session.update_cookie([](const std::string& old) { return old + "; qqmusic_key=Q_H_L_k"; });
  EXPECT_EQ(session.snapshot().site_key, "Q_H_L_k");
  session.store("123", "uin=o123; qm_keyst=Q_H_L_m", "456");
  EXPECT_EQ(session.snapshot().site_key, "Q_H_L_m");
}

TEST(Session, ConcurrentCookieMergesLoseNothing) {
  Session session;
  constexpr int kRounds = 2000;
  auto merge_many = [&] {
    for (int i = 0; i < kRounds; ++i) {
      session.update_cookie([](const std::string& old) { return old + "x"; });
      (void)session.snapshot();
    }
  };
  std::thread a(merge_many), b(merge_many);
  a.join();
  b.join();
  // Each of the 2 × 2000 merges appends one byte, so a lost read-modify-write would leave the text
  // shorter than 4000.
  EXPECT_EQ(session.cookie().size(), 2u * kRounds);
}

}  // namespace
}  // namespace zarvex
