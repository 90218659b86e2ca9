#pragma once
// Album covers as the cover host serves them: /music/photo_new/T002R300x300M000<album mid>.jpg,
// a 300 × 300 JPEG whose colours follow the album mid, for every album of the catalogue; any
// other name answers 404.

#include <string>
#include <string_view>

namespace httplib {
class Server;
}

namespace zarvex::standin {

// JPEG bytes of the cover of the album with that mid (any mid gives a picture).
std::string cover_jpeg(std::string_view album_mid);

void add_cover_routes(httplib::Server& server);

}  // namespace zarvex::standin
