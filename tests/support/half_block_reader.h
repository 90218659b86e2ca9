#pragma once
// Reads a QR code drawn with Unicode half blocks back into its modules: each character is two
// modules of one column, its ink light and its background dark ("█" both light, "▀" top light,
// "▄" bottom light, " " both dark). Colour codes around a line are skipped.

#include <string>
#include <vector>

namespace zarvex::test {

// Rows of modules, true for dark; empty when a line holds another character.
inline std::vector<std::vector<bool>> read_half_blocks(const std::vector<std::string>& lines) {
  std::vector<std::vector<bool>> rows;
  for (std::string line : lines) {
    // Colour codes: ESC [ … m.
    for (std::size_t esc = line.find('\x1b'); esc != std::string::npos; esc = line.find('\x1b')) {
      const std::size_t m = line.find('m', esc);
      if (m == std::string::npos) return {};
      line.erase(esc, m - esc + 1);
    }
    std::vector<bool> top;
    std::vector<bool> bottom;
    for (std::size_t i = 0; i < line.size();) {
      if (line[i] == ' ') {
        top.push_back(true);
        bottom.push_back(true);
        i += 1;
        continue;
      }
      const std::string glyph = line.substr(i, 3);
      if (glyph == "\u2588") {
        top.push_back(false);
        bottom.push_back(false);
      } else if (glyph == "\u2580") {
        top.push_back(false);
        bottom.push_back(true);
      } else if (glyph == "\u2584") {
        top.push_back(true);
        bottom.push_back(false);
      } else {
        return {};
      }
      i += 3;
    }
    rows.push_back(top);
    rows.push_back(bottom);
  }
  return rows;
}

}  // namespace zarvex::test
