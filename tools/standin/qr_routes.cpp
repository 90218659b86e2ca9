/*
 * Serves the QR code login through routes that share state in the LoginRegistry singleton. show
 * creates a code and its qrsig cookie, poll reports the code's state, check_sig trades the ptsigx
 * signature for account cookies including p_skey, and authorize trades p_skey for a code bound to
 * the account. The test route scan plays the phone: it steps the newest code from 66 to 67 to 0
 * and, on confirmation, mints its ptsigx and check_sig address. Registry reads return copies, so a
 * change counts only once it is written back with set_qr.
 */
#include "qr_routes.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>

#include "login_registry.h"
#include "qr_picture.h"
#include "random_text.h"
#include "request_cookies.h"

namespace zarvex::standin {

namespace {

const char kScriptType[] = "application/javascript; charset=utf-8";
const char kDefaultAccount[] = "7654321";

// Builds the script call the login page expects: state, the address to follow (set only on
// success), message and nickname, inserted without escaping.
std::string callback(const std::string& state, const std::string& address,
                     const std::string& message, const std::string& nickname = {}) {
  return "ptuiCB('" + state + "','0','" + address + "','0','" + message + "', '" + nickname + "')";
}

// Whole-string decimal parse: "12" gives 12, while "", "12x" or a value outside int give the
// fallback.
int number_or(const std::string& text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

// Accepts 1 to 15 decimal digits without a leading zero; "0123" and "" are rejected.
bool account_number(const std::string& uin) {
  return !uin.empty() && uin.size() <= 15 && uin.front() != '0' &&
         std::all_of(uin.begin(), uin.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Prefixes "o" and left-pads with zeros to ten digits: "7654321" becomes "o0007654321"; ten or
// more digits are only prefixed.
std::string padded_account(const std::string& uin) {
  return "o" + (uin.size() < 10 ? std::string(10 - uin.size(), '0') : std::string()) + uin;
}

void show(const httplib::Request& req, httplib::Response& res) {
  // Pixels per module: clamped to 1..10, and 3 when s is absent or not a number.
  const int scale = std::clamp(number_or(req.get_param_value("s"), 3), 1, 10);
  QrLoginState code;
  code.text = "https://txz.qq.com/p?k=" + random_alnum(32) + "&f=716027609";
  code.png = qr_code_png(code.text, scale, 4);
  // The PNG is copied before code is moved into the registry, after which code's strings are in an
  // unspecified state.
  const std::string png = code.png;
  // The qrsig the registry assigns becomes the cookie that poll later checks.
  const std::string qrsig = LoginRegistry::instance().add_qr(std::move(code));
  res.set_header("Set-Cookie", "qrsig=" + qrsig + "; Path=/");
  res.set_content(png, "image/png");
}

void poll(const httplib::Request& req, httplib::Response& res) {
  const auto cookies = request_cookies(req);
  const auto qrsig = cookies.find("qrsig");
  const std::string token = req.get_param_value("ptqrtoken");
  // The client proves it holds the cookie by sending hash33 of it with seed 0, in decimal, as
  // ptqrtoken; a missing cookie or wrong token gets state 10000.
  if (qrsig == cookies.end() || token != std::to_string(login_hash33(qrsig->second, 0))) {
    res.set_content(callback("10000", "", "参数错误"), kScriptType);
    return;
  }
  // A qrsig the registry no longer knows is reported as expired, state 65.
  const std::optional<QrLoginState> code = LoginRegistry::instance().qr(qrsig->second);
  if (!code) {
    res.set_content(callback("65", "", "二维码已失效。"), kScriptType);
    return;
  }
  // Unlisted states also read as expired; only state 0 carries the check_sig address and a
  // nickname.
  switch (code->state) {
    case 66:
      res.set_content(callback("66", "", "二维码未失效。"), kScriptType);
      break;
    case 67:
      res.set_content(callback("67", "", "二维码认证中。"), kScriptType);
      break;
    case 68:
      res.set_content(callback("68", "", "本次登录已被拒绝。"), kScriptType);
      break;
    case 0:
      res.set_content(callback("0", code->check_sig, "登录成功！", "QQ用户"), kScriptType);
      break;
    default:
      res.set_content(callback("65", "", "二维码已失效。"), kScriptType);
  }
}

void check_sig(const httplib::Request& req, httplib::Response& res) {
  const std::optional<std::string> uin =
      LoginRegistry::instance().take_signature(req.get_param_value("ptsigx"));
  // The ptsigx must resolve to an account and the uin parameter must name that same account;
  // otherwise 403.
  if (!uin || req.get_param_value("uin") != *uin) {
    res.status = 403;
    res.set_content("signature refused", "text/plain");
    return;
  }
  // Only p_skey is registered against the account, so authorize can resolve it later; the other
  // cookie values are random and not stored.
  const std::string p_skey = random_alnum(44);
  LoginRegistry::instance().add_p_skey(p_skey, *uin);
  res.set_header("Set-Cookie", "uin=" + padded_account(*uin) + "; Path=/");
  res.set_header("Set-Cookie", "skey=@" + random_alnum(9) + "; Path=/");
  res.set_header("Set-Cookie", "p_uin=" + padded_account(*uin) + "; Path=/");
  res.set_header("Set-Cookie", "p_skey=" + p_skey + "; Path=/; HttpOnly");
  res.set_header("Set-Cookie", "pt4_token=" + random_alnum(40) + "; Path=/; HttpOnly");
  // Without s_url the redirect goes to the site root.
  const std::string next = req.get_param_value("s_url");
  res.set_redirect(next.empty() ? "/" : next, 302);
}

void authorize(const httplib::Request& req, httplib::Response& res) {
  const auto cookies = request_cookies(req);
  const auto p_skey = cookies.find("p_skey");
  // With no p_skey cookie uin is empty, so the check below short-circuits before p_skey is
  // dereferenced.
  const std::optional<std::string> uin =
      p_skey == cookies.end() ? std::nullopt
                              : LoginRegistry::instance().account_of_p_skey(p_skey->second);
  const std::string redirect = req.get_param_value("redirect_uri");
  // The request must ask for response_type code, name the expected client_id and give an http or
  // https redirect_uri.
  const bool fields = req.get_param_value("response_type") == "code" &&
                      req.get_param_value("client_id") == "100497308" && !redirect.empty() &&
                      (redirect.rfind("https://", 0) == 0 || redirect.rfind("http://", 0) == 0);
  // g_tk must be hash33 of the p_skey with seed 5381, in decimal.
  if (!uin || !fields ||
      req.get_param_value("g_tk") != std::to_string(login_hash33(p_skey->second, 5381))) {
    res.status = 403;
    res.set_content("authorisation refused", "text/plain");
    return;
  }
  const std::string code = random_hex_upper(32);
  LoginRegistry::instance().add_code(code, *uin);
  const std::string state = req.get_param_value("state");
  // The code is stored against the account and state is echoed unchanged; the separator is & when
  // redirect_uri already has a query.
  res.set_redirect(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") +
                       "code=" + code + "&state=" + state,
                   302);
}

void scan(const httplib::Request& req, httplib::Response& res, const QrOptions& options) {
  LoginRegistry& registry = LoginRegistry::instance();
  const std::optional<std::string> latest = registry.latest_qr();
  // Only the most recently shown code can be scanned; with none shown the answer is 404.
  std::optional<QrLoginState> code = latest ? registry.qr(*latest) : std::nullopt;
  if (!code) {
    res.status = 404;
    res.set_content("no QR code shown yet", "text/plain");
    return;
  }
  // An explicit 65, 66, 67, 68 or 0 is set as is; otherwise each call advances 66 to 67 and 67 to
  // 0, and other states stay.
  const int asked = number_or(req.get_param_value("state"), -1);
  if (asked == 65 || asked == 68 || asked == 66 || asked == 67 || asked == 0) {
    code->state = asked;
  } else if (code->state == 66) {
    code->state = 67;
  } else if (code->state == 67) {
    code->state = 0;
  }
  // The signature is minted once, on the first call that reaches state 0; later calls keep the
  // same ptsigx and address.
  if (code->state == 0 && code->ptsigx.empty()) {
    const std::string uin = req.has_param("uin") ? req.get_param_value("uin") : kDefaultAccount;
    // An invalid uin returns before set_qr, so the registry keeps the code's previous state.
    if (!account_number(uin)) {
      res.status = 400;
      res.set_content("uin: an account number", "text/plain");
      return;
    }
    code->uin = uin;
    code->ptsigx = random_hex_upper(64);
    // The check_sig parameter replaces the default address built from https_base; the fixed query
    // carries the uin and ptsigx that check_sig verifies.
    const std::string base = req.has_param("check_sig") ? req.get_param_value("check_sig")
                                                        : options.https_base + "/check_sig";
    code->check_sig = base + "?pttype=1&uin=" + uin +
                      "&service=ptqrlogin&nodirect=0&ptsigx=" + code->ptsigx +
                      "&s_url=https%3A%2F%2Fgraph.qq.com%2Foauth2.0%2Flogin_jump&f_url=&ptlang="
                      "2052&ptredirect=100&aid=716027609&daid=383&j_later=0&low_login_hour=0&"
                      "regmaster=0&pt_login_type=3&pt_aid=0&pt_aaid=16&pt_light=0&pt_3rd_aid="
                      "100497308";
  }
  // Writes the changed copy back under the same qrsig; the body is the resulting state number.
  registry.set_qr(*latest, *code);
  res.set_content(std::to_string(code->state), "text/plain");
}

}  // namespace

// These routes do not use the options; only the test routes read https_base.
void add_qr_routes(httplib::Server& server, const QrOptions&) {
  server.Get("/ptqrshow", show);
  server.Get("/ptqrlogin", poll);
  server.Get("/check_sig", check_sig);
  server.Post("/oauth2.0/authorize", authorize);
}

void add_qr_test_routes(httplib::Server& server, const QrOptions& options) {
  server.Get("/test/qr/scan", [options](const httplib::Request& req, httplib::Response& res) {
    scan(req, res, options);
  });
  // Serves the newest code's stored PNG, or an empty 404 when none has been shown.
  server.Get("/test/qr/png", [](const httplib::Request&, httplib::Response& res) {
    LoginRegistry& registry = LoginRegistry::instance();
    const std::optional<std::string> latest = registry.latest_qr();
    const std::optional<QrLoginState> code = latest ? registry.qr(*latest) : std::nullopt;
    if (!code) {
      res.status = 404;
      return;
    }
    res.set_content(code->png, "image/png");
  });
  server.Get("/test/keys/age", [](const httplib::Request& req, httplib::Response& res) {
    // A missing, non-numeric or negative seconds is refused with 400 before age_keys runs.
    const int seconds = number_or(req.get_param_value("seconds"), -1);
    if (seconds < 0) {
      res.status = 400;
      res.set_content("seconds: a number of seconds", "text/plain");
      return;
    }
    LoginRegistry::instance().age_keys(seconds);
    res.set_content("aged", "text/plain");
  });
}

}  // namespace zarvex::standin
