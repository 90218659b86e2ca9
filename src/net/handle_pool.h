#pragma once
// The process's kept connections: a pool of libcurl easy handles. A handle keeps the
// connections of its transfers open when they end, so the next transfer to the same origin
// (scheme, host, port) that takes it sends its request on an open connection, without a new TCP
// or TLS handshake. Every request of the system takes its handle here: the transport's
// (curl_request.cpp) and the download engine's size and block requests, on any thread. A
// handle and its connections serve one thread at a time: libcurl's connection caches are never
// shared between threads. The handles do share one cache of TLS sessions and DNS answers
// (under the pool's locks), so a connection that must be opened anew to a host already met
// resumes its TLS session.

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace zarvex {

// A handle taken from the pool; given back, reset, when it goes.
class PooledHandle {
 public:
  PooledHandle() = default;
  explicit PooledHandle(CURL* handle) : handle_(handle) {}
  ~PooledHandle() { give_back(); }
  PooledHandle(PooledHandle&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  PooledHandle& operator=(PooledHandle&& other) noexcept;
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;

  CURL* get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // Returns the handle to the pool now; the object is empty afterwards.
  void give_back();

 private:
  CURL* handle_ = nullptr;
};

// A handle for a transfer to `url`: the idle handle that last talked to the same origin, else
// a new one. Empty when libcurl cannot make one. The handle comes reset, with the pool's share.
PooledHandle take_pooled_handle(const std::string& url);

// Handles waiting in the pool.
std::size_t idle_pooled_handles();

}  // namespace zarvex
