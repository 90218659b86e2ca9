#include "net/curl_request.h"

#include <curl/curl.h>

#include <mutex>

#include "net/curl_init.h"
#include "net/handle_pool.h"

namespace zarvex {

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

namespace {

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

}  // namespace

CurlResult perform_request(const CurlRequest& request, const HttpOptions& options) {
  CurlResult result;
  // A kept connection to the same host carries the request when one is idle.
  PooledHandle handle = take_pooled_handle(request.url);
  if (!handle) {
    result.error = "cannot create a request";
    return result;
  }
  CURL* h = handle.get();
  result.made = true;

  // Lines and the list stay alive until the request has ended.
  const HeaderList headers = make_header_list(request.headers);
  TransferSetup setup;
  setup.url = request.url;
  setup.headers = headers.get();
  setup.agent = request.agent;
  // Redirects are followed, from http also to https, but never from https down to http.
  setup.max_redirects = 10;
  setup.https_redirects_only = request.secure;
  setup.follow_redirects = request.follow_redirects;
  setup.timeouts = request.timeouts;
  set_up_transfer(h, setup, TlsTrust(options));
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Direct connections only: proxy settings of the environment do not apply.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_PATH_AS_IS, 1L);
  if (request.head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  if (request.post_body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.post_body->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.post_body->data());
  }

  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &result.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, keep_final_headers);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &result.headers);

  char error_text[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  CURLcode code = curl_easy_perform(h);
  result.completed = code == CURLE_OK;
  if (!result.completed) result.error = error_text[0] ? error_text : curl_easy_strerror(code);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
  return result;
}

}  // namespace zarvex
