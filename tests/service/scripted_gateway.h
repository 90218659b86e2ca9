#pragma once
// A gateway for the client's tests that answers its requests in turn from a script: each
// answer is a function of the request (its raw text), so a test can answer an expiry code
// first and a key afterwards, or look at what a request carried. Requests beyond the script
// get the last answer again.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "json/json_document.h"
#include "net/loopback_server.h"

namespace zarvex::test {

class ScriptedGateway {
 public:
  // The gateway's answer body for a request; empty: the connection closes without an answer.
  using Answer = std::function<std::string(const std::string& request)>;

  ScriptedGateway()
      : server_([this](const std::string& request) { return answer(request); }, 64, 120) {}

  void then(Answer answer) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(answer));
  }
  void then(std::string body) {
    then([body = std::move(body)](const std::string&) { return body; });
  }

  std::string base() const { return server_.base(); }
  bool ok() const { return server_.port() > 0; }
  std::vector<std::string> requests() const { return server_.requests(); }

  // The JSON body of a raw request, parsed.
  static JsonDocument body_of(const std::string& request) {
    JsonDocument body;
    const std::size_t end = request.find("\r\n\r\n");
    body.parse_text(end == std::string::npos ? std::string() : request.substr(end + 4));
    return body;
  }
  // The value of a header line of a raw request ("" when absent).
  static std::string header(const std::string& request, const std::string& name) {
    for (const std::string& line : LoopbackServer::header_lines(request)) {
      if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
    }
    return {};
  }

 private:
  std::string answer(const std::string& request) {
    Answer next;
    {
      std::lock_guard lock(mutex_);
      if (script_.empty()) return {};
      next = script_.front();
      if (script_.size() > 1) script_.pop_front();
    }
    const std::string body = next(request);
    if (body.empty()) return {};
    return LoopbackServer::answer(200, "Content-Type: application/json\r\n", body);
  }

  std::mutex mutex_;
  std::deque<Answer> script_;
  LoopbackServer server_;
};

}  // namespace zarvex::test
