/*
 * Builds the transport's requests on top of perform_request. Each public function first aims a
 * CurlRequest at the address, then sets its header lines, body and time-outs, performs it and
 * copies status and error into an HttpOutcome. fetch_with_headers returns whatever body arrived,
 * while fetch_with_cookies, post_json and request_page keep the body only when the answer arrived
 * whole. fetch_with_cookies also merges the answer's Set-Cookie items into the caller's cookie
 * text. probe_media_size turns a HEAD answer into a SizeProbe record, and probe_content_length
 * reduces that record to one number.
 */
#include "net/http.h"

#include "net/cookies.h"
#include "net/curl_request.h"
#include "net/header_block.h"
#include "net/request_address.h"
#include "net/size_probe.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

// A request with no time-outs of its own gets the usual defaults of a desktop Internet
// session: a minute to connect, half a minute for each send and receive.
constexpr Timeouts session_timeouts{0, 60000, 30000, 30000};
constexpr Timeouts fetch_timeouts{15000, 15000, 15000, 15000};
constexpr Timeouts probe_timeouts{5000, 5000, 10000, 5000};

// The request's time-outs with the options' overall deadline.
Timeouts with_deadline(Timeouts timeouts, const HttpOptions& options) {
  // The overall limit always comes from the options, replacing whatever the constant held for it.
  timeouts.total_ms = options.deadline_ms;
  return timeouts;
}

// "Name: value" with name and value trimmed, as a header is set from its line.
std::string header_line(std::string_view line) {
  std::size_t colon = gbk_find(line, ":");
  if (colon == std::string_view::npos) return trim(line);
  return trim(line.substr(0, colon)) + ": " + trim(line.substr(colon + 1));
}

void report(const CurlResult& result, HttpOutcome* outcome) {
  if (outcome == nullptr) return;
  outcome->status = result.status;
  // A status of 0 means no answer arrived at all; any real status, error statuses included, counts
  // as answered.
  outcome->answered = result.status != 0;
  outcome->error = result.error;
}

// Points `request` at `address`; false, with the reason in `outcome`, when the address can't
// be used. `outcome` starts afresh either way.
bool aim(CurlRequest& request, std::string_view address, HttpOutcome* outcome) {
  // Cleared before the address is checked, so a reused outcome never keeps an earlier request's
  // status or error.
  if (outcome != nullptr) *outcome = {};
  const RequestAddress target = split_request_address(address);
  if (!target.valid) {
    if (outcome != nullptr) outcome->error = "unusable address: " + std::string(address);
    return false;
  }
  request.url = connection_url(target);
  request.secure = target.secure;
  return true;
}

}  // namespace

std::string fetch_with_headers(std::string_view address, std::string_view extra_headers,
                               const HttpOptions& options, HttpOutcome* outcome) {
  CurlRequest request;
  if (!aim(request, address, outcome)) return {};
  request.agent = agent_string(extra_headers);
  // The agent goes out separately, so only the completed block, split on CR LF, becomes the header
  // lines.
  request.headers = gbk_split(complete_header_block(extra_headers, address), "\r\n");
  request.timeouts = with_deadline(session_timeouts, options);
  // What arrived before a failure is the result, as with a read loop that stops early.
  CurlResult result = perform_request(request, options);
  report(result, outcome);
  return std::move(result.body);
}

std::string fetch_with_cookies(std::string_view address, std::string* cookie_text,
                               const HttpOptions& options, HttpOutcome* outcome) {
  CurlRequest request;
  if (!aim(request, address, outcome)) return {};
  if (cookie_text != nullptr && !cookie_text->empty()) {
    // When present, the cookie line comes before every default line.
    request.headers.push_back(header_line("Cookie: " + *cookie_text));
  }
  request.headers.push_back("Accept: */*");
  request.headers.push_back(header_line("Referer: " + std::string(address)));
  request.headers.push_back("Accept-Language: zh-cn");
  request.headers.push_back("User-Agent: " + std::string(default_agent));
  request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
  request.timeouts = with_deadline(fetch_timeouts, options);

  CurlResult result = perform_request(request, options);
  report(result, outcome);
  // Without a handle the cookie text is left untouched; otherwise the merge runs even on a failed
  // transfer, using whatever header lines arrived, and strips blanks from the cookie text.
  if (!result.made) return {};
  if (cookie_text != nullptr) {
    std::string collected = collect_set_cookies(result.headers);
    merge_cookies(*cookie_text, collected);
  }
  return result.completed ? std::move(result.body) : std::string();
}

std::string post_json(std::string_view address, std::string_view body,
                      const std::vector<std::string>& header_lines, const HttpOptions& options,
                      HttpOutcome* outcome) {
  CurlRequest request;
  if (!aim(request, address, outcome)) return {};
  request.post_body = std::string(body);
  request.headers = header_lines;
  request.headers.push_back("Content-Type: application/json");
  request.timeouts = with_deadline(fetch_timeouts, options);
  CurlResult result = perform_request(request, options);
  report(result, outcome);
  return result.completed ? std::move(result.body) : std::string();
}

PageAnswer request_page(std::string_view address, const std::string* form_body,
                        const std::vector<std::string>& header_lines, const HttpOptions& options) {
  PageAnswer answer;
  CurlRequest request;
  if (!aim(request, address, &answer.outcome)) return answer;
  // Not following keeps a redirect's Location line in the returned headers, where the caller reads
  // it.
  request.follow_redirects = false;
  request.headers = header_lines;
  if (form_body != nullptr) {
    request.post_body = *form_body;
    request.headers.push_back("Content-Type: application/x-www-form-urlencoded");
  }
  request.timeouts = with_deadline(fetch_timeouts, options);
  CurlResult result = perform_request(request, options);
  report(result, &answer.outcome);
  // The header lines are kept even when the transfer failed part-way; only the body depends on
  // completion.
  answer.headers = std::move(result.headers);
  if (result.completed) answer.body = std::move(result.body);
  return answer;
}

SizeProbe probe_media_size(std::string_view address, const HttpOptions& options) {
  SizeProbe probe;
  CurlRequest request;
  // Set before the address check, so an unusable address reads as a failed request (-1), and only
  // a missing handle gives -2.
  probe.made = true;  // an address that cannot be used is a failed request
  if (!aim(request, address, nullptr)) return probe;
  request.head = true;
  request.headers = {"User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)",
                     "Accept-Language: zh-cn", "Connection: Keep-Alive"};
  request.timeouts = with_deadline(probe_timeouts, options);

  CurlResult result = perform_request(request, options);
  if (!result.made) {
    probe.made = false;
    return probe;
  }
  // The HEAD answer counts as answered only when libcurl completed the whole transfer.
  probe = read_size_answer(result.completed, result.status, result.headers);
  if (!result.completed) probe.error = result.error;
  return probe;
}

std::int64_t probe_content_length(std::string_view address, const HttpOptions& options) {
  // For example, a 200 answer without a Content-Length gives 0, and a 404 answer gives -1.
  return probe_media_size(address, options).content_length_code();
}

}  // namespace zarvex
