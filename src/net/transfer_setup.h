#pragma once
// The one set-up of a libcurl transfer. Every request of the system goes out through it: the
// transport's (curl_request.cpp) and the download engine's size and block requests, so that
// certificate trust (HttpOptions::ca_file), time-outs, redirects, signals and header lines mean
// the same wherever a transfer is made. What differs between callers is a field of
// TransferSetup; what a caller adds on top (body handling, proxies, HTTP version) it sets itself.

#include <curl/curl.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_options.h"

namespace zarvex {

// The time-outs of a transfer, in milliseconds.
struct Timeouts {
  long resolve_ms = 0;
  long connect_ms = 0;
  long send_ms = 0;
  long receive_ms = 0;
  long total_ms = 0;  // the whole transfer; 0: no limit of its own
};

struct EasyHandleDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The header lines as a transfer sends them, in this order after Host. A line break inside a
// line (a cookie text, an address) is dropped, as it would start a header of its own. libcurl
// adds an Accept line of its own unless the lines carry one; an empty "Accept:" keeps it out.
HeaderList make_header_list(const std::vector<std::string>& lines);

// The certificate authorities a transfer trusts: the system store plus the PEM bundle of
// HttpOptions::ca_file. The bundle is read once, when the trust is made, so the many requests
// of a download do not read the file again. Certificates are always verified.
class TlsTrust {
 public:
  TlsTrust() = default;  // the system store alone
  explicit TlsTrust(const HttpOptions& options);

  void apply(CURL* handle) const;

 private:
  std::string bundle_;  // empty: the system store alone
};

struct TransferSetup {
  std::string url;                    // scheme://host:port/path?query
  curl_slist* headers = nullptr;      // owned by the caller; kept until the transfer has ended
  std::string agent;                  // libcurl's User-Agent line; empty: none
  long max_redirects = 10;            // redirects are followed, http and https only
  bool follow_redirects = true;       // false: a redirect is the answer
  bool https_redirects_only = false;  // a redirect may not leave https
  Timeouts timeouts;
};

// Sets address, protocols, redirects, header lines, agent, time-outs and trust on `handle`,
// and keeps libcurl from raising signals (transfers run on worker threads).
void set_up_transfer(CURL* handle, const TransferSetup& setup, const TlsTrust& trust);

// A libcurl header callback (HEADERDATA: a std::string) that keeps the header lines of the
// latest answer only: a status line starts a new answer, so the lines of redirects and interim
// answers are dropped; the blank end line is not kept. Each kept line ends in CR LF.
std::size_t keep_final_headers(char* data, std::size_t size, std::size_t count, void* user);

}  // namespace zarvex
