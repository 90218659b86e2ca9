/*
 * Talks to the account service's QR login pages. fetch_qr_code gets a new code's picture together
 * with the qrsig cookie that names it. poll_qr_code asks about that code, sending qrsig as a
 * cookie and, hashed, in the address. Answers arrive as a ptuiCB(...) call; callback_fields pulls
 * out its quoted fields, and read_qr_answer maps the first field to a QrState.
 */
#include "service/qr_code.h"

#include <cstdio>
#include <vector>

#include "net/cookies.h"
#include "session/session_keys.h"

namespace zarvex {
namespace {

// The login application the QR pages serve: the music site's, as its own page asks.
constexpr std::string_view kQrShowQuery = "/ptqrshow?appid=716027609&e=2&l=M&s=3&d=72&v=4&t=";
constexpr std::string_view kQrShowTail = "&daid=383&pt_3rd_aid=100497308";
constexpr std::string_view kPollHead =
    "/ptqrlogin?u1=https%3A%2F%2Fgraph.qq.com%2Foauth2.0%2Flogin_jump&ptqrtoken=";
constexpr std::string_view kPollMiddle =
    "&ptredirect=0&h=1&t=1&g=1&from_ui=1&ptlang=2052&action=0-0-";
constexpr std::string_view kPollTail =
    "&js_ver=20102616&js_type=1&pt_uistyle=40&aid=716027609&daid=383&pt_3rd_aid=100497308"
    "&has_onekey=1";
constexpr const char* kReferer = "Referer: https://xui.ptlogin2.qq.com/";

// The quoted fields of ptuiCB('a','b',…): the texts between single quotes, in order.
std::vector<std::string> callback_fields(std::string_view body) {
  std::vector<std::string> fields;
  const std::size_t open = body.find("ptuiCB(");
  if (open == std::string_view::npos) return fields;
  // 7 is the length of "ptuiCB(". The scan stops at a ')' met between fields, and it stops at a
  // quote that is never closed.
  std::size_t at = open + 7;
  while (at < body.size() && body[at] != ')') {
    const std::size_t begin = body.find('\'', at);
    if (begin == std::string_view::npos) break;
    const std::size_t end = body.find('\'', begin + 1);
    if (end == std::string_view::npos) break;
    fields.emplace_back(body.substr(begin + 1, end - begin - 1));
    at = end + 1;
    while (at < body.size() && (body[at] == ',' || body[at] == ' '))
      ++at;
  }
  return fields;
}

}  // namespace

QrCode fetch_qr_code(const Endpoints& endpoints, double random) {
  char number[32];
  // A value outside 0..1 becomes 0.5, so the query always carries a number between 0 and 1 with 16
  // decimals.
  std::snprintf(number, sizeof number, "%.16f", random < 0 || random > 1 ? 0.5 : random);
  const std::string address =
      endpoints.ptlogin + std::string(kQrShowQuery) + number + std::string(kQrShowTail);
  PageAnswer answer = request_page(address, nullptr, {kReferer}, endpoints.http);
  QrCode code;
  code.outcome = answer.outcome;
  if (answer.outcome.status != 200) return code;
  code.qrsig = named_cookie_value(collect_set_cookies(answer.headers), "qrsig");
  // The picture is kept only when the answer set qrsig, since a code without it cannot be polled.
  if (!code.qrsig.empty()) code.png = std::move(answer.body);
  return code;
}

QrPoll read_qr_answer(std::string_view body) {
  QrPoll poll;
  const std::vector<std::string> fields = callback_fields(body);
  if (fields.empty()) return poll;
  const std::string& state = fields[0];
  if (state == "66") poll.state = QrState::waiting;
  if (state == "67") poll.state = QrState::scanned;
  if (state == "65") poll.state = QrState::expired;
  if (state == "68") poll.state = QrState::refused;
  // A first field of 0 counts as confirmed only with a non-empty third field. A 0 without it stays
  // unknown, as does any unlisted first field.
  if (state == "0" && fields.size() > 2 && !fields[2].empty()) {
    poll.state = QrState::confirmed;
    poll.address = fields[2];
  }
  return poll;
}

std::string qr_poll_address(const Endpoints& endpoints, std::string_view qrsig,
                            std::int64_t now_ms) {
  return endpoints.ptlogin + std::string(kPollHead) + std::to_string(hash33(qrsig, 0)) +
         std::string(kPollMiddle) + std::to_string(now_ms) + std::string(kPollTail);
}

QrPoll poll_qr_code(const Endpoints& endpoints, std::string_view qrsig, std::int64_t now_ms,
                    long deadline_ms) {
  HttpOptions options = endpoints.http;
  options.deadline_ms = deadline_ms;
  const PageAnswer answer =
      request_page(qr_poll_address(endpoints, qrsig, now_ms), nullptr,
                   {kReferer, "Cookie: qrsig=" + std::string(qrsig)}, options);
  // Any status but 200 leaves the state unknown. The outcome is kept either way.
  QrPoll poll = answer.outcome.status == 200 ? read_qr_answer(answer.body) : QrPoll{};
  poll.outcome = answer.outcome;
  return poll;
}

}  // namespace zarvex
