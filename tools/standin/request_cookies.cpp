#include "request_cookies.h"

#include <httplib.h>

#include <string_view>

namespace zarvex::standin {

// The cookies of a request's Cookie header, by name (the first of a name wins).
std::map<std::string, std::string> request_cookies(const httplib::Request& req) {
  std::map<std::string, std::string> cookies;
  const std::string header = req.get_header_value("Cookie");
  std::size_t pos = 0;
  while (pos < header.size()) {
    std::size_t end = header.find(';', pos);
    if (end == std::string::npos) end = header.size();
    std::string_view pair(header.data() + pos, end - pos);
    while (!pair.empty() && pair.front() == ' ')
      pair.remove_prefix(1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos) {
      cookies.emplace(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    pos = end + 1;
  }
  return cookies;
}

}  // namespace zarvex::standin
