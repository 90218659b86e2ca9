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

#include <memory>
#include <string>

namespace zarvex {

// Gives a handle back to the pool, reset, when its owner lets it go; `origin` is the one it
// was taken for.
struct ReturnToPool {
  std::string origin;
  void operator()(CURL* handle) const;
};

// A handle taken from the pool.
using PooledHandle = std::unique_ptr<CURL, ReturnToPool>;

// A handle for a transfer to `url`: the idle handle that last talked to the same origin, else
// a new one. Empty when libcurl cannot make one. The handle comes reset, with the pool's share.
PooledHandle take_pooled_handle(const std::string& url);

}  // namespace zarvex
