// Inputs the cookie fuzzer found: header lines joined across a line end, so that a collected
// cookie text held a line break.

#include <gtest/gtest.h>

#include <string>

#include "net/cookies.h"

namespace zarvex {
namespace {

TEST(CookiesFuzzRegressionTest, CollectedCookiesHoldNoLineFeed) {
  EXPECT_EQ(collect_set_cookies("t\n\rset-cookie:\n").find('\n'), std::string::npos);
}

TEST(CookiesFuzzRegressionTest, LinesEndingInLfAloneAreReadOneByOne) {
  EXPECT_EQ(collect_set_cookies("HTTP/1.1 200 OK\nSet-Cookie: a=1; path=/\nSet-Cookie: b=2\n"),
            "a=1; b=2");
}

TEST(CookiesFuzzRegressionTest, AByteOf80HexOrMoreDoesNotJoinTheNextLine) {
  EXPECT_EQ(collect_set_cookies("Set-Cookie: a=\xB0\r\nSet-Cookie: b=2\r\n"), "a=\xB0; b=2");
}

}  // namespace
}  // namespace zarvex
