// The QR code login's pieces: what a poll answer says, which check_sig addresses are
// followed, and the addresses and form the steps send.

#include <gtest/gtest.h>

#include "service/qr_code.h"
#include "service/qr_login_completion.h"
#include "session/session_keys.h"

namespace zarvex {
namespace {

// Each case feeds one raw poll body to read_qr_answer and checks both the state and the address.
// As the table pairs them, the first quoted field picks the state: '66' is waiting, '67' scanned,
// '65' expired, '68' refused and '0' confirmed. Only the confirmed case expects an address, copied
// verbatim from the third quoted field.
TEST(QrLogin, PollAnswersAndTheirStates) {
  struct Case {
    const char* body;
    QrState state;
    const char* address;
  };
  // The last five cases expect unknown with an empty address. These are a success code without an
  // address, an unlisted code, HTML, a truncated call and an empty body, so the reader must not
  // guess a state from partial or foreign text.
  const Case cases[] = {
      {"ptuiCB('66','0','','0','二维码未失效。', '')", QrState::waiting, ""},
      {"ptuiCB('67','0','','0','二维码认证中。', '')", QrState::scanned, ""},
      {"ptuiCB('65','0','','0','二维码已失效。', '')", QrState::expired, ""},
      {"ptuiCB('68','0','','0','本次登录已被拒绝。', '')", QrState::refused, ""},
      {"ptuiCB('0','0','https://ptlogin2.graph.qq.com/check_sig?uin=1&ptsigx=S','0','登录成功！', "
       "'小明')",
       QrState::confirmed, "https://ptlogin2.graph.qq.com/check_sig?uin=1&ptsigx=S"},
      // Done without an address to go on with: not a state the login can use.
      {"ptuiCB('0','0','','0','登录成功！', '')", QrState::unknown, ""},
      {"ptuiCB('10000','0','','0','参数错误', '')", QrState::unknown, ""},
      {"<html>busy</html>", QrState::unknown, ""},
      {"ptuiCB('66", QrState::unknown, ""},
      {"", QrState::unknown, ""},
  };
  for (const Case& c : cases) {
    // Tags any failure with the body so the failing case can be told apart among the loop's runs.
    SCOPED_TRACE(c.body);
    const QrPoll poll = read_qr_answer(c.body);
    EXPECT_EQ(poll.state, c.state);
    EXPECT_EQ(poll.address, c.address);
  }
}

// The address comes from an answer: only the configured login hosts and their own families
// are followed, never a host the answer makes up.
TEST(QrLogin, CheckSigIsFollowedOnlyToTheLoginHosts) {
  const Endpoints service;  // https://ssl.ptlogin2.qq.com, https://graph.qq.com
  // Endpoints on a loopback host and port. Their cases show that the allowed set follows the
  // configured values, port included, rather than a fixed host list.
  Endpoints standin;
  standin.ptlogin = "https://127.0.0.1:4443";
  standin.graph = "https://127.0.0.1:4443";
  struct Case {
    const Endpoints* endpoints;
    const char* address;
    bool allowed;
  };
  // Accepted are the two configured hosts, ptlogin2.qq.com, ptlogin2.graph.qq.com and upper-case
  // spellings. Rejected are suffix and prefix look-alikes, the parent domain, a sibling subdomain,
  // http or ftp, an explicit port, user info, a backslash before '@', a space in the query, a
  // relative path and the empty text.
  const Case cases[] = {
      {&service, "https://ptlogin2.graph.qq.com/check_sig?uin=1&ptsigx=S", true},
      {&service, "https://ssl.ptlogin2.qq.com/check_sig?x", true},
      {&service, "https://ptlogin2.qq.com/check_sig", true},
      {&service, "https://graph.qq.com/check_sig", true},
      {&service, "HTTPS://PTLOGIN2.GRAPH.QQ.COM/check_sig", true},
      {&service, "https://evil.example/check_sig", false},
      {&service, "https://ptlogin2.qq.com.evil.example/check_sig", false},
      {&service, "https://evilgraph.qq.com/check_sig", false},
      {&service, "https://qq.com/check_sig", false},
      {&service, "https://y.qq.com/check_sig", false},
      {&service, "http://ptlogin2.graph.qq.com/check_sig", false},
      {&service, "https://ptlogin2.graph.qq.com:8443/check_sig", false},
      {&service, "https://user@ptlogin2.graph.qq.com/check_sig", false},
      {&service, "https://evil.example\\@ptlogin2.graph.qq.com/", false},
      {&service, "https://ptlogin2.graph.qq.com/check_sig?a=b c", false},
      {&service, "ftp://ptlogin2.graph.qq.com/check_sig", false},
      {&service, "/check_sig?uin=1", false},
      {&service, "", false},
      {&standin, "https://127.0.0.1:4443/check_sig?uin=1", true},
      {&standin, "https://127.0.0.1:4444/check_sig", false},
      {&standin, "https://127.0.0.2:4443/check_sig", false},
      {&standin, "http://127.0.0.1:4443/check_sig", false},
      {&standin, "https://0.0.1/check_sig", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(allowed_check_sig(c.address, *c.endpoints), c.allowed);
  }
  // Refused before anything is asked of it.
  const QrLogin refused = complete_qr_login(service, "https://evil.example/check_sig", 1);
  // The refusal is reported as ok false plus a reason matched exactly here, so rewording that
  // message breaks this check.
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.reason, "登录地址不是QQ登录的地址，已拒绝");
}

TEST(QrLogin, TheStepsAddressesAndForm) {
  Endpoints endpoints;
  endpoints.ptlogin = "https://127.0.0.1:4443";
  const std::string poll = qr_poll_address(endpoints, "abc", 1738116127123);
  // rfind at position 0 is a prefix test: the poll path must sit on the configured ptlogin host,
  // with u1 percent-encoded first.
  EXPECT_EQ(poll.rfind("https://127.0.0.1:4443/ptqrlogin?u1=https%3A%2F%2Fgraph.qq.com%2F", 0), 0u);
  // 108966 is what hash33("abc", 0) returns in the key-age test, tying ptqrtoken to the second
  // argument.
  EXPECT_EQ(query_value(poll, "ptqrtoken"), "108966");
  // The third argument appears unchanged at the end of action, after "0-0-".
  EXPECT_EQ(query_value(poll, "action"), "0-0-1738116127123");
  EXPECT_EQ(query_value(poll, "aid"), "716027609");

  const std::string form = authorize_form("PSKEY", 1738116127000);
  // authorize_form returns bare query text; the "x?" prefix lets query_value parse it like an
  // address.
  const std::string as_address = "x?" + form;
  // g_tk is expected as hash33 of the key with seed 5381, written in decimal.
  EXPECT_EQ(query_value(as_address, "g_tk"), std::to_string(hash33("PSKEY", 5381)));
  EXPECT_EQ(query_value(as_address, "client_id"), "100497308");
  EXPECT_EQ(query_value(as_address, "response_type"), "code");
  EXPECT_EQ(query_value(as_address, "auth_time"), "1738116127000");
  // Only the length of ui is fixed here, since its content is not checked.
  EXPECT_EQ(query_value(as_address, "ui").size(), 36u);

  // query_value matches whole names only (xcode is not code). It returns "" for an empty value,
  // ignores anything after '#' and gives "" for an empty address.
  EXPECT_EQ(query_value("https://y.qq.com/r?login_type=1&code=C0DE&state=state", "code"), "C0DE");
  EXPECT_EQ(query_value("https://y.qq.com/r?xcode=1&code=&state=s", "code"), "");
  EXPECT_EQ(query_value("https://y.qq.com/r?a=1#code=2", "code"), "");
  EXPECT_EQ(query_value("", "code"), "");
}

}  // namespace
}  // namespace zarvex
