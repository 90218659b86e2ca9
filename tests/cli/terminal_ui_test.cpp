/*
 * Tests the terminal client's output. TerminalUi writes status texts and messages to stderr in
 * UTF-8, converted from GBK, and answers each yes/no question with no when stdin is not a
 * terminal. It can also be made quiet and keeps a clipboard. terminal_text and terminal_field turn
 * GBK names into UTF-8 with controls shown as question marks.
 */
#include "terminal_ui.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "terminal_text.h"

namespace zarvex::cli {
namespace {

// Stdin of this test is /dev/null, never a terminal, whatever started the test.
class TerminalUiTest : public ::testing::Test {
 protected:
  // The real stdin is saved with dup before it is replaced, so TearDown can put it back for later
  // tests.
  void SetUp() override {
    saved_stdin_ = ::dup(STDIN_FILENO);
    int null_fd = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(null_fd, 0);
    ::dup2(null_fd, STDIN_FILENO);
    ::close(null_fd);
  }
  void TearDown() override {
    ::dup2(saved_stdin_, STDIN_FILENO);
    ::close(saved_stdin_);
  }
  int saved_stdin_ = -1;
};

// A status text is printed as is. A message without a title gets the default label and a
// full-width colon, and a titled one gets its title and ": ". The question shows [y/N] followed by
// the n it chose.
TEST_F(TerminalUiTest, TextsGoToStderrInUtf8AndQuestionsAreAnsweredNo) {
  TerminalUi ui;
  ::testing::internal::CaptureStderr();
  ui.set_status_text(status_service, gbk_from_utf8("搜索完毕"));
  ui.message(gbk_from_utf8("请点击头像登录后使用"), {}, MessageIcon::none);
  ui.message(gbk_from_utf8("没有你选择的格式"), gbk_from_utf8("提示"), MessageIcon::information);
  const bool answer = ui.ask_yes_no(gbk_from_utf8("确定退出吗？"), {}, MessageIcon::question);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(answer);
  EXPECT_EQ(err,
            "搜索完毕\n"
            "信息：请点击头像登录后使用\n"
            "提示: 没有你选择的格式\n"
            "信息：确定退出吗？ [y/N] n\n");

  // Built with true, the UI prints no status text.
  TerminalUi quiet(true);
  ::testing::internal::CaptureStderr();
  quiet.set_status_text(status_service, "x");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(TerminalUiTest, KeepsTheClipboard) {
  TerminalUi ui;
  ui.set_clipboard("{\"a\":1}");
  EXPECT_EQ(ui.clipboard(), "{\"a\":1}");
}

// Names reach the terminal with every character; what could steer the terminal does not.
TEST(TerminalText, NamesKeepEveryCharacterAndControlsShowAsQuestionMarks) {
  // ESC, BEL, DEL and the C1 controls U+009B and U+0085 become '?', while U+00A0 and characters
  // such as Hangul and emoji survive the trip through GBK.
  struct Case {
    std::string gbk;
    const char* text;   // terminal_text
    const char* field;  // terminal_field
  } cases[] = {
      {gbk_from_utf8("밤의 夜曲"), "밤의 夜曲", "밤의 夜曲"},
      {gbk_from_utf8("🎵 音乐盒"), "🎵 音乐盒", "🎵 音乐盒"},
      {gbk_from_utf8("𠮷野家 søren"), "𠮷野家 søren", "𠮷野家 søren"},
      {"red\x1b[31m\x07\x7f", "red?[31m??", "red?[31m??"},
      {"a\tb\r\nc", "a\tb\r\nc", "a b  c"},
      {gbk_from_utf8("x\u009B2Jy\u0085z\u00A0"), "x?2Jy?z\u00A0", "x?2Jy?z\u00A0"},
  };
  // Tab, CR and LF pass through terminal_text, but terminal_field turns each into a space, so
  // "a\tb\r\nc" becomes "a b  c".
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_text(c.gbk), c.text) << c.text;
    EXPECT_EQ(terminal_field(c.gbk), c.field) << c.field;
  }
  TerminalUi ui;
  ::testing::internal::CaptureStderr();
  ui.message(gbk_from_utf8("《🎵 \x1b[2J音乐盒》"), {}, MessageIcon::none);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "信息：《🎵 ?[2J音乐盒》\n");
}

}  // namespace
}  // namespace zarvex::cli
