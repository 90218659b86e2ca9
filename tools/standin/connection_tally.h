#pragma once
// The connections that carried media requests, told apart by the client's address and port:
// what a benchmark or a test reads to see whether a client keeps its connections across
// requests and songs. Request threads note; any thread counts.

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_set>

namespace zarvex::standin {

class ConnectionTally {
 public:
  void note(const std::string& connection) {
    std::lock_guard lock(lock_);
    seen_.insert(connection);
  }
  std::size_t count() const {
    std::lock_guard lock(lock_);
    return seen_.size();
  }

 private:
  mutable std::mutex lock_;
  std::unordered_set<std::string> seen_;
};

}  // namespace zarvex::standin
