#pragma once
// Everything around the music service that a browser or the program reads as pages:
//
//   /                       the web player's home page (the login's return address)
//   /cgi-bin/login          the account login page (query: s_url = the return address)
//   /cgi-bin/login_submit   the login form's target: sets the account cookies and returns to
//                           s_url with the completion fragment "#stat=y_new.top.pop.logout"
//   /cgi-bin/site_login     (today) the site's own login: with the account cookies, sets the
//                           site's keys `qqmusic_key` and `qm_keyst` (HttpOnly) and the
//                           `psrf_*` cookies that renew them (login_registry.h)
//   /headimg_dl             the account picture (dst_uin, spec = side in pixels), PNG
//   kAnnouncePath           the maker's announcement page with [软件版本] and [软件下载地址1]
//   kDownloadPagePath       the page the announcement points to

#include <string>

namespace httplib {
class Server;
}

namespace zarvex::standin {

inline constexpr char kAnnouncePath[] = "/notice/zarvex.html";
inline constexpr char kDownloadPagePath[] = "/download/zarvex.html";

struct SiteOptions {
  std::string host;        // the address the stand-in listens on
  std::string http_base;   // "http://HOST:PORT"
  std::string https_base;  // "https://HOST:PORT"
  std::string announce_version = "1.9.1";
  // Today the home page is where the site signs in on its own: a moment after the login
  // returns to it, or only when the user presses its "登录" button.
  bool today = false;
  bool site_login_button = false;
};

void add_site_routes(httplib::Server& server, const SiteOptions& options);

}  // namespace zarvex::standin
