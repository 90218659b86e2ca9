#include "qr_picture.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace zarvex::cli {
namespace {

// A QR code of version 40 with a wide quiet zone stays far below this.
constexpr png_uint_32 kMaxSide = 4096;

struct Gray {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool dark(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] < 128;
  }
};

std::optional<Gray> decode_gray(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    png_image_free(&image);
    return std::nullopt;
  }
  image.format = PNG_FORMAT_GRAY;
  Gray gray;
  gray.width = static_cast<int>(image.width);
  gray.height = static_cast<int>(image.height);
  gray.pixels.resize(PNG_IMAGE_SIZE(image));
  // A transparent picture is drawn on white, as a page would show it.
  png_color background{255, 255, 255};
  if (!png_image_finish_read(&image, &background, gray.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return gray;
}

}  // namespace

std::optional<QrModules> qr_modules_of_png(std::string_view png) {
  const std::optional<Gray> gray = decode_gray(png);
  if (!gray) return std::nullopt;

  // The finder pattern's top-left corner is the picture's first dark pixel.
  int x0 = -1;
  int y0 = -1;
  for (int y = 0; y < gray->height && x0 < 0; ++y) {
    for (int x = 0; x < gray->width; ++x) {
      if (gray->dark(x, y)) {
        x0 = x;
        y0 = y;
        break;
      }
    }
  }
  if (x0 < 0) return std::nullopt;
  int run = 0;
  while (x0 + run < gray->width && gray->dark(x0 + run, y0))
    ++run;
  if (run < 7) return std::nullopt;
  const double side = run / 7.0;

  // Modules start where the finder's do, so the quiet zone is whole modules as well.
  const double left = x0 - std::round(x0 / side) * side;
  const double top = y0 - std::round(y0 / side) * side;
  QrModules modules;
  modules.columns = static_cast<int>(std::lround((gray->width - left) / side));
  modules.rows = static_cast<int>(std::lround((gray->height - top) / side));
  if (modules.columns < 21 || modules.rows < 21) return std::nullopt;
  modules.dark.resize(static_cast<std::size_t>(modules.columns) *
                      static_cast<std::size_t>(modules.rows));
  for (int row = 0; row < modules.rows; ++row) {
    const int y =
        std::min(gray->height - 1, static_cast<int>(std::floor(top + (row + 0.5) * side)));
    for (int column = 0; column < modules.columns; ++column) {
      const int x =
          std::min(gray->width - 1, static_cast<int>(std::floor(left + (column + 0.5) * side)));
      modules.dark[static_cast<std::size_t>(row) * static_cast<std::size_t>(modules.columns) +
                   static_cast<std::size_t>(column)] = y >= 0 && x >= 0 && gray->dark(x, y);
    }
  }
  return modules;
}

}  // namespace zarvex::cli
