// Tests of laying a view tree out.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "surface_pixels.h"
#include "ui/draw.h"
#include "ui/pango_text.h"

namespace vorn::app::ui {
namespace {

// Every text in these tests is drawn in this colour, so only sizes and frames vary between cases.
const Color kInk = Color::black();

// Each test runs with a FixedTextMeasurer installed, so text sizes come from counting characters
// and do not depend on the fonts installed on the machine.
class LayoutTest : public ::testing::Test {
 protected:
  FixedTextMeasurer fixed;
  // This member is declared after `fixed`, so it is built after it and destroyed before it. Its
  // destructor puts back the previous default measurer, so that default never points at a measurer
  // that has already been destroyed.
  ScopedTextMeasurer scope{fixed};

  // A text of `units` full-size characters at size 10: 10 * units wide, 12.5 high.
  static View block(int units, std::string name = {}) {
    // Each 'x' is below U+0080 and so counts half the font size. For example, block(3) gives six
    // characters, which is 3 units of 10, so 30 wide. An empty name leaves the view unnamed.
    return text(std::string(static_cast<std::size_t>(units) * 2, 'x'), Font{10}, kInk).id(std::move(name));
  }
  static Rect frameOf(const Layout& l, std::string_view name) {
    const auto found = l.find(name);
    // Returns a null rect when no node has the name, so a misspelt id fails the comparison instead
    // of calling front() on an empty result.
    return found.empty() ? Rect::null() : found.front()->frame;
  }
};

TEST_F(LayoutTest, StacksAddSpacingAndAlignTheirChildren) {
  // The row is as tall as its tallest child: "xx" at size 20 is 20 wide and 25 high. Centring
  // places the 12.5-high blocks at (25 - 12.5) / 2 = 6.25. Along x, a starts at 0, b at 20 + 6 =
  // 26 and c at 26 + 20 + 6 = 52.
  const View h = hstack(VAlign::center, 6, {block(2, "a"), text("xx", Font{20}, kInk).id("b"), block(1, "c")});
  const Layout l = Layout::compute(h);
  EXPECT_EQ(l.size(), (Size{20 + 6 + 20 + 6 + 10, 25}));
  EXPECT_EQ(frameOf(l, "a"), Rect(0, 6.25, 20, 12.5));
  EXPECT_EQ(frameOf(l, "b"), Rect(26, 0, 20, 25));
  EXPECT_EQ(frameOf(l, "c"), Rect(52, 6.25, 10, 12.5));

  struct Case {
    HAlign align;
    double x;
  } cases[] = {{HAlign::leading, 0}, {HAlign::center, 15}, {HAlign::trailing, 30}};
  // The column is as wide as its widest child, 40. The 10-wide child therefore sits at 0, at (40 -
  // 10) / 2 = 15 or at 30. It starts below the first block and the spacing, at 12.5 + 4 = 16.5.
  for (const Case& c : cases) {
    const Layout v = Layout::compute(vstack(c.align, 4, {block(4, "wide"), block(1, "narrow")}));
    EXPECT_EQ(v.size(), (Size{40, 12.5 * 2 + 4}));
    EXPECT_EQ(frameOf(v, "narrow"), Rect(c.x, 16.5, 10, 12.5)) << static_cast<int>(c.align);
  }
}

TEST_F(LayoutTest, PaddingBackgroundAndOverlayWrapTheirContent) {
  // The insets are top 1, leading 4, bottom 3 and trailing 2. The width is 30 + 4 + 2 = 36 and the
  // height is 12.5 + 1 + 3 = 16.5, and the text lands at (leading, top). Background and overlay
  // add no size.
  const View v = block(3, "t")
                     .padding({1, 4, 3, 2})
                     .background(RoundedRect{4}, Fill::solid(Color::white()))
                     .overlay(RoundedRect{4}, kInk, 1)
                     .id("outer");
  const Layout l = Layout::compute(v);
  EXPECT_EQ(l.size(), (Size{36, 16.5}));
  EXPECT_EQ(frameOf(l, "t"), Rect(4, 1, 30, 12.5));
  EXPECT_EQ(fittingSize(v), l.size());
}

TEST_F(LayoutTest, SpacerPushesLaterChildrenToTheEdgeOfAWiderStack) {
  // The row alone is as wide as its content; inside a column it takes the
  // column's width and the spacer absorbs the rest.
  const View row = hstack(VAlign::center, 8, {block(1, "left"), spacer(), block(1, "right")});
  // A spacer with no minimum adds zero width on its own, but the stack spacing is still added on
  // both sides of it.
  EXPECT_EQ(fittingSize(row).width, 10 + 8 + 0 + 8 + 10);
  // block(10) makes the column 100 wide. The row is stretched to match, and its spacer takes the
  // 100 - 36 = 64 left over, which pushes "right" to the edge.
  const Layout l = Layout::compute(vstack(HAlign::leading, 0, {row, block(10, "long")}));
  EXPECT_EQ(l.size().width, 100);
  EXPECT_EQ(frameOf(l, "left").minX(), 0);
  EXPECT_EQ(frameOf(l, "right").maxX(), 100);
}

TEST_F(LayoutTest, FramesSetMinimumWidthAndStretchInfiniteOnes) {
  // The outer frame sets a minimum width of 180. Each cell's infinite maximum takes all 180, while
  // the 20-wide text inside "cell1" stays at the leading edge.
  const View cells = vstack(HAlign::leading, 3,
                            {block(2, "short").frame(0, infinity, HAlign::leading).id("cell1"),
                             block(5).frame(0, infinity, HAlign::leading).id("cell2")})
                         .frame(180, 0);
  const Layout l = Layout::compute(cells);
  EXPECT_EQ(l.size().width, 180);
  EXPECT_EQ(frameOf(l, "cell1"), Rect(0, 0, 180, 12.5));
  EXPECT_EQ(frameOf(l, "cell2").width(), 180);
  EXPECT_EQ(frameOf(l, "short"), Rect(0, 0, 20, 12.5));

  // Content wider than the minimum sets the width; a centred frame centres it.
  EXPECT_EQ(fittingSize(block(30).frame(180, 0)).width, 300);
  // The frame uses the default centre alignment, so the 20-wide text starts at (60 - 20) / 2 = 20.
  const Layout centred = Layout::compute(block(2, "t").frame(60, 0));
  EXPECT_EQ(frameOf(centred, "t").minX(), 20);

  // A given width larger than the content widens only flexible views.
  EXPECT_EQ(Layout::compute(block(2), 100).size().width, 20);
  EXPECT_EQ(Layout::compute(block(2).frame(0, infinity), 100).size().width, 100);
}

TEST_F(LayoutTest, ClicksReachTheInnermostEnabledButton) {
  int outer = 0;
  int inner = 0;
  int dimmed = 0;
  // The three 20-wide blocks sit at x 0–20 ("in"), 20–40 ("off") and 40–60 (the plain block), with
  // no spacing. So x = 45 hits only the outer button, and x = 61 lies past the row's width.
  const View v = button(hstack(VAlign::center, 0,
                               {button(block(2, "in"), [&] { ++inner; }),
                                button(block(2, "off"), [&] { ++dimmed; }, true), block(2)}),
                        [&] { ++outer; });
  const Layout l = Layout::compute(v);
  EXPECT_TRUE(l.click({5, 5}));
  EXPECT_FALSE(l.click({25, 5}));  // disabled: nothing runs, not even the outer one
  EXPECT_TRUE(l.click({45, 5}));
  EXPECT_FALSE(l.click({61, 5}));  // outside everything
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(dimmed, 0);
  EXPECT_EQ(outer, 1);
  // Hit testing still finds the disabled button; click() checks that flag and then runs no action
  // at all.
  ASSERT_NE(l.buttonAt({25, 5}), nullptr);
  EXPECT_TRUE(l.buttonAt({25, 5})->node->disabled);
}

// "ab" is two half units, so 10 wide. Each CJK character is one full unit. For the cut sequence,
// the lead byte asks for three bytes but only two remain, so each byte counts as one unit, giving
// 20.
TEST_F(LayoutTest, FixedMeasurerCountsCodePoints) {
  FixedTextMeasurer m;
  EXPECT_EQ(m.measure("ab", Font{10}), (Size{10, 12.5}));
  EXPECT_EQ(m.measure("中文", Font{10}), (Size{20, 12.5}));
  EXPECT_EQ(m.measure("\xE4\xB8", Font{10}).width, 20);  // cut sequence: a unit per byte
}

// This test uses the real Pango measurer and the installed fonts. A CJK glyph at size 20 is
// expected to be roughly 20 wide, and two glyphs about twice one.
TEST(PangoText, MeasuresChineseWithRealGlyphs) {
  PangoTextMeasurer m;
  const Size one = m.measure("中", Font{20});
  const Size two = m.measure("中文", Font{20});
  EXPECT_NEAR(two.width, 2 * one.width, 0.5);
  EXPECT_GT(one.width, 15);
  EXPECT_LT(one.width, 25);
  EXPECT_GT(m.measure("ni", Font{20, FontWeight::bold}).width, 0);
  // The installed CJK face has the glyphs: none drawn as a missing box.
  for (const FontDesign d : {FontDesign::standard, FontDesign::monospaced, FontDesign::rounded}) {
    // This builds the same layout that drawing uses, for each font design, and checks that none of
    // its glyphs falls back to a missing-glyph box.
    const PangoLayoutPtr layout = makeTextLayout("候选词繁體 Enter 英文", Font{15, FontWeight::semibold, d});
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout.get()), 0);
  }
}

