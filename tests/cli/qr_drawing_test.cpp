// The QR code of the terminal's login: a picture's modules read with libpng, whatever its
// scale and quiet zone, and drawn with half blocks that read back to the same modules.

#include <gtest/gtest.h>

#include <random>

#include "half_blocks.h"
#include "qr_picture.h"
#include "support/gray_png.h"
#include "support/half_block_reader.h"

namespace zarvex::cli {
namespace {

using Matrix = test::ModuleMatrix;

// A code-like matrix of `side` modules: the three finder patterns and scattered data.
Matrix code_like(int side, unsigned seed) {
  Matrix m(static_cast<std::size_t>(side), std::vector<bool>(static_cast<std::size_t>(side)));
  std::mt19937 random(seed);
  for (auto& row : m)
    for (std::size_t x = 0; x < row.size(); ++x)
      row[x] = random() % 2 == 0;
  const auto finder = [&](int left, int top) {
    for (int y = -1; y <= 7; ++y) {
      for (int x = -1; x <= 7; ++x) {
        if (left + x < 0 || top + y < 0 || left + x >= side || top + y >= side) continue;
        const bool ring = x == 0 || x == 6 || y == 0 || y == 6;
        const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
        const bool inside = x >= 0 && x <= 6 && y >= 0 && y <= 6;
        m[static_cast<std::size_t>(top + y)][static_cast<std::size_t>(left + x)] =
            inside && (ring || core);
      }
    }
  };
  finder(0, 0);
  finder(side - 7, 0);
  finder(0, side - 7);
  return m;
}

Matrix with_margin(const Matrix& m, int margin) {
  const std::size_t side = m.size() + 2 * static_cast<std::size_t>(margin);
  Matrix out(side, std::vector<bool>(side, false));
  for (std::size_t y = 0; y < m.size(); ++y)
    for (std::size_t x = 0; x < m.size(); ++x)
      out[y + static_cast<std::size_t>(margin)][x + static_cast<std::size_t>(margin)] = m[y][x];
  return out;
}

Matrix matrix_of(const QrModules& modules) {
  Matrix m(static_cast<std::size_t>(modules.rows),
           std::vector<bool>(static_cast<std::size_t>(modules.columns)));
  for (int y = 0; y < modules.rows; ++y)
    for (int x = 0; x < modules.columns; ++x)
      m[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = modules.at(x, y);
  return m;
}

TEST(QrDrawing, PicturesAreReadModuleByModuleWithTheirQuietZone) {
  struct Case {
    int side;
    int margin;
    int scale;
    bool transparent;
  };
  const Case cases[] = {
      {21, 4, 3, false}, {25, 0, 1, false}, {29, 2, 5, true}, {33, 1, 2, false}, {25, 4, 7, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.side << " modules, margin " << c.margin << ", scale " << c.scale);
    const Matrix expected = with_margin(code_like(c.side, static_cast<unsigned>(c.side)), c.margin);
    const std::string png = test::png_of_modules(expected, c.scale, c.transparent);
    ASSERT_FALSE(png.empty());
    const std::optional<QrModules> modules = qr_modules_of_png(png);
    ASSERT_TRUE(modules);
    EXPECT_EQ(matrix_of(*modules), expected);

    // Drawn and read back: the same modules (an odd row count ends over a light row).
    const std::vector<std::string> lines = half_block_lines(*modules);
    EXPECT_EQ(lines.size(), (expected.size() + 1) / 2);
    Matrix drawn = test::read_half_blocks(lines);
    ASSERT_EQ(drawn.size(), expected.size() + expected.size() % 2);
    if (expected.size() % 2 == 1) {
      EXPECT_EQ(drawn.back(), std::vector<bool>(expected.size(), false));
      drawn.pop_back();
    }
    EXPECT_EQ(drawn, expected);
    EXPECT_EQ(test::read_half_blocks({in_code_colours(lines[0])})[0], drawn[0]);
  }
}

TEST(QrDrawing, WhatIsNoCodePictureIsRefused) {
  EXPECT_FALSE(qr_modules_of_png(""));
  EXPECT_FALSE(qr_modules_of_png("not a picture at all"));
  const Matrix blank(25, std::vector<bool>(25, false));
  EXPECT_FALSE(qr_modules_of_png(test::png_of_modules(blank, 3)));
  // A dark run too short to be a finder.
  Matrix dot = blank;
  dot[3][3] = true;
  EXPECT_FALSE(qr_modules_of_png(test::png_of_modules(dot, 3)));
}

}  // namespace
}  // namespace zarvex::cli
