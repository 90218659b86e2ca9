#include "session/cookie_values.h"

#include <vector>

#include "text/text_gbk.h"

namespace zarvex {
namespace {

// The name of one ";"-separated item, blanks around it ignored.
std::string_view item_name(std::string_view item) {
  while (!item.empty() && item.front() == ' ')
    item.remove_prefix(1);
  const std::size_t equals = item.find('=');
  std::string_view name = item.substr(0, equals);
  while (!name.empty() && name.back() == ' ')
    name.remove_suffix(1);
  return name;
}

}  // namespace

std::string with_cookie_value(std::string_view cookie, std::string_view name,
                              std::string_view value) {
  const std::string pair = std::string(name) + "=" + std::string(value);
  std::vector<std::string> items;
  bool set = false;
  for (const std::string& item : gbk_split(cookie, ";")) {
    if (item_name(item) != name) {
      items.push_back(item);
    } else if (!set) {
      // Keeps the blank the item stood after, so a browser's "a=1; b=2" keeps its form.
      const std::size_t lead = item.find_first_not_of(' ');
      items.push_back(item.substr(0, lead == std::string::npos ? 0 : lead) + pair);
      set = true;
    }
  }
  std::string out;
  for (const std::string& item : items) {
    if (item.find_first_not_of(' ') == std::string::npos) continue;  // empty pieces go
    if (!out.empty()) out += ";";
    out += item;
  }
  if (!set) out += (out.empty() ? "" : "; ") + pair;
  return out;
}

}  // namespace zarvex
