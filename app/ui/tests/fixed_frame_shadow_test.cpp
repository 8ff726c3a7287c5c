// Tests of fixed frames, symbol names, and backgrounds with help text and shadows.
#include <gtest/gtest.h>

#include "surface_pixels.h"
#include "ui/draw.h"
#include "ui/layout.h"
#include "ui/symbols.h"

namespace vorn::app::ui {
namespace {

TEST(FixedFrame, TakesItsSizeAndCentresTheContent) {
  FixedTextMeasurer fixed;
  const View v = hstack(VAlign::center, 2,
                        {text("xx", Font{10}, Color::black()).id("t").frame(Size{30, 24}).id("f"),
                         spacer().frame(Size{12, 12}).id("dot"),
                         text("xxxxxxxxxx", Font{10}, Color::black()).frame(Size{20, 6}).id("small")});
  const Layout l = Layout::compute(v, std::nullopt, &fixed);
  EXPECT_EQ(l.size(), (Size{30 + 2 + 12 + 2 + 20, 24}));
  EXPECT_EQ(l.find("f").front()->frame, Rect(0, 0, 30, 24));
  EXPECT_EQ(l.find("t").front()->frame, Rect(10, 5.75, 10, 12.5));
  EXPECT_EQ(l.find("dot").front()->frame, Rect(32, 6, 12, 12));
  // Content larger than the frame overflows it, centred.
  EXPECT_EQ(l.find("small").front()->frame, Rect(46, 9, 20, 6));
  // A wider proposal does not stretch fixed frames.
  EXPECT_EQ(Layout::compute(v, 200.0, &fixed).find("dot").front()->frame.size, (Size{12, 12}));
}

TEST(Symbols, NamesRoundTrip) {
  for (int i = 0; i <= static_cast<int>(Symbol::checkmark); ++i) {
    const auto s = static_cast<Symbol>(i);
    EXPECT_EQ(symbolNamed(symbolName(s)), s) << symbolName(s);
  }
  EXPECT_EQ(symbolName(Symbol::pencilTip), "pencil.tip");
  EXPECT_EQ(symbolNamed("pencil"), std::nullopt);
}

TEST(Background, HelpTextAndShadowBeyondTheShape) {
  const View v = spacer()
                     .frame(Size{20, 20})
                     .background(RoundedRect{4}, Fill::solid(Color::white()),
                                 Shadow{Color::black(0.5), 8, Point{0, 4}})
                     .help("tip");
  EXPECT_EQ(v.node().help, "tip");
  ASSERT_TRUE(v.node().shadow.has_value());
  const Layout l = Layout::compute(v);
  EXPECT_EQ(l.size(), (Size{20, 20}));

  testing::TestSurface surface(60, 60);
  cairo_translate(surface.cr(), 20, 20);
  draw(l, surface.cr());
  EXPECT_EQ(surface.pixel(30, 30), Color::white());
  // Below the shape (the shadow falls 4 points down): dark and translucent,
  // fading outwards; nothing far away.
  const Color near = surface.pixel(30, 42);
  const Color far = surface.pixel(30, 47);
  EXPECT_GT(near.alpha, far.alpha);
  EXPECT_GT(far.alpha, 0.0);
  EXPECT_LT(near.alpha, 0.5 + 1e-9);
  EXPECT_EQ(near.red, 0.0);
  EXPECT_EQ(surface.pixel(30, 2).alpha, 0.0);
}

}  // namespace
}  // namespace vorn::app::ui