TEST(PangoText, SurvivesUnsafeSizesAndInvalidText) {
  PangoTextMeasurer m;
  // Zero, negative, NaN, infinite and huge font sizes must all still give finite sizes.
  for (const double size : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity(), 1e12}) {
    const Size s = m.measure("中a", Font{size});
    EXPECT_TRUE(std::isfinite(s.width) && std::isfinite(s.height)) << size;
  }
  // The string is built with an explicit length of 6, so the embedded NUL is kept along with the
  // invalid bytes, and Pango must still measure it.
  EXPECT_GT(m.measure(std::string("a\xFF\xFE" "b\0c", 6), Font{12}).width, 0);
}

TEST(Draw, FillsBackgroundsAndDrawsTextAndSymbols) {
  const Color fill = Color::rgb(0.16, 0.50, 0.95);
  const View v = hstack(VAlign::center, 4,
                        {text("中文", Font{20}, Color::white()).id("t"),
                         symbol(Symbol::chevronRight, Font{11, FontWeight::semibold}, Color::white()).id("s")})
                     .padding(EdgeInsets::all(6))
                     .background(RoundedRect{6}, Fill::solid(fill))
                     .overlay(RoundedRect{6}, Color::rgb(1, 0, 0), 1);
  const Layout l = Layout::compute(v);
  // The surface is sized to the layout size rounded up, so fractional sizes are not cut off.
  testing::TestSurface s(static_cast<int>(std::ceil(l.size().width)), static_cast<int>(std::ceil(l.size().height)));
  draw(l, s.cr());
  // Corners stay outside the rounded fill; the edge carries the stroke; the
  // padding carries the fill.
  EXPECT_EQ(s.pixel(0, 0).alpha, 0);
  EXPECT_TRUE(testing::TestSurface::near(s.pixel(static_cast<int>(l.size().width / 2), 0), Color::rgb(1, 0, 0), 0.05));
  EXPECT_TRUE(testing::TestSurface::near(s.pixel(3, static_cast<int>(l.size().height / 2)), fill, 0.02));
  const Rect t = l.find("t").front()->frame;
  // Over 40 pixels in the text's frame differ from the fill, which shows that glyphs were actually
  // drawn.
  EXPECT_GT(s.pixelsUnlike(fill, static_cast<int>(t.minX()), static_cast<int>(t.minY()), static_cast<int>(t.maxX()),
                           static_cast<int>(t.maxY())),
            40);
  const Rect sym = l.find("s").front()->frame;
  // The symbol's frame may be fractional, so its far edges are rounded up. It is small, so a lower
  // pixel count is required.
  EXPECT_GT(s.pixelsUnlike(fill, static_cast<int>(sym.minX()), static_cast<int>(sym.minY()),
                           static_cast<int>(std::ceil(sym.maxX())), static_cast<int>(std::ceil(sym.maxY()))),
            4);
}

}  // namespace
}  // namespace vorn::app::ui
