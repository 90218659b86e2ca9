/*
 * Builds an album's cover address on the cover host, or nothing when the mid is empty.
 */
#include "service/cover_address.h"

namespace zarvex {

std::string cover_address(const Endpoints& endpoints, std::string_view album_mid) {
  if (album_mid.empty()) return {};
  return endpoints.cover + "/music/photo_new/T002R300x300M000" + std::string(album_mid) + ".jpg";
}

}  // namespace zarvex
