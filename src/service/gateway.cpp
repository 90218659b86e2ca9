/*
 * Builds and sends gateway requests. gateway_comm names the account and the site key's token,
 * gateway_body appends one named member per call, and call_gateway posts the body with Referer,
 * agent and optional Cookie headers. It then parses the GBK-converted answer and fills the
 * outcome. The SessionRecord overloads only derive comm and cookie and pass on to the text forms.
 */
#include "service/gateway.h"

#include <cstdio>
#include <vector>

#include "net/http.h"
#include "service/gateway_login.h"
#include "session/session_keys.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

// The site's pages ask the gateway from a current browser; an old agent string gets refused.
constexpr const char* gateway_agent =
    "User-Agent: Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0 Safari/537.36";

}  // namespace

std::string gateway_uin(const SessionRecord& session) {
  const std::string& uin = session.uin;
  // Empty or non-digit text gives "0". Leading zeros are stripped, so "000123" becomes "123" and
  // "000" becomes "0".
  if (uin.empty() || uin.find_first_not_of("0123456789") != std::string::npos) return "0";
  const std::size_t first = uin.find_first_not_of('0');
  return first == std::string::npos ? "0" : uin.substr(first);
}

std::string json_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string gateway_comm(const SessionRecord& session) {
  const std::string token = gateway_g_tk(session.site_key);
  // The token goes in unquoted, under both token keys, so it stands as a bare JSON value; only the
  // uin is quoted.
  return R"({"ct":24,"cv":4747474,"uin":)" + json_quoted(gateway_uin(session)) + R"(,"g_tk":)" +
         token + R"(,"g_tk_new_20200303":)" + token +
         R"(,"format":"json","inCharset":"utf-8","outCharset":"utf-8","notice":0,)"
         R"("platform":"yqq.json","needNewCode":1})";
}

std::string gateway_body(const SessionRecord& session, std::span<const GatewayCall> calls) {
  return gateway_body(gateway_comm(session), calls);
}

std::string gateway_body(std::string_view comm, std::span<const GatewayCall> calls) {
  std::string body = R"({"comm":)" + std::string(comm);
  for (const GatewayCall& call : calls) {
    body += "," + json_quoted(call.name) + R"(:{"module":)" + json_quoted(call.module) +
            R"(,"method":)" + json_quoted(call.method) + R"(,"param":)" + call.param + "}";
  }
  return body + "}";
}

bool call_gateway(const SessionRecord& session, std::span<const GatewayCall> calls,
                  const Endpoints& endpoints, JsonDocument& answer, ServiceOutcome* outcome) {
  return call_gateway(gateway_comm(session), session.cookie, calls, endpoints, answer, outcome);
}

bool call_gateway(std::string_view comm, std::string_view cookie,
                  std::span<const GatewayCall> calls, const Endpoints& endpoints,
                  JsonDocument& answer, ServiceOutcome* outcome) {
  std::vector<std::string> headers = {"Referer: " + endpoints.site + "/", gateway_agent,
                                      "Accept: application/json"};
  if (!cookie.empty()) headers.push_back("Cookie: " + std::string(cookie));
  HttpOutcome http;
  const std::string body = post_json(endpoints.api_u + "/cgi-bin/musicu.fcg",
                                     gateway_body(comm, calls), headers, endpoints.http, &http);
  // A non-200 status or an unparsable body leaves read false. parsed also needs a top-level code
  // of "0", so a read answer that reports an error still gets its login-expiry check.
  const bool read = http.status == 200 && answer.parse_text(utf8_to_gbk(body)) == 0;
  const bool parsed = read && answer.get_text("code") == "0";
  if (outcome != nullptr) {
    outcome->http = http;
    outcome->parsed = parsed;
    outcome->login_expired = read && answer_says_login_expired(answer, calls);
  }
  return parsed;
}

}  // namespace zarvex
