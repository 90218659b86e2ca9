/*
 * Runs an httplib server on a loopback port on its own thread and logs every request under one
 * mutex. While the gate is closed, it parks ranged GETs in the pre-routing handler until a test
 * lets them pass. It also records engine reports for tests to wait on, and compares a downloaded
 * file with the media host's expected bytes in 4 MiB chunks. Every change to the request list,
 * gate, waiting count or pass count notifies the shared condition variable, and each waiting
 * method re-checks its predicate under the lock.
 */
#include "engine_test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <set>

namespace zarvex::test {

TestMediaHost::TestMediaHost(standin::MediaOptions options,
                             const std::function<void(httplib::Server&)>& extra_routes) {
  standin::tune_media_server(server_);
  server_.set_keep_alive_timeout(1);
  // The pre-routing handler runs on the server thread for every request before any route. It
  // returning Unhandled at the end lets the normal routes answer.
  server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
    std::string range = request.has_header("Range") ? request.get_header_value("Range") : "";
    // The key is "address:port", so connections() counts requests that share one kept-alive
    // connection once.
    const SeenRequest seen{request.method, request.path, range,
                           request.remote_addr + ":" + std::to_string(request.remote_port)};
    std::unique_lock lock(lock_);
    if (on_arrival_) {
      // The hook is copied and called with the lock released. It may then call back into this
      // host, which takes lock_, without deadlocking, and it stays valid if on_arrival replaces it
      // meanwhile.
      const auto hook = on_arrival_;
      lock.unlock();
      hook(seen);
      lock.lock();
    }
    // A request is recorded before it is gated, so ranges() and wait_for_ranges already see
    // requests that are still parked.
    seen_.push_back(seen);
    changed_.notify_all();
    // Only ranged GETs are held; HEAD requests and plain GETs go straight on.
    if (request.method == "GET" && !range.empty() && gate_closed_) {
      ++waiting_;
      // For example, three ranged GETs parked at once with no pass given leave most_waiting_ at 3.
      most_waiting_ = std::max(most_waiting_, waiting_);
      changed_.notify_all();
      // Bounded: a request is never held for more than a minute.
      changed_.wait_for(lock, std::chrono::seconds(60),
                        [&] { return !gate_closed_ || passes_ > 0; });
      // Whichever parked request wakes first takes a pass. A request freed by the timeout or by
      // open_gate also takes a pass if one is left.
      if (passes_ > 0) --passes_;
      --waiting_;
      changed_.notify_all();
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  standin::add_media_routes(server_, options);
  if (extra_routes) extra_routes(server_);
  // The result is the bound port, or a value of 0 or less on failure, which ok() reports and which
  // leaves no thread to join.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return;
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // A stop before the accept loop runs would be lost; wait (bounded) until it runs.
  for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TestMediaHost::~TestMediaHost() {
  // The gate is opened first so parked handlers return at once instead of holding the server
  // thread for up to a minute while shut_down joins it.
  open_gate();
  shut_down();
}

void TestMediaHost::shut_down() {
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string TestMediaHost::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestMediaHost::ranges() const {
  std::lock_guard lock(lock_);
  std::vector<std::string> out;
  for (const auto& r : seen_) {
    if (r.method == "GET" && !r.range.empty()) out.push_back(r.range);
  }
  return out;
}

int TestMediaHost::plain_gets() const {
  std::lock_guard lock(lock_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [](const SeenRequest& r) {
    return r.method == "GET" && r.range.empty();
  }));
}

void TestMediaHost::on_arrival(std::function<void(const SeenRequest&)> hook) {
  std::lock_guard lock(lock_);
  on_arrival_ = std::move(hook);
}

int TestMediaHost::size_requests(const std::string& method) const {
  std::lock_guard lock(lock_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(), [&](const SeenRequest& r) {
    return r.method == method && r.range.empty();
  }));
}

std::size_t TestMediaHost::connections() const {
  std::lock_guard lock(lock_);
  std::set<std::string> seen;
  for (const auto& r : seen_)
    seen.insert(r.connection);
  return seen.size();
}

void TestMediaHost::close_gate() {
  std::lock_guard lock(lock_);
  gate_closed_ = true;
}

void TestMediaHost::open_gate() {
  {
    std::lock_guard lock(lock_);
    gate_closed_ = false;
  }
  changed_.notify_all();
}

bool TestMediaHost::pass_one(std::chrono::milliseconds timeout) {
  std::unique_lock lock(lock_);
  // waiting_ above passes_ means some parked request has no pass yet. With 2 waiting and 1 pass, a
  // second pass is granted; on timeout nothing changes.
  if (!changed_.wait_for(lock, timeout, [&] { return waiting_ > passes_; })) return false;
  ++passes_;
  changed_.notify_all();
  return true;
}

bool TestMediaHost::wait_waiting(int n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(lock_);
  // Counts parked requests that have not been granted a pass.
  return changed_.wait_for(lock, timeout, [&] { return waiting_ - passes_ >= n; });
}

int TestMediaHost::most_waiting() const {
  std::lock_guard lock(lock_);
  return most_waiting_;
}

bool TestMediaHost::wait_for_ranges(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, timeout, [&] {
    std::size_t ranged = 0;
    for (const auto& r : seen_)
      ranged += (r.method == "GET" && !r.range.empty()) ? 1 : 0;
    return ranged >= n;
  });
}

ReportRoutine ReportLog::routine() {
  // The routine captures this, so the log must outlive every call the engine makes through it.
  return [this](const TaskReport& report) {
    // Notified under the lock, so a waiter that returns may end the log at once.
    std::lock_guard lock(lock_);
    reports_.push_back(report);
    changed_.notify_all();
  };
}

std::vector<TaskReport> ReportLog::all() const {
  std::lock_guard lock(lock_);
  return reports_;
}

std::size_t ReportLog::count() const {
  std::lock_guard lock(lock_);
  return reports_.size();
}

TaskReport ReportLog::wait_final(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(lock_);
  TaskReport final;
  changed_.wait_for(lock, timeout, [&] {
    // The scan starts at the oldest report, so the first finished or failed report is returned
    // even if more came after it.
    for (const auto& r : reports_) {
      if (r.kind != ReportKind::progress) {
        final = r;
        return true;
      }
    }
    return false;
  });
  return final;
}

bool ReportLog::wait_count(std::size_t n, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(lock_);
  return changed_.wait_for(lock, timeout, [&] { return reports_.size() >= n; });
}

std::int64_t first_difference(const std::string& path, const std::string& media_name,
                              std::int64_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that cannot be opened differs at its first byte.
  if (fd < 0) return 0;
  constexpr std::size_t kChunk = 4 << 20;
  std::vector<char> got(kChunk), want(kChunk);
  std::int64_t offset = 0;
  std::int64_t result = -1;
  while (true) {
    // A read may return fewer than kChunk bytes, so offset advances by n.
    ssize_t n = ::pread(fd, got.data(), kChunk, offset);
    if (n < 0) {
      result = offset;
      break;
    }
    if (n == 0) {
      // At end of file, a file shorter than the media file differs at its own length; equal
      // lengths leave -1.
      if (offset != size) result = std::min(offset, size);
      break;
    }
    // These are the bytes of this read that still lie inside the media file. With size 10, offset
    // 8 and n 5, expected is 2.
    std::int64_t expected = std::max<std::int64_t>(0, std::min<std::int64_t>(n, size - offset));
    standin::media_file_bytes(media_name, static_cast<std::uint64_t>(offset), want.data(),
                              static_cast<std::size_t>(expected));
    if (std::memcmp(got.data(), want.data(), static_cast<std::size_t>(expected)) != 0) {
      auto mismatch = std::mismatch(got.begin(), got.begin() + expected, want.begin());
      result = offset + (mismatch.first - got.begin());
      break;
    }
    // Continuing that example: expected 2 is below n 5, so the file differs at 10.
    if (expected < n) {  // longer than the media file
      result = size;
      break;
    }
    offset += n;
  }
  ::close(fd);
  return result;
}

}  // namespace zarvex::test

namespace zarvex {

void PrintTo(ReportKind kind, std::ostream* out) {
  // Values outside the listed enumerators fall out of the switch and print as "ReportKind(n)".
  switch (kind) {
    case ReportKind::progress:
      *out << "progress";
      return;
    case ReportKind::finished:
      *out << "finished";
      return;
    case ReportKind::failed:
      *out << "failed";
      return;
  }
  *out << "ReportKind(" << static_cast<int>(kind) << ")";
}

void PrintTo(TaskState state, std::ostream* out) {
  // As with ReportKind, an unlisted value prints as "TaskState(n)".
  switch (state) {
    case TaskState::running:
      *out << "running";
      return;
    case TaskState::stopped:
      *out << "stopped";
      return;
    case TaskState::paused:
      *out << "paused";
      return;
    case TaskState::failed:
      *out << "failed";
      return;
  }
  *out << "TaskState(" << static_cast<int>(state) << ")";
}

}  // namespace zarvex
