#pragma once
// Where an album's cover picture lives on the cover host.

#include <string>
#include <string_view>

#include "service/endpoints.h"

namespace zarvex {

// endpoints.cover + "/music/photo_new/T002R300x300M000" + album mid + ".jpg"; empty when the
// song names no album mid (it then has no cover).
std::string cover_address(const Endpoints& endpoints, std::string_view album_mid);

}  // namespace zarvex
