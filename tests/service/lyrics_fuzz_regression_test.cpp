// Inputs the lyrics fuzzer found: removing a reference joined its neighbours into another
// reference, which a second replacement then decoded.

#include <gtest/gtest.h>

#include <string>

#include "service/lyrics.h"

namespace zarvex {
namespace {

TEST(LyricsFuzzRegressionTest, ADecodedReferenceMakesNoNewOne) {
  EXPECT_EQ(decode_lyric_references("&#&#13;38;"), "&#38;");
  EXPECT_EQ(decode_lyric_references("&#4&#13;0;"), "&#40;");
  EXPECT_EQ(decode_lyric_references("&#38;#58;"), "&#58;");
  EXPECT_EQ(decode_lyric_references("[00&#58;01&#46;50]a&#13;&#10;b"), "[00:01.50]a\r\nb");
}

}  // namespace
}  // namespace zarvex
