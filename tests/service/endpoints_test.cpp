/*
 * Tests load_endpoints, which reads service addresses, a CA file and the site_login flag from the
 * settings file under a home folder. Where the file or a key is missing, the defaults of a
 * default-built Endpoints are kept. Each test writes keys with write_ini_value and loads again,
 * checking how values are read: a trailing slash is trimmed, an empty value keeps the default, a
 * relative ca_file is joined to the home folder while an absolute one stands, and site_login
 * follows "0" or "1".
 */
#include "service/endpoints.h"

#include <gtest/gtest.h>

#include "settings/ini_file.h"
#include "settings/settings.h"
#include "support/scratch_folder.h"

namespace zarvex {
namespace {

class EndpointsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(home_.empty()); }

  test::ScratchFolder folder_;
  // Declared after folder_ because members are built in declaration order; folder_ must exist
  // before its path is copied, which SetUp checks.
  const std::string home_ = folder_.path();
};

// Nothing is written to the home folder, so every field must come out as the built-in value;
// announce and ca_file default to empty and site_login to on.
TEST_F(EndpointsTest, MissingFileOrKeysKeepThePublicAddresses) {
  Endpoints defaults;
  Endpoints loaded = load_endpoints(home_);
  EXPECT_EQ(loaded.api_https, defaults.api_https);
  EXPECT_EQ(loaded.media, defaults.media);
  EXPECT_EQ(loaded.announce, "");
  EXPECT_EQ(loaded.http.ca_file, "");
  EXPECT_EQ(loaded.api_u, "https://u.y.qq.com");
  EXPECT_EQ(loaded.ptlogin, "https://ssl.ptlogin2.qq.com");
  EXPECT_EQ(loaded.graph, "https://graph.qq.com");
  EXPECT_TRUE(loaded.site_login) << "today's service: downloads need the site's own login";
}

TEST_F(EndpointsTest, ConfiguredAddressesReplaceTheDefaults) {
  const std::string file = settings_file_path(home_);
  ASSERT_TRUE(write_ini_value(file, "service", "api_https", "https://127.0.0.1:4443/"));
  ASSERT_TRUE(write_ini_value(file, "service", "media", "http://127.0.0.1:8080"));
  // An empty value is treated as absent: site still equals the default below.
  ASSERT_TRUE(write_ini_value(file, "service", "site", ""));
  ASSERT_TRUE(write_ini_value(file, "service", "ca_file", "data/ca.pem"));
  // A key in an unrelated section must not move any address; api_http, never written, stays
  // default.
  ASSERT_TRUE(write_ini_value(file, "musicset", "downth", "8"));

  Endpoints loaded = load_endpoints(home_);
  EXPECT_EQ(loaded.api_https, "https://127.0.0.1:4443");
  EXPECT_EQ(loaded.media, "http://127.0.0.1:8080");
  EXPECT_EQ(loaded.site, Endpoints().site);
  EXPECT_EQ(loaded.api_http, Endpoints().api_http);
  // A relative ca_file is joined to the home folder: "data/ca.pem" becomes home_ + "/data/ca.pem".
  EXPECT_EQ(loaded.http.ca_file, home_ + "/data/ca.pem");

  // An absolute path is kept as written.
  ASSERT_TRUE(write_ini_value(file, "service", "ca_file", "/etc/extra.pem"));
  EXPECT_EQ(load_endpoints(home_).http.ca_file, "/etc/extra.pem");

  ASSERT_TRUE(write_ini_value(file, "service", "api_u", "https://127.0.0.1:4443/"));
  ASSERT_TRUE(write_ini_value(file, "service", "ptlogin", "https://127.0.0.1:4443/"));
  ASSERT_TRUE(write_ini_value(file, "service", "graph", "https://127.0.0.1:4444"));
  EXPECT_EQ(load_endpoints(home_).ptlogin, "https://127.0.0.1:4443");
  EXPECT_EQ(load_endpoints(home_).graph, "https://127.0.0.1:4444");
  // Each load reads the file anew, so site_login follows the last value written: "0" turns it off
  // and "1" back on.
  ASSERT_TRUE(write_ini_value(file, "service", "site_login", "0"));
  EXPECT_EQ(load_endpoints(home_).api_u, "https://127.0.0.1:4443");
  EXPECT_FALSE(load_endpoints(home_).site_login);
  ASSERT_TRUE(write_ini_value(file, "service", "site_login", "1"));
  EXPECT_TRUE(load_endpoints(home_).site_login);
}

}  // namespace
}  // namespace zarvex
