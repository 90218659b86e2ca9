/*
 * Turns a confirmed QR code into a login in three requests. First comes the check_sig address the
 * poll named, whose cookies must include p_skey. Next, an authorisation form is posted to the
 * graph host, and the redirect's Location carries a code. Last, a gateway QQLogin call exchanges
 * that code for the account number and key. Before anything is sent, allowed_check_sig checks the
 * address against the configured ptlogin and graph hosts. Each failing step returns ok false with
 * a reason text.
 */
#include "service/qr_login_completion.h"

#include <charconv>
#include <random>
#include <vector>

#include "net/cookies.h"
#include "net/header_block.h"
#include "net/http.h"
#include "service/gateway.h"
#include "session/session_keys.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

struct Origin {
  bool valid = false;
  std::string scheme;  // "http" or "https"
  std::string host;    // lower case
  int port = 0;
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Scheme, host and port of an absolute http(s) address, read strictly: no user name, no
// character outside a host name's, a port of 1..65535.
Origin origin_of(std::string_view address) {
  Origin origin;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    // Any blank, control character or byte outside ASCII rejects the whole address before it is
    // lowered or split.
    if (byte <= 0x20 || byte >= 0x7f) return origin;
  }
  const std::string text = lower(address);
  std::size_t start = 0;
  if (text.starts_with("https://")) {
    origin.scheme = "https";
    start = 8;
  } else if (text.starts_with("http://")) {
    origin.scheme = "http";
    start = 7;
  } else {
    return origin;
  }
  // The authority ends at the first '/', '?', '#' or backslash. An '@' left in it is no host-name
  // character, so an address with a user name fails below.
  std::size_t end = text.find_first_of("/?#\\", start);
  if (end == std::string::npos) end = text.size();
  const std::string authority = text.substr(start, end - start);
  const std::size_t colon = authority.find(':');
  origin.host = authority.substr(0, colon);
  origin.port = origin.scheme == "https" ? 443 : 80;
  if (colon != std::string::npos) {
    const std::string digits = authority.substr(colon + 1);
    int port = 0;
    // from_chars must consume every digit: "8080" passes, while "", "80a", "+80", "0" and "65536"
    // all fail.
    const auto [at, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (error != std::errc() || at != digits.data() + digits.size() || port < 1 || port > 65535)
      return origin;
    origin.port = port;
  }
  // Empty hosts and hosts that start or end with a dot are refused. The rest may hold only
  // lower-case letters, digits, dots and hyphens.
  if (origin.host.empty() || origin.host.front() == '.' || origin.host.back() == '.') return origin;
  for (const char c : origin.host) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return origin;
  }
  origin.valid = true;
  return origin;
}

// An address of digits and dots names a machine, not a family of hosts.
bool numeric_host(std::string_view host) {
  return host.find_first_not_of("0123456789.") == std::string_view::npos;
}

// The host and the hosts under it that belong with a configured host (see allowed_check_sig).
std::string family_root(const std::string& host) {
  if (numeric_host(host)) return {};
  // Counts labels by dots. Four or more labels drop the first: "a.b.example.com" gives
  // "b.example.com". Two or three labels keep the host whole. One label, or a numeric host, gives
  // no family.
  std::size_t labels = 1;
  for (const char c : host)
    labels += c == '.';
  if (labels < 2) return {};
  return labels >= 4 ? host.substr(host.find('.') + 1) : host;
}

bool belongs_to(const Origin& target, std::string_view configured) {
  const Origin base = origin_of(configured);
  if (!base.valid) return false;
  // Plain http only where the configured host is plain http itself.
  if (target.scheme != "https" && target.scheme != base.scheme) return false;
  // An exact host and port match passes. A family member must also use its scheme's default port.
  if (target.host == base.host && target.port == base.port) return true;
  const std::string root = family_root(base.host);
  const int own_port = target.scheme == "https" ? 443 : 80;
  if (root.empty() || target.port != own_port) return false;
  // The suffix must follow a dot: with root "b.example.com", "c.b.example.com" passes while
  // "xb.example.com" does not.
  return target.host == root ||
         (target.host.size() > root.size() && target.host.ends_with("." + root));
}

std::string random_ui() {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::random_device device;
  std::mt19937 random(device());
  std::uniform_int_distribution<int> digit(0, 15);
  std::string id;
  // Draws 32 upper-case hex digits, grouped 8-4-4-4-12 by dashes, from a generator seeded anew on
  // each call.
  for (int i = 0; i < 32; ++i) {
    if (i == 8 || i == 12 || i == 16 || i == 20) id += '-';
    id += hex[digit(random)];
  }
  return id;
}

QrLogin failed(std::string reason) {
  QrLogin login;
  login.reason = std::move(reason);
  return login;
}

std::string no_answer(const HttpOutcome& outcome, std::string_view what) {
  // The reason names what was asked, then either the transport error (no answer) or the status
  // code.
  if (!outcome.answered) return std::string(what) + "没有回应（" + outcome.error + "）";
  return std::string(what) + "回应了状态 " + std::to_string(outcome.status);
}

}  // namespace

