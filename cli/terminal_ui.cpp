/*
 * Implements the Ui port on a terminal. Every output line goes through print_line, which writes to
 * stderr under mutex_ so lines from several threads do not interleave. Texts arrive in GBK and
 * pass through terminal_text first. ask_yes_no reads stdin only when it is a terminal, open_url
 * spawns xdg-open and waits for it, and the clipboard is a string under the same mutex.
 */
#include "terminal_ui.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#include "platform/codepage.h"
#include "terminal_text.h"

extern char** environ;

namespace zarvex::cli {
namespace {

// The caption a box shows when it has none of its own.
const std::string& default_caption() {
  static const std::string caption = "信息：";
  return caption;
}

}  // namespace

void TerminalUi::print_line(const std::string& utf8) {
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s\n", utf8.c_str());
  std::fflush(stderr);
}

void TerminalUi::set_status_text(int, std::string_view text) {
  // The status part index is ignored, and empty texts print nothing.
  if (quiet_ || text.empty()) return;
  print_line(terminal_text(text));
}

void TerminalUi::message(std::string_view text, std::string_view caption, MessageIcon) {
  std::string head = caption.empty() ? default_caption() : terminal_text(caption) + ": ";
  print_line(head + terminal_text(text));
}

bool TerminalUi::ask_yes_no(std::string_view text, std::string_view caption, MessageIcon) {
  std::string head = caption.empty() ? default_caption() : terminal_text(caption) + ": ";
  std::string question = head + terminal_text(text);
  // Without a terminal on stdin, the question is printed with its assumed answer "n" and nothing
  // is read, so a script never blocks here.
  if (!::isatty(STDIN_FILENO)) {
    print_line(question + " [y/N] n");
    return false;
  }
  // The lock is held through the prompt and the read, so no other line lands inside the question.
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s [y/N] ", question.c_str());
  std::fflush(stderr);
  std::string answer;
  // End of input counts as no. Only an answer beginning with y or Y is yes.
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void TerminalUi::set_clipboard(std::string_view text) {
  std::lock_guard lock(mutex_);
  clipboard_ = std::string(text);
}

std::string TerminalUi::clipboard() const {
  std::lock_guard lock(mutex_);
  return clipboard_;
}

void TerminalUi::open_url(std::string_view address) {
  std::string target = utf8_from_gbk(address);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), target.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // If the spawn fails or xdg-open exits non-zero, the address is printed so it can be opened by
    // hand.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return;
  }
  print_line("open: " + target);
}

}  // namespace zarvex::cli
