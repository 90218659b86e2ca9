/*
 * Serves album covers. The route checks that the requested mid belongs to an album of the
 * catalogue, then answers with a 300 × 300 JPEG that cover_jpeg draws from a hash of that mid.
 */
#include "cover_picture.h"

#include <httplib.h>

// libjpeg's header needs the C declarations of FILE and size_t before it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "catalogue.h"
#include "hashes.h"

namespace zarvex::standin {
namespace {

constexpr int kSide = 300;

// Scans every song, études included, for an album with that mid.
bool catalogue_album(std::string_view mid) {
  for (const Song& song : Catalogue::instance().songs()) {
    if (song.album.mid == mid) return true;
  }
  return false;
}

}  // namespace

std::string cover_jpeg(std::string_view album_mid) {
  // Two colours from the mid, in diagonal bands: covers of different albums look different.
  const std::uint32_t h = fnv1a32(album_mid);
  const std::uint8_t a[3] = {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(h >> 8),
                             static_cast<std::uint8_t>(h >> 16)};
  // The second colour is the byte-wise complement of the first, so the bands always contrast: 0x20
  // becomes 0xDF.
  const std::uint8_t b[3] = {static_cast<std::uint8_t>(255 - a[0]),
                             static_cast<std::uint8_t>(255 - a[1]),
                             static_cast<std::uint8_t>(255 - a[2])};
  std::vector<std::uint8_t> row(kSide * 3);

  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates the output buffer and sets size when compression finishes; the buffer is
  // released with free below.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Defaults are chosen from in_color_space, so the colour space must be set before this call.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      // Draws diagonal bands 50 pixels wide. Pixel (30, 30) has (30 + 30) / 50 = 1, which is odd,
      // so it takes the second colour.
      const std::uint8_t* c = ((x + y) / 50) % 2 == 0 ? a : b;
      for (int k = 0; k < 3; ++k)
        row[static_cast<std::size_t>(x * 3 + k)] = c[k];
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

void add_cover_routes(httplib::Server& server) {
  server.Get(R"(/music/photo_new/T002R300x300M000([0-9A-Za-z]+)\.jpg)",
             [](const httplib::Request& request, httplib::Response& response) {
               const std::string mid = request.matches[1];
               // An album mid that isn't in the catalogue gets 404 with no body.
               if (!catalogue_album(mid)) {
                 response.status = 404;
                 return;
               }
               response.set_content(cover_jpeg(mid), "image/jpeg");
             });
}

}  // namespace zarvex::standin
