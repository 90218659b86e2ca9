#pragma once
// The service's gateway as it answers today (only in the `today` era):
//
//   POST /cgi-bin/musicu.fcg    a JSON body with "comm" and named requests ("req_0", …); the
//                               answer repeats the names. These requests are understood:
//     music.vkey.GetVkey / UrlGetVkey                      media keys ("sip" + "purl")
//     music.search.SearchCgiService / DoSearchForQQMusicDesktop   the song search
//     the login requests of login_gateway.h (the key's renewal, QQLogin)
//
// A key is given only when comm.g_tk is the hash of the `qqmusic_key` cookie (else `qm_keyst`)
// the request carries, and never for a paid-only song; otherwise "purl" is empty and "result"
// says 104003. A key the stand-in issued that is past its lifetime (--key-lifetime) gets no
// media key either, and 1000 from every other request but the login requests.

#include <string>

namespace httplib {
class Server;
}

namespace zarvex::standin {

struct GatewayOptions {
  std::string media_base;  // "http://HOST:PORT", the first "sip" entry (with a "/")
};

void add_gateway_routes(httplib::Server& server, const GatewayOptions& options);

// The request token of a key text: 5381, then h += (h << 5) + byte, kept to 31 bits. The
// stand-in computes it on its own, so a client's mistake in its hash does not go unseen.
long long gateway_token(const std::string& key);

}  // namespace zarvex::standin
