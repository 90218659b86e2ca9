// Inputs the size-answer fuzzer found: header lines that end in LF alone were read as one
// line, so the size was lost and the Content-Location, which may name the file, held a line
// break; and a Content-Length of "-0" was read as 0.

#include <gtest/gtest.h>

#include "net/size_probe.h"

namespace zarvex {
namespace {

TEST(SizeProbeFuzzRegressionTest, LinesEndingInLfAloneAreReadOneByOne) {
  const SizeProbe probe = read_size_answer(
      true, 200, "Content-Length: 2048000\nContent-Location: /media/M501.mp3 ?m\n");
  EXPECT_EQ(probe.length, 2048000);
  EXPECT_EQ(probe.content_location, "/media/M501.mp3 ?m");
}

TEST(SizeProbeFuzzRegressionTest, ALocationWithAControlCharacterCountsAsNone) {
  EXPECT_EQ(read_size_answer(true, 200, "Content-Location: a\rb.mp3\r\n").content_location, "");
  EXPECT_EQ(read_size_answer(true, 200, "Content-Location: a\x01.mp3\r\n").content_location, "");
  EXPECT_EQ(read_size_answer(true, 200, "Content-Location: /a/b.mp3\r\n").content_location,
            "/a/b.mp3");
}

TEST(SizeProbeFuzzRegressionTest, ASignedContentLengthIsNoSize) {
  EXPECT_EQ(read_size_answer(true, 200, "content-length : -0\n").length, -1);
  EXPECT_EQ(read_size_answer(true, 200, "Content-Length: +5\r\n").length, -1);
  EXPECT_EQ(read_size_answer(true, 200, "Content-Length: 0\r\n").length, 0);
}

}  // namespace
}  // namespace zarvex
