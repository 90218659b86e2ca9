#pragma once
// The account service's QR code login (today's era), as a terminal client walks it:
//
//   GET  /ptqrshow              a new code: its PNG (libqrencode), and the qrsig cookie
//   GET  /ptqrlogin             the code's state, ptuiCB('66',…): 66 waiting, 67 scanned,
//                               65 expired, 68 refused, 0 confirmed with the check_sig address;
//                               ptqrtoken must be hash33(qrsig, 0)
//   GET  /check_sig             the confirmed code's signature (once): the account's cookies,
//                               p_skey among them, and a redirect to s_url
//   POST /oauth2.0/authorize    with p_skey's cookie and g_tk = hash33(p_skey, 5381): a
//                               redirect to redirect_uri with a code for the gateway's QQLogin
//
// and, on the plain HTTP port only, what a test does in the phone's place:
//
//   GET  /test/qr/scan          one step of the latest code: 66 → 67 → 0; state=65 or
//                               state=68 sets that state; uin=N names the account (default
//                               7654321); check_sig=ADDRESS names another check_sig address
//   GET  /test/qr/png           the latest code's picture
//   GET  /test/keys/age         seconds=N: every key issued so far counts N seconds older

#include <string>

namespace httplib {
class Server;
}

namespace zarvex::standin {

struct QrOptions {
  std::string https_base;  // "https://HOST:PORT": where the check_sig address points
};

void add_qr_routes(httplib::Server& server, const QrOptions& options);
void add_qr_test_routes(httplib::Server& server, const QrOptions& options);

}  // namespace zarvex::standin
