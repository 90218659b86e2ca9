#include "net/handle_pool.h"

#include <chrono>
#include <mutex>
#include <vector>

#include "net/curl_init.h"

namespace zarvex {
namespace {

using Clock = std::chrono::steady_clock;

// More idle handles than the most connections downloads use at once (20 songs at 32
// connections each) are not kept; a handle idle longer than a server keeps a connection
// open is of no more use.
constexpr std::size_t kMostIdle = 20 * 32 + 16;
constexpr auto kLongestIdle = std::chrono::seconds(120);

// "scheme://host:port" of an address (default ports filled in); empty when it has none.
std::string origin_of(const char* url) {
  if (url == nullptr) return {};
  CURLU* parts = curl_url();
  if (parts == nullptr) return {};
  std::string origin;
  if (curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      origin = std::string(scheme) + "://" + host + ":" + port;
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(parts);
  return origin;
}

class HandlePool {
 public:
  HandlePool() {
    init_curl_once();
    share_ = curl_share_init();
    if (share_ == nullptr) return;
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &HandlePool::lock);
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &HandlePool::unlock);
    curl_share_setopt(share_, CURLSHOPT_USERDATA, share_locks_);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }

  // A handle for a transfer to `origin`.
  CURL* take(const std::string& origin) {
    std::vector<CURL*> expired;
    CURL* handle = nullptr;
    {
      std::lock_guard guard(lock_);
      drop_expired(expired);
      // The most recently used one first: its connection is the least likely to have been
      // closed by the server.
      for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
        if (!origin.empty() && it->origin == origin) {
          handle = it->handle;
          idle_.erase(std::next(it).base());
          break;
        }
      }
    }
    for (CURL* h : expired)
      curl_easy_cleanup(h);
    if (handle != nullptr) return handle;
    handle = curl_easy_init();
    if (handle != nullptr && share_ != nullptr) curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    return handle;
  }

  // `origin` is the one the handle was taken for; a redirected transfer left its connection
  // with the origin it ended at.
  void give_back(CURL* handle, std::string origin) {
    long redirects = 0;
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects) == CURLE_OK &&
        redirects > 0) {
      char* last_url = nullptr;
      curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &last_url);
      origin = origin_of(last_url);
    }
    // Callbacks and buffers of the finished transfer go; connections, TLS sessions and the
    // share stay.
    curl_easy_reset(handle);
    curl_easy_setopt(handle, CURLOPT_SHARE, share_);
    std::vector<CURL*> expired;
    {
      std::lock_guard guard(lock_);
      idle_.push_back({handle, std::move(origin), Clock::now()});
      drop_expired(expired);
    }
    for (CURL* h : expired)
      curl_easy_cleanup(h);
  }

 private:
  struct Idle {
    CURL* handle;
    std::string origin;
    Clock::time_point since;
  };

  // Moves the handles idle too long, or beyond the most kept, into `out` (oldest first). The
  // list is in the order the handles came back.
  void drop_expired(std::vector<CURL*>& out) {
    const auto oldest = Clock::now() - kLongestIdle;
    std::size_t n = 0;
    while (n < idle_.size() && (idle_.size() - n > kMostIdle || idle_[n].since < oldest)) {
      out.push_back(idle_[n].handle);
      ++n;
    }
    idle_.erase(idle_.begin(), idle_.begin() + static_cast<std::ptrdiff_t>(n));
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<std::mutex*>(user)[slot(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<std::mutex*>(user)[slot(data)].unlock();
  }
  static std::size_t slot(curl_lock_data data) {
    const auto n = static_cast<std::size_t>(data);
    return n < kLocks ? n : 0;
  }

  static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
  CURLSH* share_ = nullptr;
  std::mutex share_locks_[kLocks];
  mutable std::mutex lock_;
  std::vector<Idle> idle_;
};

// Never destroyed: threads a program leaves running at its end may still give handles back.
HandlePool& pool() {
  static HandlePool* const the_pool = new HandlePool();
  return *the_pool;
}

}  // namespace

void ReturnToPool::operator()(CURL* handle) const {
  if (handle != nullptr) pool().give_back(handle, origin);
}

PooledHandle take_pooled_handle(const std::string& url) {
  HandlePool& handles = pool();  // first: it sets libcurl up
  std::string origin = origin_of(url.c_str());
  CURL* handle = handles.take(origin);
  return PooledHandle(handle, ReturnToPool{std::move(origin)});
}

}  // namespace zarvex
