// Inputs the login fuzzer found (service_login_fuzz).

#include <gtest/gtest.h>

#include "service/key_renewal.h"
#include "session/session_keys.h"

namespace zarvex {
namespace {

// A key of bytes beyond ASCII (here GBK lead bytes with nothing valid after them) could swallow
// the ";" after it in the cookie text, so the renewed text's site key would not be the key.
// Such a value is no key at all.
TEST(LoginFuzzRegression, AKeyBeyondAsciiIsNoKey) {
  for (const std::string& key :
       {std::string("Q_\xff\xff\xff"), std::string("Q_\x81"), std::string("Q_\xd6\xd0")}) {
    SCOPED_TRACE(key);
    JsonDocument answer;
    answer.parse_text(R"({"code":0,"req_0":{"code":0,"data":{"musicid":7654321,"musickey":")" +
                      key + R"(","openid":"O"}}})");
    ServiceOutcome outcome;
    outcome.http.answered = true;
    outcome.http.status = 200;
    const RenewalResult result = read_renewal_answer(true, outcome, answer);
    EXPECT_EQ(result.state, RenewalState::failed);
    const LoginCredential credential = read_login_credential(answer, "req_0.data");
    EXPECT_EQ(credential.musickey, "");
    EXPECT_EQ(credential.openid, "O");
  }
}

}  // namespace
}  // namespace zarvex
