// Tests of the symbol images, drawn as paths sized by a font.
#include "ui/symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "surface_pixels.h"

namespace vorn::app::ui {
namespace {

constexpr Symbol kToolbarSymbols[] = {
    Symbol::cursorArrow,        Symbol::rectangle,          Symbol::circle, Symbol::arrowUpRight,
    Symbol::pencilTip,          Symbol::squareGrid3x3,      Symbol::textFormat,
    Symbol::arrowUturnBackward, Symbol::squareAndArrowDown, Symbol::docOnDoc, Symbol::xmark, Symbol::checkmark,
};

// Which pixels of a 40 x 40 surface the symbol covers, drawn in a 24-point
// box at (8, 8).
std::vector<bool> coverage(Symbol symbol, int* outside) {
  testing::TestSurface s(40, 40);
  drawSymbol(s.cr(), symbol, Rect(8, 8, 24, 24), Font{24, FontWeight::semibold}, Color::white());
  std::vector<bool> covered;
  *outside = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool on = s.pixel(x, y).alpha > 0.5;
      covered.push_back(on);
      // Half a line (1.7 points) may stick out of the box.
      if (on && (x < 6 || y < 6 || x >= 34 || y >= 34)) ++*outside;
    }
  }
  return covered;
}

TEST(Symbols, EveryToolbarIconDrawsItsOwnShapeInsideItsBox) {
  std::vector<std::vector<bool>> shapes;
  for (Symbol symbol : kToolbarSymbols) {
    const std::string name(symbolName(symbol));
    EXPECT_EQ(symbolNamed(name), symbol);
    int outside = 0;
    shapes.push_back(coverage(symbol, &outside));
    int inside = 0;
    for (bool on : shapes.back()) inside += on;
    EXPECT_GT(inside, 40) << name;
    EXPECT_EQ(outside, 0) << name;
  }
  // No two icons look alike: each pair differs in many pixels.
  for (std::size_t a = 0; a < shapes.size(); ++a) {
    for (std::size_t b = a + 1; b < shapes.size(); ++b) {
      int differing = 0;
      for (std::size_t i = 0; i < shapes[a].size(); ++i) differing += shapes[a][i] != shapes[b][i];
      EXPECT_GT(differing, 60) << symbolName(kToolbarSymbols[a]) << " / " << symbolName(kToolbarSymbols[b]);
    }
  }
}

TEST(Symbols, DrawingLeavesTheContextAsItWas) {
  testing::TestSurface s(20, 20);
  cairo_set_line_width(s.cr(), 3);
  cairo_set_source_rgb(s.cr(), 1, 0, 0);
  drawSymbol(s.cr(), Symbol::docOnDoc, Rect(2, 2, 16, 16), Font{16}, Color::white());
  EXPECT_EQ(cairo_get_line_width(s.cr()), 3);
  double r = 0, g = 0, b = 0, a = 0;
  cairo_pattern_get_rgba(cairo_get_source(s.cr()), &r, &g, &b, &a);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(cairo_status(s.cr()), CAIRO_STATUS_SUCCESS);
}

}  // namespace
}  // namespace vorn::app::ui
