#pragma once
// Where the outside services live. The addresses are configuration: section "service" of the
// settings file (musicsetting.ini where the places put it); a key that is missing or
// empty keeps the public service's own address.

#include <string>

#include "net/http_options.h"
#include "platform/places.h"

namespace zarvex {

struct Endpoints {
  // Base addresses: scheme, host and optional port, without a trailing "/".
  std::string api_https = "https://c.y.qq.com";           // search, lyrics, playlists
  std::string api_http = "http://c.y.qq.com";             // download key
  std::string media = "http://dl.stream.qqmusic.qq.com";  // media files
  std::string site = "https://y.qq.com";            // Referer of the key request; login return
  std::string login = "http://ui.ptlogin2.qq.com";  // login page
  std::string cookie_hosts = "qzone.qq.com,ptlogin2.qq.com,ui.ptlogin2.qq.com";
  std::string avatar = "http://q1.qlogo.cn";
  std::string api_u = "https://u.y.qq.com";  // the gateway: today's download keys and search
  std::string cover = "https://y.gtimg.cn";  // album covers written into the songs' tags
  // The terminal's QR code login: the account service's QR pages, and the authorisation that
  // turns their login into a code for the gateway's QQLogin.
  std::string ptlogin = "https://ssl.ptlogin2.qq.com";
  std::string graph = "https://graph.qq.com";
  std::string announce;  // the announcement page's full address; empty: no update check
  std::string maker_site = "zarvex.org";  // host name of the maker's web site
  HttpOptions http;                       // http.ca_file: extra trusted authorities (UTF-8 path)
  // Whether the site signs in on its own after the account login and downloads need its key
  // (qqmusic_key), as the service answers today; "0" for a service without a site login of its
  // own, where the login completes with the account cookies alone.
  bool site_login = true;
};

// Reads the endpoints of the places' settings file. A relative ca_file is taken relative to the
// places' base folder (the program folder when portable).
Endpoints load_endpoints(const Places& places);
// The same for the portable places of a program folder (UTF-8 path).
Endpoints load_endpoints(const std::string& program_folder);

}  // namespace zarvex
