/*
 * Serves the browser-facing pages around the music service: a home page, an account login form
 * that accepts any numeric account and password, its submit handler, a site login for the today
 * era, an account picture and the announcement and download pages. The submit handler validates
 * the return address with return_address before anything else, sets the account cookies and
 * redirects there. The uin and skey cookies it sets are what site_login later demands before it
 * hands out the site's keys from the LoginRegistry singleton. Every route captures a copy of
 * SiteOptions, so the caller's options need not outlive the server.
 */
#include "site_routes.h"

#include <httplib.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "ascii_text.h"
#include "avatar_picture.h"
#include "login_registry.h"
#include "random_text.h"
#include "request_cookies.h"

namespace zarvex::standin {

namespace {

const char kHtmlType[] = "text/html; charset=utf-8";
const char kCompletionFragment[] = "#stat=y_new.top.pop.logout";

// Replaces the five characters that could end an attribute value or open markup, so s_url and
// error text stay inside the value or paragraph they are placed in; every other byte, UTF-8
// included, is copied unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// The address the login returns to: s_url when it points at this machine (an open redirect to
// anywhere else is refused), without query or fragment, its path ending in "/", followed by the
// completion fragment, so that the address always contains "/#stat=y_new.top.pop.logout", the
// text the program waits for. std::nullopt when s_url is not acceptable.
std::optional<std::string> return_address(std::string_view s_url, const SiteOptions& options) {
  // Spaces, control bytes and DEL are refused before any parsing, so a tab or newline cannot split
  // what is read as the host from what a browser would follow.
  if (std::any_of(s_url.begin(), s_url.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
    return std::nullopt;
  }
  const std::string lowered = ascii_lower(s_url);
  std::size_t scheme_end = 0;
  // Only http and https are accepted, in any letter case; scheme_end is the offset just past "//".
  if (lowered.rfind("http://", 0) == 0) {
    scheme_end = 7;
  } else if (lowered.rfind("https://", 0) == 0) {
    scheme_end = 8;
  } else {
    return std::nullopt;
  }
  std::size_t authority_end = s_url.find_first_of("/?#", scheme_end);
  if (authority_end == std::string_view::npos) authority_end = s_url.size();
  const std::string authority = ascii_lower(s_url.substr(scheme_end, authority_end - scheme_end));
  if (authority.find('@') != std::string::npos) return std::nullopt;
  std::string host;
  // A bracketed IPv6 host keeps its brackets ("[::1]:443" gives "[::1]"); any other host is cut at
  // the first ':' to drop the port.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = authority.substr(0, close + 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  std::string own = ascii_lower(options.host);
  // The configured host is bracketed when it is bare IPv6, e.g. "::1" becomes "[::1]", to match
  // the bracketed form taken from the URL.
  if (own.find(':') != std::string::npos && own.front() != '[') own = "[" + own + "]";
  if (host != "127.0.0.1" && host != "localhost" && host != own) return std::nullopt;

  std::string address(
      s_url.substr(0, std::min(s_url.find_first_of("?#", authority_end), s_url.size())));
  if (address.back() != '/') address += '/';
  return address + kCompletionFragment;
}

// Title and body are inserted as given, so callers escape whatever came from the request.
std::string page(std::string_view title, std::string_view body) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + std::string(title) +
         "</title>\n<style>body{font-family:sans-serif;margin:24px;color:#333}"
         "form{display:flex;flex-direction:column;gap:12px;max-width:320px}"
         "input{padding:6px;font-size:15px}button{padding:8px;font-size:15px;"
         "background:#12b7f5;color:#fff;border:0;border-radius:4px}"
         ".error{color:#c00}</style></head>\n<body>" +
         std::string(body) + "</body></html>\n";
}

// Renders the form that sends u, p and the hidden s_url to login_submit by GET. With no s_url it
// falls back to the HTTPS home page plus the completion fragment. Each rendering sets a fresh
// ten-digit pgv_pvid cookie.
void login_page(const httplib::Request& req, httplib::Response& res, const SiteOptions& options,
                std::string_view error) {
  std::string s_url = req.get_param_value("s_url");
  if (s_url.empty()) s_url = options.https_base + "/" + kCompletionFragment;
  std::string body =
      "<h2>QQ帐号登录</h2>\n<form id=\"loginform\" method=\"get\" action=\"/cgi-bin/login_submit\">"
      "<input type=\"hidden\" name=\"s_url\" value=\"" +
      html_escape(s_url) +
      "\">"
      "<label>QQ号码 <input id=\"u\" name=\"u\" inputmode=\"numeric\" autocomplete=\"off\" "
      "autofocus></label>"
      "<label>密码 <input id=\"p\" name=\"p\" type=\"password\"></label>"
      "<button id=\"login_button\" type=\"submit\">登录</button>";
  if (!error.empty()) body += "<p class=\"error\">" + html_escape(error) + "</p>";
  body += "</form>\n<p>本页是本机的登录替身：任意QQ号码、任意密码都能登录。</p>\n";
  res.set_header("Set-Cookie", "pgv_pvid=" + random_digits(10) + "; Path=/");
  res.set_content(page("QQ帐号登录", body), kHtmlType);
}

// A missing s_url means the HTTPS home page, but an s_url that is present and empty has no scheme
// and gets the 400 page.
void login_submit(const httplib::Request& req, httplib::Response& res, const SiteOptions& options) {
  const std::string s_url =
      req.has_param("s_url") ? req.get_param_value("s_url") : options.https_base + "/";
  const auto back = return_address(s_url, options);
  if (!back) {
    res.status = 400;
    res.set_content(page("QQ帐号登录", "<p class=\"error\">不允许的返回地址</p>"), kHtmlType);
    return;
  }
  std::string account = req.get_param_value("u");
  // Only spaces are trimmed, and only at both ends; an all-space entry becomes empty and is
  // refused.
  const auto first = account.find_first_not_of(' ');
  const auto last = account.find_last_not_of(' ');
  account = first == std::string::npos ? std::string() : account.substr(first, last - first + 1);
  const bool digits =
      !account.empty() && account.size() <= 15 &&
      std::all_of(account.begin(), account.end(), [](char c) { return c >= '0' && c <= '9'; });
  // An account of zeros only ("000") is refused; otherwise leading zeros are stripped, so "00123"
  // becomes "123".
  const std::size_t nonzero = account.find_first_not_of('0');
  if (!digits || nonzero == std::string::npos) {
    login_page(req, res, options, "请输入正确的QQ号码");
    return;
  }
  account.erase(0, nonzero);
  // The service writes the account number zero-padded to ten digits after an "o".
  const std::string padded =
      account.size() < 10 ? std::string(10 - account.size(), '0') + account : account;
  // Each set_header call adds its own Set-Cookie header, so all five cookies reach the browser.
  res.set_header("Set-Cookie", "ptui_loginuin=" + account + "; Path=/");
  res.set_header("Set-Cookie", "uin=o" + padded + "; Path=/");
  res.set_header("Set-Cookie", "skey=@" + random_alnum(9) + "; Path=/");
  res.set_header("Set-Cookie", "p_skey=" + random_alnum(44) + "; Path=/; HttpOnly");
  res.set_header("Set-Cookie", "ptcz=" + random_hex_upper(64) + "; Path=/");
  // Only reached with an address return_address accepted, so the redirect stays on this machine.
  res.set_redirect(*back, 302);
}

// In the today era the page adds a script that fetches the site login with the browser's cookies
// and reports the outcome. Without the button option it also runs once 300 ms after loading.
void home_page(httplib::Response& res, const SiteOptions& options) {
  std::string body = "<h2>Zarvex 音乐站</h2><p>本机的音乐服务替身已经就绪。</p>\n";
  if (options.today) {
    // The site's own login asks the site's login address with the account cookies; the
    // answer sets the site's keys.
    body +=
        "<p id=\"site_state\">未登录音乐站</p>\n"
        "<button id=\"site_login_button\" type=\"button\">登录</button>\n"
        "<script>\n"
        "function siteLogin() {\n"
        "  fetch('/cgi-bin/site_login', {credentials: 'include'}).then(function (r) {\n"
        "    document.getElementById('site_state').textContent =\n"
        "        r.ok ? '已登录音乐站' : '请先登录QQ帐号';\n"
        "  });\n"
        "}\n"
        "document.getElementById('site_login_button').onclick = siteLogin;\n";
    if (!options.site_login_button) body += "setTimeout(siteLogin, 300);\n";
    body += "</script>\n";
  }
  res.set_content(page("Zarvex 音乐站", body), kHtmlType);
}

// The site's login: only an account signed in at the account service (uin and skey cookies)
// gets the site's keys.
void site_login(const httplib::Request& req, httplib::Response& res) {
  // Both cookies must be present and non-empty; otherwise the answer is 403 with code 1000.
  const auto cookies = request_cookies(req);
  const auto has = [&](const char* name) {
    const auto it = cookies.find(name);
    return it != cookies.end() && !it->second.empty();
  };
  if (!has("uin") || !has("skey")) {
    res.status = 403;
    res.set_content(R"({"code":1000,"msg":"not signed in"})", "application/json");
    return;
  }
  // The account number of the account service's "o" + zero-padded digits.
  std::string uin = cookies.at("uin");
  // Strips every leading 'o' and '0', so "o0000000123" gives "123"; a value of nothing but those
  // characters is erased entirely and issued as "0".
  uin.erase(0, std::min(uin.find_first_not_of("o0"), uin.size()));
  const IssuedLogin login = LoginRegistry::instance().issue(uin.empty() ? "0" : uin);
  // Both key cookies carry the same musickey from the issued login.
  res.set_header("Set-Cookie", "qqmusic_key=" + login.musickey + "; Path=/; HttpOnly");
  res.set_header("Set-Cookie", "qm_keyst=" + login.musickey + "; Path=/; HttpOnly");
  // What renews the key, as the site leaves it after a QQ login.
  const std::pair<const char*, std::string> renewal[] = {
      {"psrf_qqopenid", login.openid},
      {"psrf_qqaccess_token", login.access_token},
      {"psrf_qqrefresh_token", login.refresh_token},
      {"psrf_qqunionid", login.unionid},
      {"psrf_access_token_expiresAt", std::to_string(login.created + 30 * 24 * 3600)},
      {"psrf_musickey_createtime", std::to_string(login.created)},
      {"euin", login.encrypt_uin},
      {"tmeLoginType", "2"},
      {"login_type", "1"},
  };
  for (const auto& [name, value] : renewal)
    res.set_header("Set-Cookie", std::string(name) + "=" + value + "; Path=/");
  res.set_content(R"({"code":0})", "application/json");
}

// spec is used only when it is one to four decimal digits ("0" to "9999"); anything else, such as
// "12345" or "-1", leaves the side at 100.
void avatar(const httplib::Request& req, httplib::Response& res) {
  int side = 100;
  const std::string spec = req.get_param_value("spec");
  if (!spec.empty() && spec.size() <= 4 &&
      std::all_of(spec.begin(), spec.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    side = std::stoi(spec);
  }
  res.set_content(avatar_png(req.get_param_value("dst_uin"), side), "image/png");
}

// Builds the bracket-tagged lines that are read from the announcement, with the download address
// made from http_base and kDownloadPagePath.
void announcement(httplib::Response& res, const SiteOptions& options) {
  const std::string body =
      "<h2>Zarvex 软件公告</h2>\n<p>[软件名称]Zarvex[/软件名称]</p>\n<p>[软件版本]" +
      options.announce_version + "[/软件版本]</p>\n<p>[软件下载地址1]" + options.http_base +
      kDownloadPagePath + "[/软件下载地址1]</p>\n<p>[软件公告]欢迎使用 Zarvex。[/软件公告]</p>\n";
  res.set_content(page("Zarvex 软件公告", body), kHtmlType);
}

void download_page(httplib::Response& res, const SiteOptions& options) {
  res.set_content(page("Zarvex 下载", "<h2>Zarvex " + html_escape(options.announce_version) +
                                          "</h2><p>新版本的下载页。</p>\n"),
                  kHtmlType);
}

}  // namespace

// The site login route exists only in the today era; elsewhere that path is not registered by this
// function.
void add_site_routes(httplib::Server& server, const SiteOptions& options) {
  server.Get(
      "/", [options](const httplib::Request&, httplib::Response& res) { home_page(res, options); });
  if (options.today) server.Get("/cgi-bin/site_login", site_login);
  server.Get("/cgi-bin/login", [options](const httplib::Request& req, httplib::Response& res) {
    login_page(req, res, options, {});
  });
  server.Get("/cgi-bin/login_submit",
             [options](const httplib::Request& req, httplib::Response& res) {
               login_submit(req, res, options);
             });
  server.Get("/headimg_dl", avatar);
  server.Get(kAnnouncePath, [options](const httplib::Request&, httplib::Response& res) {
    announcement(res, options);
  });
  server.Get(kDownloadPagePath, [options](const httplib::Request&, httplib::Response& res) {
    download_page(res, options);
  });
}

}  // namespace zarvex::standin
