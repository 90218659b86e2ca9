#pragma once
// A QR code drawn in a terminal with Unicode half blocks: one character for two rows of
// modules, so the code keeps its square shape. Light modules are the characters' ink and dark
// ones the background ("█" both light, "▀" top light, "▄" bottom light, " " both dark); on a
// terminal the lines are wrapped in a white-on-black colour so the code reads the same on a
// light or a dark terminal.

#include <string>
#include <vector>

#include "qr_picture.h"

namespace zarvex::cli {

// One line (UTF-8) per two rows of modules; a last row without a partner is drawn over a
// light row, as the quiet zone would continue.
std::vector<std::string> half_block_lines(const QrModules& modules);

// `line` between the colour codes that make its ink white and its background black.
std::string in_code_colours(const std::string& line);

}  // namespace zarvex::cli
