#include "net/transfer_setup.h"

#include <strings.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "net/curl_init.h"

namespace zarvex {
namespace {

// curl_slist_append returns the list's head, or null (list unchanged) when out of memory.
void append_line(HeaderList& list, const char* line) {
  if (curl_slist* head = curl_slist_append(list.get(), line)) {
    (void)list.release();
    list.reset(head);
  }
}

std::string read_whole_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Name resolution is timed by libcurl as part of connecting, so resolution plus connection
// bound the connect phase; sending and receiving become a stall guard: a transfer that moves
// not one byte per second in either direction for the longer of the two is dropped. A slow but
// moving answer is cut only by a total limit.
void set_timeouts(CURL* handle, const Timeouts& t) {
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, t.resolve_ms + t.connect_ms);
  const long stall_ms = std::max(t.send_ms, t.receive_ms);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, std::max(1L, (stall_ms + 999) / 1000));
  if (t.total_ms > 0) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, t.total_ms);
}

}  // namespace

HeaderList make_header_list(const std::vector<std::string>& lines) {
  HeaderList list;
  bool has_accept = false;
  for (std::string line : lines) {
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
    std::string_view name(line);
    name = name.substr(0, name.find(':'));
    if (name.size() == 6 && strncasecmp(name.data(), "Accept", 6) == 0) has_accept = true;
    append_line(list, line.c_str());
  }
  if (!has_accept) append_line(list, "Accept:");
  return list;
}

// A bundle in memory replaces libcurl's default CA file but not its default CA folder, so where
// the build trusts the system only through a file, that file joins the bundle.
TlsTrust::TlsTrust(const HttpOptions& options) {
  if (options.ca_file.empty()) return;
  std::string bundle = read_whole_file(options.ca_file);
  if (bundle.empty()) return;
  init_curl_once();
  EasyHandle probe(curl_easy_init());
  if (!probe) return;
  char* default_path = nullptr;
  char* default_file = nullptr;
  curl_easy_getinfo(probe.get(), CURLINFO_CAPATH, &default_path);
  curl_easy_getinfo(probe.get(), CURLINFO_CAINFO, &default_file);
  if (default_path == nullptr && default_file != nullptr) {
    bundle = read_whole_file(default_file) + "\n" + bundle;
  }
  bundle_ = std::move(bundle);
}

void TlsTrust::apply(CURL* handle) const {
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  if (bundle_.empty()) return;
  curl_blob blob{const_cast<char*>(bundle_.data()), bundle_.size(), CURL_BLOB_COPY};
  curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
}

void set_up_transfer(CURL* handle, const TransferSetup& setup, const TlsTrust& trust) {
  curl_easy_setopt(handle, CURLOPT_URL, setup.url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, setup.follow_redirects ? 1L : 0L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, setup.max_redirects);
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR,
                   setup.https_redirects_only ? "https" : "http,https");
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, setup.headers);
  if (!setup.agent.empty()) curl_easy_setopt(handle, CURLOPT_USERAGENT, setup.agent.c_str());
  set_timeouts(handle, setup.timeouts);
  trust.apply(handle);
}

std::size_t keep_final_headers(char* data, std::size_t size, std::size_t count, void* user) {
  auto* headers = static_cast<std::string*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    headers->clear();
  } else if (line != "\r\n" && line != "\n") {
    headers->append(line);
  }
  return size * count;
}

}  // namespace zarvex
