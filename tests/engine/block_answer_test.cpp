// The judgement of a block answer: which answers are taken, fetched whole, asked again or
// refused, and that a server's text in a refusal cannot steer a terminal.

#include <gtest/gtest.h>

#include <string>

#include "engine/block_answer.h"

namespace zarvex {
namespace {

// Each raw line, CRLF included, is fed to keep_answer_header as a transfer would feed it, so the
// cases test its parsing of names, case and tabs too.
AnswerHeaders headers_of(std::initializer_list<const char*> lines) {
  AnswerHeaders headers;
  for (const char* line : lines)
    keep_answer_header(line, headers);
  return headers;
}

TEST(BlockAnswerTest, VerdictsForEachKindOfAnswer) {
  // Bytes 100..199 of a 1000-byte file; the block ends at 200.
  const BlockAsk block{100, 199, 200, 1000, true};
  // A block that covers the whole file, so a 200 answer with the full 1000 bytes is just what it
  // asked for.
  const BlockAsk first_block_whole_file{0, 999, 1000, 1000, true};
  // stop_at is -1 where no position applies. A shorter 206 is taken when it starts at the block's
  // start: 100-149 gives stop_at 150, with an unknown "*" total. A Content-Encoding before a
  // redirect's second status line does not count against the final answer.
  struct Case {
    const char* what;
    BlockAsk ask;
    long status;
    std::int64_t length;
    AnswerHeaders headers;
    AnswerVerdict verdict;
    std::int64_t stop_at;
  } cases[] = {
      {"the range asked for", block, 206, 100,
       headers_of({"Content-Range: bytes 100-199/1000\r\n"}), AnswerVerdict::ok, 200},
      {"a shorter range from its start", block, 206, 50,
       headers_of({"content-range:\tbytes 100-149/*\r\n"}), AnswerVerdict::ok, 150},
      {"a range from elsewhere", block, 206, 100,
       headers_of({"Content-Range: bytes 101-199/1000\r\n"}), AnswerVerdict::bad_answer, -1},
      {"a range past the block", block, 206, 101,
       headers_of({"Content-Range: bytes 100-200/1000\r\n"}), AnswerVerdict::bad_answer, -1},
      {"a range of another file", block, 206, 100,
       headers_of({"Content-Range: bytes 100-199/999\r\n"}), AnswerVerdict::bad_answer, -1},
      {"the whole file for a block", block, 200, 1000, {}, AnswerVerdict::whole_file, -1},
      {"the whole file for a block that is the file",
       first_block_whole_file,
       200,
       1000,
       {},
       AnswerVerdict::ok,
       -1},
      {"a whole file of another size",
       first_block_whole_file,
       200,
       999,
       {},
       AnswerVerdict::bad_answer,
       -1},
      {"an encoded answer", block, 206, 100,
       headers_of({"Content-Range: bytes 100-199/1000\r\n", "Content-Encoding: gzip\r\n"}),
       AnswerVerdict::bad_answer, -1},
      {"an encoding of a redirect's answer only", block, 206, 100,
       headers_of({"HTTP/1.1 302 Found\r\n", "Content-Encoding: gzip\r\n", "HTTP/1.1 206 P\r\n",
                   "Content-Range: bytes 100-199/1000\r\n"}),
       AnswerVerdict::ok, 200},
      {"a busy server", block, 503, -1, {}, AnswerVerdict::transient, -1},
      {"too many requests", block, 429, -1, {}, AnswerVerdict::transient, -1},
      {"a missing file", block, 404, -1, {}, AnswerVerdict::bad_answer, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const AnswerJudgement j = judge_block_answer(c.ask, c.status, c.length, c.headers);
    EXPECT_EQ(j.verdict, c.verdict);
    EXPECT_EQ(j.stop_at, c.stop_at);
    // A reason is given exactly for bad answers; ok, whole_file and transient carry none.
    EXPECT_EQ(j.why.empty(), c.verdict != AnswerVerdict::bad_answer);
  }
}

TEST(BlockAnswerTest, ARefusalCarriesNoControlByteOfTheServer) {
  const BlockAsk block{100, 199, 200, 1000, true};
  const AnswerJudgement range = judge_block_answer(
      block, 206, 100, headers_of({"Content-Range: bytes \x1b[2J9-\x07/1000\r\n"}));
  const AnswerJudgement encoding =
      judge_block_answer(block, 206, 100, headers_of({"Content-Encoding: x\x1b]0;t\x07y\r\n"}));
  for (const std::string& why : {range.why, encoding.why}) {
    SCOPED_TRACE(why);
    ASSERT_FALSE(why.empty());
    for (char c : why)
      EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 || c == 0x7F);
  }
  // The control bytes became '?', and the printable bytes between them were kept.
  EXPECT_NE(range.why.find("?[2J9-?"), std::string::npos);
}

}  // namespace
}  // namespace zarvex
