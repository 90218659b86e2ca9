/*
 * Notes the number of the latest SIGINT or SIGTERM in a sig_atomic_t that the handler only writes,
 * so callers poll caught_stop_signal. SIGXFSZ is ignored.
 */
#include "stop_signals.h"

#include <csignal>

namespace zarvex::cli {
namespace {

volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int number) {
  stop_signal = number;
}

}  // namespace

void catch_stop_signals() {
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int caught_stop_signal() {
  return stop_signal;
}

}  // namespace zarvex::cli
