// The site key's age: when it is due for renewal and when it has expired, where its creation
// time comes from, which login made it and whether it can be renewed; the cookie rewrite and
// the session's renewed key.

#include "session/key_age.h"

#include <gtest/gtest.h>

#include <string>

#include "session/cookie_values.h"
#include "session/session.h"
#include "session/session_keys.h"

namespace zarvex {
namespace {

constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kMade = 1738116127;

TEST(KeyAgeTest, DueAtTwelveHoursOrHalfItsLifetimeExpiredAtItsEnd) {
  struct Case {
    const char* what;
    KeyAge key;
    std::int64_t now;
    bool due;
    bool expired;
  };
  const Case cases[] = {
      {"fresh", {kMade, default_key_lifetime}, kMade + 60, false, false},
      {"just under 12 h", {kMade, default_key_lifetime}, kMade + 12 * kHour - 1, false, false},
      {"12 h", {kMade, default_key_lifetime}, kMade + 12 * kHour, true, false},
      {"half of a 20 h lifetime first", {kMade, 20 * kHour}, kMade + 10 * kHour, true, false},
      {"under half of 20 h", {kMade, 20 * kHour}, kMade + 10 * kHour - 1, false, false},
      {"at its lifetime", {kMade, default_key_lifetime}, kMade + default_key_lifetime, true, true},
      {"clock set back", {kMade, default_key_lifetime}, kMade - 5 * kHour, false, false},
      {"unknown age: due, never expired", {0, default_key_lifetime}, kMade, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(renewal_due(c.key, c.now), c.due);
    EXPECT_EQ(key_expired(c.key, c.now), c.expired);
  }
  EXPECT_EQ(key_expires_at({kMade, 100}), kMade + 100);
  EXPECT_EQ(key_expires_at({0, 100}), 0);
  EXPECT_EQ(key_age_seconds({kMade, 100}, kMade + 42), 42);
}

TEST(KeyAgeTest, CreationTimeFromTheCookieElseTheLogin) {
  EXPECT_EQ(key_age_of("uin=1; psrf_musickey_createtime=1738116127; qqmusic_key=Q", 99).created,
            kMade);
  EXPECT_EQ(key_age_of("uin=1; qqmusic_key=Q", 99).created, 99);
  EXPECT_EQ(key_age_of("psrf_musickey_createtime=yesterday", 99).created, 99);
  EXPECT_EQ(key_age_of("psrf_musickey_createtime=-5", 0).created, 0);
  EXPECT_EQ(key_age_of("", 0).lifetime, default_key_lifetime);
}

TEST(KeyAgeTest, LoginKindAndRenewalTokens) {
  struct Case {
    const char* cookie;
    LoginKind kind;
    bool renewable;
  };
  const Case cases[] = {
      {"uin=o1; qqmusic_key=Q_H_L_1; psrf_qqopenid=O; psrf_qqaccess_token=A; "
       "psrf_qqrefresh_token=R",
       LoginKind::qq, true},
      {"uin=o1; qqmusic_key=Q_H_L_1; psrf_qqopenid=O; psrf_qqrefresh_token=R", LoginKind::qq,
       false},
      {"uin=o1; psrf_qqopenid=O; psrf_qqaccess_token=; psrf_qqrefresh_token=R", LoginKind::qq,
       false},
      {"wxuin=9; qqmusic_key=W_X_1; wxopenid=O; wxrefresh_token=R; psrf_qqopenid=; "
       "psrf_qqaccess_token=; psrf_qqrefresh_token=",
       LoginKind::wechat, true},
      {"tmeLoginType=1; qqmusic_key=W_X_1; wxrefresh_token=R", LoginKind::wechat, false},
      {"uin=o1; skey=@abc", LoginKind::qq, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cookie);
    EXPECT_EQ(login_kind_of(c.cookie), c.kind);
    EXPECT_EQ(has_renewal_tokens(c.cookie), c.renewable);
  }
}

TEST(KeyAgeTest, ACookieIsRewrittenWhereItStands) {
  struct Case {
    const char* cookie;
    const char* name;
    const char* value;
    const char* expected;
  };
  const Case cases[] = {
      {"uin=o1; qqmusic_key=OLD; skey=@s", "qqmusic_key", "NEW",
       "uin=o1; qqmusic_key=NEW; skey=@s"},
      {"uin=o1;qqmusic_key=OLD;skey=@s", "qqmusic_key", "NEW", "uin=o1;qqmusic_key=NEW;skey=@s"},
      {"uin=o1; skey=@s", "euin", "E", "uin=o1; skey=@s; euin=E"},
      {"", "euin", "E", "euin=E"},
      // A second item of the name would be sent too: only the new value stays.
      {"a=1; k=OLD; b=2; k=OLDER", "k", "NEW", "a=1; k=NEW; b=2"},
      // Look-alike names are other cookies.
      {"p_skey=P; skey=@s", "skey", "@t", "p_skey=P; skey=@t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cookie);
    EXPECT_EQ(with_cookie_value(c.cookie, c.name, c.value), c.expected);
  }
}

// The QR login's hash: the values the account service's own pages compute.
TEST(KeyAgeTest, Hash33CheckValues) {
  EXPECT_EQ(hash33("abc", 5381), 193485963u);
  EXPECT_EQ(hash33("abc", 0), 108966u);
  EXPECT_EQ(hash33("", 5381), 5381u);
  EXPECT_EQ(std::to_string(hash33("Q_H_L_5aa0fcbd1e3b0f2", 5381)),
            gtk_hash("Q_H_L_5aa0fcbd1e3b0f2"));
}

// A renewal's key is taken only while the session still has the key it renewed; it then holds
// the rewritten cookie text, the new site key and age, and is no longer marked expired.
TEST(KeyAgeTest, TheSessionTakesARenewedKeyOnlyForTheKeyItRenewed) {
  Session session;
  session.store("1", "uin=o1; qqmusic_key=OLD; psrf_x=1", "5381", {kMade, 100});
  session.set_logged_in(true);
  session.mark_expired();
  const auto rewrite = [](const std::string& cookie) {
    return with_cookie_value(cookie, "qqmusic_key", "NEW");
  };
  EXPECT_FALSE(session.take_renewed_key("OTHER", rewrite, {kMade + 5, 200}));
  EXPECT_EQ(session.snapshot().site_key, "OLD");
  EXPECT_TRUE(session.snapshot().expired);

  ASSERT_TRUE(session.take_renewed_key("OLD", rewrite, {kMade + 5, 200}));
  const SessionRecord renewed = session.snapshot();
  EXPECT_EQ(renewed.cookie, "uin=o1; qqmusic_key=NEW; psrf_x=1");
  EXPECT_EQ(renewed.site_key, "NEW");
  EXPECT_EQ(renewed.key, (KeyAge{kMade + 5, 200}));
  EXPECT_FALSE(renewed.expired);
  EXPECT_TRUE(renewed.logged_in);

  // A new login is not known to be expired either.
  session.mark_expired();
  session.store("2", "uin=o2", "1");
  EXPECT_FALSE(session.snapshot().expired);
}

}  // namespace
}  // namespace zarvex
