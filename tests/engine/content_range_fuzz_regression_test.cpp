// A "-0" was read as the position 0 (seen while writing the Content-Range fuzzer's plain
// reading; the size-answer fuzzer found the same in a Content-Length).

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/content_range.h"

namespace zarvex {
namespace {

TEST(ContentRangeFuzzRegressionTest, ASignedNumberIsNoPosition) {
  std::int64_t first = 0, last = 0, length = 0;
  EXPECT_FALSE(parse_content_range("bytes 0--0/5", first, last, length));
  EXPECT_FALSE(parse_content_range("bytes 0-4/-0", first, last, length));
  EXPECT_FALSE(parse_content_range("bytes -0-4/5", first, last, length));
}

TEST(ContentRangeFuzzRegressionTest, RangesAreStillRead) {
  std::int64_t first = 0, last = 0, length = 0;
  ASSERT_TRUE(parse_content_range("bytes 0-1048575/4096000", first, last, length));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1048575);
  EXPECT_EQ(length, 4096000);
  ASSERT_TRUE(parse_content_range("Bytes\t100 - 199 / * \r\n", first, last, length));
  EXPECT_EQ(first, 100);
  EXPECT_EQ(last, 199);
  EXPECT_EQ(length, -1);
}

}  // namespace
}  // namespace zarvex
