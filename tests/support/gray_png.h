#pragma once
// Pictures of module matrices for the QR code tests: a matrix drawn as a PNG, and a PNG read
// back as gray pixels (libpng's simplified interface).

#include <png.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarvex::test {

using ModuleMatrix = std::vector<std::vector<bool>>;  // rows of modules, true for dark

struct GrayPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool dark(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)] < 128; }
};

// The matrix as a gray PNG, `scale` pixels a module; with `transparent_light` the light
// modules are transparent instead of white.
inline std::string png_of_modules(const ModuleMatrix& m, int scale,
                                  bool transparent_light = false) {
  const int rows = static_cast<int>(m.size());
  const int columns = rows == 0 ? 0 : static_cast<int>(m[0].size());
  std::vector<std::uint8_t> gray(static_cast<std::size_t>(rows * scale * columns * scale * 2));
  for (int y = 0; y < rows * scale; ++y) {
    for (int x = 0; x < columns * scale; ++x) {
      const bool dark = m[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
      std::uint8_t* pixel = &gray[static_cast<std::size_t>((y * columns * scale + x) * 2)];
      pixel[0] = dark ? 0 : 255;
      pixel[1] = dark || !transparent_light ? 255 : 0;
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(columns * scale);
  image.height = static_cast<png_uint_32>(rows * scale);
  image.format = PNG_FORMAT_GA;
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, gray.data(), 0, nullptr)) return {};
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, gray.data(), 0, nullptr))
    return {};
  bytes.resize(size);
  return bytes;
}

inline std::optional<GrayPicture> gray_of_png(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  image.format = PNG_FORMAT_GRAY;
  GrayPicture picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return picture;
}

}  // namespace zarvex::test
