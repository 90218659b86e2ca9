#pragma once
// Ctrl-C (SIGINT) and SIGTERM for the commands that download: the signal is only noted; the
// command then stops its tasks itself, keeping their partial files, and exits 128 + the
// signal's number. A file larger than the process may write fails its write, which is
// reported, instead of ending the process (SIGXFSZ is ignored).

namespace zarvex::cli {

void catch_stop_signals();

// The stop signal caught so far; 0 while none came.
int caught_stop_signal();

}  // namespace zarvex::cli
