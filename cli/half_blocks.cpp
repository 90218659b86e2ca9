/*
 * Turns a grid of QR modules into UTF-8 half-block lines and wraps a line in ANSI colour codes;
 * the login command prints these lines, coloured only when stdout is a terminal.
 */
#include "half_blocks.h"

namespace zarvex::cli {

std::vector<std::string> half_block_lines(const QrModules& modules) {
  std::vector<std::string> lines;
  // A code of 21 rows gives 11 lines, and the eleventh pairs row 20 with a missing row that is
  // drawn light.
  for (int row = 0; row < modules.rows; row += 2) {
    std::string line;
    for (int column = 0; column < modules.columns; ++column) {
      const bool top_light = !modules.at(column, row);
      const bool bottom_light = row + 1 >= modules.rows || !modules.at(column, row + 1);
      if (top_light && bottom_light) {
        line += "\u2588";
      } else if (top_light) {
        line += "\u2580";
      } else if (bottom_light) {
        line += "\u2584";
      } else {
        line += ' ';
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string in_code_colours(const std::string& line) {
  return "\x1b[97;40m" + line + "\x1b[0m";
}

}  // namespace zarvex::cli
