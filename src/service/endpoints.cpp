/*
 * Reads the settings file's service section into Endpoints. Each table key's value is converted
 * from UTF-8 to GBK and replaces its default only when non-empty. site_login and ca_file are then
 * read on their own.
 */
#include "service/endpoints.h"

#include "platform/codepage.h"
#include "settings/ini_file.h"
#include "settings/settings.h"
#include "text/text_codecs.h"

namespace zarvex {
namespace {

// A key of the settings file's "service" section and the address it sets. A base address loses
// its trailing "/" so that request paths can be appended to it.
struct EndpointKey {
  const char* key;
  // A pointer to the Endpoints string the key sets, so one loop fills every address.
  std::string Endpoints::*member;
  bool base;
};

constexpr EndpointKey endpoint_keys[] = {
    {"api_https", &Endpoints::api_https, true},
    {"api_http", &Endpoints::api_http, true},
    {"media", &Endpoints::media, true},
    {"site", &Endpoints::site, true},
    {"login", &Endpoints::login, true},
    {"avatar", &Endpoints::avatar, true},
    {"api_u", &Endpoints::api_u, true},
    {"cover", &Endpoints::cover, true},
    {"ptlogin", &Endpoints::ptlogin, true},
    {"graph", &Endpoints::graph, true},
    {"cookie_hosts", &Endpoints::cookie_hosts, false},
    {"announce", &Endpoints::announce, false},
    {"maker_site", &Endpoints::maker_site, false},
};

}  // namespace

Endpoints load_endpoints(const std::string& program_folder) {
  return load_endpoints(portable_places(program_folder));
}

Endpoints load_endpoints(const Places& places) {
  Endpoints endpoints;
  const IniEntries service = read_ini_section(places.settings_file, "service", IniTextForm::utf8);
  for (const EndpointKey& entry : endpoint_keys) {
    const std::string text = gbk_from_utf8(ini_entry_value(service, entry.key));
    const std::string_view value = entry.base ? without_trailing_slashes(text) : text;
    // A missing key reads as empty text, so the built-in address stays.
    if (!value.empty()) endpoints.*entry.member = std::string(value);
  }

  // Any value but exactly "0", an absent key included, keeps site login on.
  endpoints.site_login = ini_entry_value(service, "site_login") != "0";

  std::string ca_file = ini_entry_value(service, "ca_file");
  // A path not starting with "/" is joined to the base folder, so "certs/ca.pem" becomes
  // base_folder + "/certs/ca.pem". Unlike the addresses, it is not converted to GBK.
  if (!ca_file.empty() && ca_file.front() != '/') ca_file = places.base_folder + "/" + ca_file;
  endpoints.http.ca_file = std::move(ca_file);
  return endpoints;
}

}  // namespace zarvex
