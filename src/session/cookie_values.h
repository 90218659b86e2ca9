#pragma once
// Changing one cookie of a login's cookie text ("name=value; name=value") in place, as the
// service's answers rewrite the site's cookies after a renewal.

#include <string>
#include <string_view>

namespace zarvex {

// The text with cookie `name` set to `value`: its first item gets the new value where it
// stands (later items of the same name go, so the new value is the one sent), or
// "; name=value" is appended when the text has none. Other items keep their order and form.
std::string with_cookie_value(std::string_view cookie, std::string_view name,
                              std::string_view value);

}  // namespace zarvex