bool allowed_check_sig(std::string_view address, const Endpoints& endpoints) {
  const Origin target = origin_of(address);
  if (!target.valid) return false;
  return belongs_to(target, endpoints.ptlogin) || belongs_to(target, endpoints.graph);
}

// Returns the first pair named exactly `name`, ignoring what follows '#', without
// percent-decoding. For "x?a=1&code=Z9#f" it gives "Z9". A bare "code" with no '=' is skipped, and
// no '?' gives "".
std::string query_value(std::string_view address, std::string_view name) {
  const std::size_t question = address.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = address.substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t equals = pair.find('=');
    if (pair.substr(0, equals) == name && equals != std::string_view::npos)
      return std::string(pair.substr(equals + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

std::string authorize_form(std::string_view p_skey, std::int64_t now_ms) {
  // g_tk is hash33 of p_skey with 5381 as its start. auth_time is in milliseconds, and a fresh ui
  // is drawn each call.
  return "response_type=code&client_id=100497308&redirect_uri=https%3A%2F%2Fy.qq.com%2Fportal%2F"
         "wx_redirect.html%3Flogin_type%3D1%26surl%3Dhttps%3A%2F%2Fy.qq.com%2F&scope=get_user_"
         "info%2Cget_app_friends&state=state&switch=&from_ptlogin=1&src=1&update_auth=1&"
         "openapi=1010_1030&g_tk=" +
         std::to_string(hash33(p_skey, 5381)) + "&auth_time=" + std::to_string(now_ms) +
         "&ui=" + random_ui();
}

QrLogin complete_qr_login(const Endpoints& endpoints, std::string_view check_sig_address,
                          std::int64_t now) {
  if (!allowed_check_sig(check_sig_address, endpoints))
    return failed("登录地址不是QQ登录的地址，已拒绝");

  // 3. check_sig: its cookies, p_skey among them.
  const PageAnswer signature =
      request_page(check_sig_address, nullptr, {"Accept: */*"}, endpoints.http);
  // Any status below 400 passes, so a redirect from check_sig is accepted as long as it set
  // p_skey.
  if (!signature.outcome.answered || signature.outcome.status >= 400)
    return failed(no_answer(signature.outcome, "QQ登录"));
  const std::string cookies = collect_set_cookies(signature.headers);
  const std::string p_skey = named_cookie_value(cookies, "p_skey");
  if (p_skey.empty()) return failed("QQ登录没有给出登录凭据（p_skey）");

  // 4. The authorisation: its redirect carries the code.
  const std::string form = authorize_form(p_skey, now * 1000);
  // `now` is in seconds, hence the form's now * 1000. Every cookie check_sig set is sent along.
  const PageAnswer authorised =
      request_page(endpoints.graph + "/oauth2.0/authorize", &form,
                   {"Cookie: " + cookies, "Referer: " + endpoints.graph + "/"}, endpoints.http);
  const std::string code = query_value(header_value(authorised.headers, "Location"), "code");
  // An answer below 400 without a code means the service answered but gave none; otherwise the
  // reason tells of the missing answer or its status.
  if (code.empty()) {
    return authorised.outcome.answered && authorised.outcome.status < 400
               ? failed("QQ登录授权没有给出授权码")
               : failed(no_answer(authorised.outcome, "QQ登录授权"));
  }

  // 5. QQLogin at the gateway: the credential.
  const GatewayCall call{"req_0", "QQConnectLogin.LoginServer", "QQLogin",
                         R"({"code":)" + json_quoted(code) + "}"};
  JsonDocument answer;
  ServiceOutcome outcome;
  const bool answered =
      call_gateway(R"({"tmeLoginType":2,"g_tk":5381,"platform":"yqq","ct":24,"cv":0})", "",
                   std::span(&call, 1), endpoints, answer, &outcome);
  // The transport and status are checked first, because an error answer's body cannot be trusted
  // to hold req_0.
  if (!outcome.http.answered || outcome.http.status != 200)
    return failed(no_answer(outcome.http, "QQ音乐"));
  // call_gateway's result says whether the answer parsed. Without req_0.code, the reason falls
  // back to the top-level code.
  const std::string own = answer.get_text("req_0.code");
  if (!answered || own != "0") {
    return failed("QQ音乐回应了错误代码 " + (own.empty() ? answer.get_text("code") : own));
  }
  const LoginCredential credential = read_login_credential(answer, "req_0.data");
  if (credential.musicid.empty() || credential.musickey.empty())
    return failed("QQ音乐的回应中没有账号或密钥");

  QrLogin login;
  login.ok = true;
  login.uin = credential.musicid;
  // The cookie text is built in UTF-8 from the credential and stored in GBK. The key's age is
  // reckoned from `now` in seconds.
  login.cookie = utf8_to_gbk(qq_login_cookie(credential));
  login.g_tk = gateway_g_tk(credential.musickey);
  login.key = key_age_of(credential, now);
  return login;
}

}  // namespace zarvex
