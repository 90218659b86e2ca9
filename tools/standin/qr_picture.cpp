/*
 * Encodes a text as a QR code with libqrencode and paints its modules black on an opaque white
 * RGBA canvas, which encode_png_rgba turns into PNG bytes.
 */
#include "qr_picture.h"

#include <qrencode.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "png_writer.h"

namespace zarvex::standin {

std::string qr_code_png(const std::string& text, int scale, int margin) {
  // The unique_ptr frees the code with QRcode_free on every return; version 0 lets the library
  // choose the smallest version.
  const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  // A failed encoding, scale below 1 or negative margin gives an empty string.
  if (!code || scale < 1 || margin < 0) return {};
  // Example: a 25-module code, margin 4, scale 3 gives 33 modules and a 99-pixel square.
  const int modules = code->width + 2 * margin;
  const int side = modules * scale;
  std::vector<std::uint8_t> rgba(
      static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4, 255);
  for (int y = 0; y < side; ++y) {
    const int row = y / scale - margin;
    for (int x = 0; x < side; ++x) {
      const int column = x / scale - margin;
      // Margin pixels map outside the code and stay white; libqrencode marks dark modules in bit
      // 0.
      const bool dark = row >= 0 && column >= 0 && row < code->width && column < code->width &&
                        (code->data[row * code->width + column] & 1) != 0;
      if (!dark) continue;
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                              static_cast<std::size_t>(x)) *
                             4;
      rgba[at] = rgba[at + 1] = rgba[at + 2] = 0;
    }
  }
  return encode_png_rgba(side, side, rgba);
}

}  // namespace zarvex::standin
