#pragma once
// The modules of a QR code picture: the PNG the account service sends, read with libpng, cut
// into its square modules (dark or light), the light quiet zone around the code kept as the
// picture has it.

#include <optional>
#include <string_view>
#include <vector>

namespace zarvex::cli {

struct QrModules {
  int columns = 0;
  int rows = 0;
  std::vector<bool> dark;  // row by row from the top

  bool at(int column, int row) const {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return false;
    return dark[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
                static_cast<std::size_t>(column)];
  }
};

// The modules of a PNG picture of a QR code. The module's side is read from the top-left
// finder pattern (seven modules wide), the first dark pixel of the picture; each module is
// sampled at its middle. nullopt when the bytes are no PNG, or the picture holds no finder.
std::optional<QrModules> qr_modules_of_png(std::string_view png);

}  // namespace zarvex::cli
