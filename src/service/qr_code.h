#pragma once
// The account service's QR code for signing in without a browser (QQ): the code's picture, and
// its state while the phone scans and confirms it. Each request is bounded by the endpoints'
// deadline (or the poll's own). The terminal client draws the picture and polls every two
// seconds; qr_login_completion.h makes a login of a confirmed code.

#include <cstdint>
#include <string>
#include <string_view>

#include "net/http.h"
#include "service/endpoints.h"

namespace zarvex {

struct QrCode {
  HttpOutcome outcome;
  std::string png;    // the picture (PNG bytes); empty when none came
  std::string qrsig;  // the cookie that names this code; empty when none came
};

// Asks {ptlogin}/ptqrshow for a new code. `random` (0..1) keeps caches from answering.
QrCode fetch_qr_code(const Endpoints& endpoints, double random);

enum class QrState {
  waiting,    // 66: not scanned yet
  scanned,    // 67: scanned, to be confirmed on the phone
  expired,    // 65: the code is no longer valid; a new one is needed
  refused,    // 68: the phone refused the login
  confirmed,  // 0: signed in; the answer names the check_sig address
  unknown,    // no answer, or one that is not a state
};

struct QrPoll {
  HttpOutcome outcome;
  QrState state = QrState::unknown;
  std::string address;  // confirmed: the check_sig address the answer names (not yet checked)
};

// The state of an answer such as ptuiCB('66','0','','0','二维码未失效。',''): its first field,
// and when it is 0 the third, the address that completes the login.
QrPoll read_qr_answer(std::string_view body);

// The poll's address for the code of `qrsig` at `now_ms` (milliseconds of the wall clock).
std::string qr_poll_address(const Endpoints& endpoints, std::string_view qrsig,
                            std::int64_t now_ms);

// One poll: the code's state, within `deadline_ms`.
QrPoll poll_qr_code(const Endpoints& endpoints, std::string_view qrsig, std::int64_t now_ms,
                    long deadline_ms);

}  // namespace zarvex
