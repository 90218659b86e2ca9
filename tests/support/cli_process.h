#pragma once
// zarvex-cli running beside a test that talks to it while it runs (the QR code login): its
// output is read as it comes, the test waits for a text to appear, and then lets it end or
// stops it. Every wait is bounded; a process still running at the end is killed.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/cli_runner.h"

namespace zarvex::test {

class CliProcess {
 public:
  explicit CliProcess(const std::vector<std::string>& args) {
    const CliCommandLine command(args);
    int out_pipe[2];
    int err_pipe[2];
    if (::pipe(out_pipe) != 0) return;
    if (::pipe(err_pipe) != 0) {
      ::close(out_pipe[0]);
      ::close(out_pipe[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    posix_spawn_file_actions_addclose(&actions, err_pipe[0]);
    const int rc =
        posix_spawn(&pid_, command.program().c_str(), &actions, nullptr, command.argv(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    fds_[0] = out_pipe[0];
    fds_[1] = err_pipe[0];
    if (rc != 0) pid_ = -1;
  }
  ~CliProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& out() const { return run_.out; }
  const std::string& err() const { return run_.err; }

  // Waits until stdout holds `text` `times` times; false when it did not within `seconds` or
  // the process ended first.
  bool wait_for(const std::string& text, int times = 1, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (count(run_.out, text) < times) {
      if (std::chrono::steady_clock::now() > deadline || !read_some(200)) {
        return count(run_.out, text) >= times;
      }
    }
    return true;
  }

  void signal(int number) {
    if (pid_ > 0) ::kill(pid_, number);
  }

  // Reads to the end and waits for the process; killed after `seconds`.
  CliRun finish(int seconds = 60) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool killed = false;
    while (read_some(200)) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        killed = true;
        break;
      }
    }
    int status = 0;
    if (pid_ > 0) ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (!killed && WIFEXITED(status)) run_.exit_code = WEXITSTATUS(status);
    return run_;
  }

 private:
  static int count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
      ++n;
    return n;
  }

  // Reads what is there within `ms`; false once both outputs have ended.
  bool read_some(int ms) {
    pollfd fds[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    if (fds_[0] < 0 && fds_[1] < 0) return false;
    if (::poll(fds, 2, ms) <= 0) return true;
    std::string* sinks[2] = {&run_.out, &run_.err};
    for (int i = 0; i < 2; ++i) {
      if (fds_[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[4096];
      const ssize_t n = ::read(fds_[i], buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds_[i]);
        fds_[i] = -1;
      }
    }
    return fds_[0] >= 0 || fds_[1] >= 0;
  }

  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};
  CliRun run_;
};

}  // namespace zarvex::test
