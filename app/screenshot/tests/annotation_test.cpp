// Tests of the screenshot editor's vocabulary and marks.
#include "screenshot/annotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <nlohmann/json.hpp>

#include "marks.h"

namespace vorn::app {
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;

// Each tool's enum value equals its position in kAllScreenshotTools, and its raw value round-trips
// through screenshotToolFromRawValue and through JSON in both directions.
TEST(ScreenshotTool, RawValuesSymbolsAndNamesInDeclarationOrder) {
  const char* raw[] = {"select", "rectangle", "ellipse", "arrow", "pen", "mosaic", "text"};
  const char* symbols[] = {"cursorarrow", "rectangle", "circle", "arrow.up.right",
                           "pencil.tip", "square.grid.3x3", "textformat"};
  for (std::size_t i = 0; i < kAllScreenshotTools.size(); ++i) {
    const ScreenshotTool tool = kAllScreenshotTools[i];
    EXPECT_EQ(static_cast<std::size_t>(tool), i);
    EXPECT_EQ(rawValue(tool), raw[i]);
    EXPECT_EQ(symbolName(tool), symbols[i]);
    EXPECT_EQ(screenshotToolFromRawValue(raw[i]), tool);
    // Only the select tool is not an annotation.
    EXPECT_EQ(isAnnotation(tool), tool != ScreenshotTool::select);
    EXPECT_EQ(nlohmann::json(tool), raw[i]);
    EXPECT_EQ(nlohmann::json(raw[i]).get<ScreenshotTool>(), tool);
  }
  EXPECT_EQ(displayName(ScreenshotTool::select), "选择 / 移动 (V)");
  EXPECT_EQ(displayName(ScreenshotTool::mosaic), "马赛克 (M)");
  // Matching is exact: a raw value that differs only in case is not found.
  EXPECT_EQ(screenshotToolFromRawValue("Select"), std::nullopt);
  EXPECT_EQ(screenshotToolFromRawValue(""), std::nullopt);
  // An unknown raw value in JSON throws rather than giving a default tool.
  EXPECT_THROW(nlohmann::json("lasso").get<ScreenshotTool>(), nlohmann::json::exception);
}

TEST(ScreenshotColor, ReadsHexText) {
  // The fallback: every text that cannot be read gives red, as the table's cases show for empty,
  // blank, non-hex, signed, spaced and over-32-bit text.
  const ScreenshotColor red = screenshot_palette::red;
  struct Case {
    const char* text;
    ScreenshotColor expected;
  } cases[] = {
      {" #ff9500\n", screenshot_palette::orange},
      {"\xE3\x80\x80" "0A84FF\t", screenshot_palette::blue},  // ideographic space
      {"FF9500", screenshot_palette::orange},
      {"80FF0000", ScreenshotColor(1, 0, 0, 128 / 255.0)},
      {"#80FF0000", ScreenshotColor(1, 0, 0, 128 / 255.0)},
      {"zzFF0000", ScreenshotColor(1, 0, 0, 1)},          // bad alpha: alpha 1, colour of the rest
      {"\xC3\xA9" "zFF0000", ScreenshotColor(1, 0, 0, 1)},  // eight characters, not eight bytes
      {"FFF", ScreenshotColor(0, 15 / 255.0, 1, 1)},
      {"1FF9500", ScreenshotColor::rgb(0xFF9500)},        // bits above 23 are ignored
      {"00000000FF9500", ScreenshotColor::rgb(0xFF9500)},  // leading zeros: the value still fits
      {"", red},
      {"   ", red},
      {"#", red},
      {"orange", red},
      {"+FF9500", red},
      {"FF 9500", red},
      {"100000000", red},  // over 32 bits
      {"80zzzzzz", ScreenshotColor(1.0 * 0xFF / 255, 0x3B / 255.0, 0x30 / 255.0, 128 / 255.0)},
  };
  // With eight characters, an unreadable alpha pair gives alpha 1, and an unreadable colour part
  // keeps the fallback's colour components while taking the readable alpha.
  for (const Case& c : cases) {
    EXPECT_EQ(ScreenshotColor(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(ScreenshotColor, HexWritesRoundedClampedComponents) {
  // Alpha is not written, and components are rounded: 0.5 * 255 = 127.5 gives 128, which is 80.
  EXPECT_EQ(ScreenshotColor(0.5, 0.5, 0.5, 0.2).hex(), "808080");
  EXPECT_EQ(ScreenshotColor(0, 0, 0, 1).hex(), "000000");
  // Out-of-range components stay two digits and read back as the nearest
  // colour in range.
  EXPECT_EQ(ScreenshotColor(1.5, -0.2, 2, 1).hex(), "FF00FF");
  // NaN writes as 00, plus infinity as FF and minus infinity as 00.
  EXPECT_EQ(ScreenshotColor(std::nan(""), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), 1)
                .hex(),
            "00FF00");
  // Reading back the written text: 1.5 becomes FF, -0.2 becomes 00, 0.25 * 255 = 63.75 rounds to
  // 64, so the result is 0xFF0040.
  EXPECT_EQ(ScreenshotColor(ScreenshotColor(1.5, -0.2, 0.25, 1).hex()), ScreenshotColor::rgb(0xFF0040));
  const char* hexes[] = {"FF3B30", "FF9500", "FFCC00", "34C759", "0A84FF", "BF5AF2", "1C1C1E", "FFFFFF"};
  // All eight palette entries match their hex text, write it back unchanged, and give their own
  // position as the palette index.
  for (std::size_t i = 0; i < 8; ++i) {
    const ScreenshotColor& entry = ScreenshotColor::palette()[i];
    EXPECT_EQ(entry, ScreenshotColor(hexes[i]));
    EXPECT_EQ(entry.hex(), hexes[i]);
    EXPECT_EQ(ScreenshotColor::paletteIndex(entry), static_cast<int>(i));
  }
}

// Only an exact match in all four components finds an entry; a colour that matches no entry gets 0
// here, the same as the first entry.
TEST(ScreenshotColor, PaletteIndexNeedsAllFourComponents) {
  EXPECT_EQ(ScreenshotColor::paletteIndex(screenshot_palette::blue), 4);
  ScreenshotColor translucentBlue = screenshot_palette::blue;
  translucentBlue.alpha = 0.5;
  EXPECT_EQ(ScreenshotColor::paletteIndex(translucentBlue), 0);
  EXPECT_EQ(ScreenshotColor::paletteIndex(ScreenshotColor(0.1, 0.2, 0.3, 1)), 0);
}

// Four named numbers; key order and extra keys do not matter, while a missing key, a string value,
// an array or a plain string all throw.
TEST(ScreenshotColor, JsonObjectWithFourNumbers) {
  const ScreenshotColor c(0.25, 0.5, 0.75, 0.125);
  const nlohmann::json j = c;
  EXPECT_EQ(j, nlohmann::json::parse(R"({"red":0.25,"green":0.5,"blue":0.75,"alpha":0.125})"));
  EXPECT_EQ(j.get<ScreenshotColor>(), c);
  EXPECT_EQ(nlohmann::json::parse(R"({"alpha":1,"blue":0,"green":1,"red":0,"extra":"x"})").get<ScreenshotColor>(),
            ScreenshotColor(0, 1, 0, 1));
  for (const char* bad : {R"({"red":1,"green":1,"blue":1})", R"({"red":"1","green":1,"blue":1,"alpha":1})",
                          R"([1,1,1,1])", R"("FF0000")"}) {
    EXPECT_THROW(nlohmann::json::parse(bad).get<ScreenshotColor>(), nlohmann::json::exception) << bad;
  }
}

using test::mark;

// A text mark at (10, 20) whose text may be absent.
ScreenshotAnnotation textMark(std::optional<std::string> text) {
  ScreenshotAnnotation a = mark(ScreenshotTool::text, {{10, 20}});
  a.text = std::move(text);
  return a;
}

// Half the font size per ASCII character wide, 1.25 times the size high;
// it fails the test unless asked for the semibold system font.
struct SemiboldMeasurer : ui::TextMeasurer {
  // Checks the requested font before measuring: " ab " at the default size measures 32 x 20, so
  // four characters at half the size means size 16, and 1.25 * 16 = 20.
  Size measure(std::string_view text, const ui::Font& font) override {
    EXPECT_EQ(font.weight, ui::FontWeight::semibold);
    EXPECT_EQ(font.design, ui::FontDesign::standard);
    return fixed.measure(text, font);
  }
  ui::FixedTextMeasurer fixed;
};

// The shown cases fit a rule where a rectangle or ellipse needs its points to differ by more than
// 1 on some axis (1 and 1 fails, 1.5 passes), pen and mosaic need two points even if equal, and
// text needs a character other than white space after trimming.
TEST(ScreenshotAnnotation, RenderableMarks) {
  struct Case {
    ScreenshotAnnotation annotation;
    bool renderable;
  } cases[] = {
      {mark(ScreenshotTool::select, {{0, 0}, {50, 50}}), false},
      {mark(ScreenshotTool::rectangle, {{10, 10}, {11, 11}}), false},  // exactly 1 apart
      {mark(ScreenshotTool::ellipse, {{10, 10}, {9, 9}}), false},
      {mark(ScreenshotTool::arrow, {{10, 10}, {11.5, 11}}), true},
      {mark(ScreenshotTool::rectangle, {{10, 10}, {10, 12}}), true},
      {mark(ScreenshotTool::rectangle, {{10, 10}}), false},
      {mark(ScreenshotTool::pen, {{10, 10}}), false},
      {mark(ScreenshotTool::pen, {{10, 10}, {10, 10}}), true},
      {mark(ScreenshotTool::mosaic, {{10, 10}}), false},
      {mark(ScreenshotTool::mosaic, {{10, 10}, {30, 10}}), true},
      {textMark(std::nullopt), false},
      {textMark("  \n\t\xE3\x80\x80"), false},
      {textMark(" a "), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.annotation.isRenderable(), c.renderable)
        << rawValue(c.annotation.tool) << " with " << c.annotation.points.size() << " points";
  }
}

// Each rect is spanned by the marked points and then grown on every side. Rectangle and arrow use
// only the first and last point, so (99, 99) is ignored, and grow by 2w: 10..50 by 20..40 grown by
// 4 gives (6, 16, 48, 28). Pen uses every point and grows by 2w. Mosaic grows by its band width:
// 18 for width 2 gives (-8, 2, 66, 36).
TEST(ScreenshotAnnotation, BoundingRects) {
  SemiboldMeasurer measurer;
  struct Case {
    ScreenshotAnnotation annotation;
    Rect expected;
  } cases[] = {
      {mark(ScreenshotTool::select, {{0, 0}, {50, 50}}), Rect::zero()},
      {mark(ScreenshotTool::rectangle, {}), Rect::zero()},
      // first and last point, grown by 2w
      {mark(ScreenshotTool::rectangle, {{50, 40}, {10, 20}}, 2), Rect(6, 16, 48, 28)},
      {mark(ScreenshotTool::arrow, {{10, 20}, {99, 99}, {50, 40}}, 4), Rect(2, 12, 56, 36)},
      {mark(ScreenshotTool::pen, {{10, 20}, {40, 5}, {30, 60}}, 7), Rect(-4, -9, 58, 83)},
      {mark(ScreenshotTool::pen, {{10, 20}}, 2), Rect(6, 16, 8, 8)},
      {mark(ScreenshotTool::mosaic, {{10, 20}, {40, 20}}, 2), Rect(-8, 2, 66, 36)},
      {mark(ScreenshotTool::mosaic, {{10, 20}, {40, 20}}, 7), Rect(-32, -22, 114, 84)},
      // the untrimmed text at the first point, grown by 4
      {textMark(" ab "), Rect(6, 16, 40, 28)},
      {textMark(std::nullopt), Rect::zero()},
      {mark(ScreenshotTool::text, {}), Rect::zero()},
  };
  for (const Case& c : cases) {
    // The measurer is passed directly here; the default measurer is tested below.
    const Rect r = c.annotation.boundingRect(&measurer);
    EXPECT_EQ(r, c.expected) << rawValue(c.annotation.tool) << ": " << r.origin.x << ',' << r.origin.y << ' '
                             << r.size.width << 'x' << r.size.height;
  }
  ScreenshotAnnotation big = textMark("ab");
  big.fontSize = 32;
  // "ab" at size 32 measures 2 * 16 = 32 by 1.25 * 32 = 40, and growing it by 4 on each side gives
  // 40 x 48.
  EXPECT_EQ(big.boundingRect(&measurer), Rect(6, 16, 40, 48));
  // Without a measurer, the kit's default one (installed for the scope).
  ui::ScopedTextMeasurer scope(measurer);
  EXPECT_EQ(big.boundingRect(), Rect(6, 16, 40, 48));
}

// Each field changed on its own makes the marks unequal; an empty string and no text are also
// unequal.
TEST(ScreenshotAnnotation, EqualityComparesEveryField) {
  const ScreenshotAnnotation base = textMark("hi");
  ScreenshotAnnotation other = base;
  EXPECT_EQ(base, other);
  other.text = std::nullopt;
  EXPECT_NE(base, other);
  EXPECT_EQ(textMark(std::nullopt), textMark(std::nullopt));
  EXPECT_NE(textMark(""), textMark(std::nullopt));
  other = base;
  other.points.push_back({10, 20});
  EXPECT_NE(base, other);
  other = base;
  other.fontSize = 17;
  EXPECT_NE(base, other);
  other = base;
  other.color.alpha = 0.5;
  EXPECT_NE(base, other);
}

// For the widths 2, 4 and 7, the lengths shown agree with max(12, 4w) for the arrow head and
// max(18, 6w) for the mosaic band.
TEST(AnnotationGeometry, ArrowHeadsAndMosaicBands) {
  const double widths[] = {2, 4, 7};
  const double heads[] = {12, 16, 28};
  const double bands[] = {18, 24, 42};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(annotation_geometry::arrowHeadLength(widths[i]), heads[i]);
    EXPECT_EQ(annotation_geometry::mosaicBandWidth(widths[i]), bands[i]);
  }
  // A horizontal arrow to the right: the back corners lie behind the tip,
  // one above and one below the shaft, each a head length from the tip.
  const auto head = annotation_geometry::arrowHead({0, 0}, {100, 0}, 4);
  EXPECT_EQ(head[0], (Point{100, 0}));
  // Each back corner lies pi / 7 off the shaft, on either side: for width 4 the head is 16 long,
  // so the corners are 16 cos(pi / 7) behind the tip.
  const double c = std::cos(std::numbers::pi / 7), s = std::sin(std::numbers::pi / 7);
  EXPECT_NEAR(head[1].x, 100 - 16 * c, 1e-9);
  EXPECT_NEAR(head[1].y, 16 * s, 1e-9);
  EXPECT_NEAR(head[2].x, 100 - 16 * c, 1e-9);
  EXPECT_NEAR(head[2].y, -16 * s, 1e-9);
  // Pointing down in the flipped space: corners above the tip.
  const auto down = annotation_geometry::arrowHead({5, 5}, {5, 50}, 2);
  EXPECT_NEAR(down[1].y, 50 - 12 * c, 1e-9);
  EXPECT_NEAR(std::hypot(down[2].x - 5, down[2].y - 50), 12, 1e-9);
}

// Counts every onChange call, so each test can see which operations notify.
struct DocumentFixture : ::testing::Test {
  ScreenshotDocument document;
  int changes = 0;
  void SetUp() override {
    document.onChange = [this] { ++changes; };
  }
};

// Marks that cannot be drawn are not added: a rectangle with corners exactly 1 apart, a one-point
// pen and text made only of spaces. Undo and removeAll on an empty document change nothing and do
// not notify.
TEST_F(DocumentFixture, ChangesNotifyAndNonChangesDoNot) {
  document.add(mark(ScreenshotTool::rectangle, {{10, 10}, {11, 11}}));
  document.add(mark(ScreenshotTool::pen, {{1, 1}}));
  document.add(textMark("   "));
  EXPECT_FALSE(document.undo());
  document.removeAll();
  EXPECT_EQ(changes, 0);
  EXPECT_FALSE(document.canUndo());

  const ScreenshotAnnotation first = mark(ScreenshotTool::arrow, {{0, 0}, {30, 30}});
  const ScreenshotAnnotation second = textMark("note");
  document.add(first);
  document.add(second);
  // Two adds make 2 notifications; the undo below removes the last mark and makes 3, and the
  // following add and removeAll make 5.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(document.annotations(), (std::vector<ScreenshotAnnotation>{first, second}));
  EXPECT_TRUE(document.undo());
  EXPECT_EQ(document.annotations(), std::vector<ScreenshotAnnotation>{first});
  EXPECT_EQ(changes, 3);
  document.add(second);
  document.removeAll();
  EXPECT_EQ(changes, 5);
  EXPECT_TRUE(document.annotations().empty());
}

// The callback reads the list after the change is made and clears itself while it runs. The
// document must survive that, and the later undo calls no callback, so seen stays 1.
TEST_F(DocumentFixture, CallbackSeesTheChangedListAndMayReplaceItself) {
  std::size_t seen = 99;
  document.onChange = [&] {
    seen = document.annotations().size();
    document.onChange = nullptr;  // destroys the stored callback while it runs
  };
  document.add(mark(ScreenshotTool::pen, {{1, 1}, {2, 2}}));
  EXPECT_EQ(seen, 1u);
  EXPECT_TRUE(document.undo());
  EXPECT_EQ(seen, 1u);
}

}  // namespace
}  // namespace vorn::app
