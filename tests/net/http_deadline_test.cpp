// A server that trickles its answer a byte at a time passes the stall guard; the overall
// deadline still ends every service request.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net/http.h"

namespace zarvex {
namespace {

// Answers one connection at a time: the head with a Content-Length of 1000, then one body byte
// every 200 ms, until the client goes away or 150 bytes (30 s) were sent.
class TricklingServer {
 public:
  TricklingServer() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd_, 4) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
      return;
    }
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~TricklingServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  bool ok() const { return port_ > 0; }

 private:
  void serve() {
    for (int connections = 0; connections < 8 && !stop_;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int client = ::accept(fd_, nullptr, nullptr);
      if (client < 0) continue;
      ++connections;
      char buffer[4096];
      (void)::recv(client, buffer, sizeof buffer, 0);
      const std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n";
      bool open = ::send(client, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      for (int sent = 0; open && sent < 150 && !stop_; ++sent) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        open = ::send(client, "x", 1, MSG_NOSIGNAL) == 1;
      }
      ::close(client);
    }
  }

  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(HttpDeadline, TricklingAnswersEndAtTheDeadline) {
  TricklingServer server;
  ASSERT_TRUE(server.ok());
  HttpOptions options;
  options.deadline_ms = 1000;
  // The answer would take 200 s at its pace; each request gives up with what it has.
  // Without the deadline the answer would end only when the server closes, short of its length.
  const auto timed_out = [](const HttpOutcome& outcome) {
    return outcome.error.find("timed out") != std::string::npos;
  };
  HttpOutcome outcome;
  std::string cookie = "a=1";
  EXPECT_EQ(fetch_with_cookies(server.base() + "/search", &cookie, options, &outcome), "");
  EXPECT_TRUE(timed_out(outcome)) << outcome.error;
  const std::string partial = fetch_with_headers(server.base() + "/key", "", options, &outcome);
  EXPECT_LT(partial.size(), 1000u);
  EXPECT_TRUE(timed_out(outcome)) << outcome.error;
  EXPECT_EQ(post_json(server.base() + "/cgi-bin/musicu.fcg", "{}", {}, options, &outcome), "");
  EXPECT_TRUE(timed_out(outcome)) << outcome.error;
}

}  // namespace
}  // namespace zarvex
