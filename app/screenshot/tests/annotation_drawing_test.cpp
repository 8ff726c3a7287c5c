// Tests of drawing the annotations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "screenshot/annotation.h"
#include "screenshot/composer.h"
#include "marks.h"
#include "surface_pixels.h"

namespace vorn::app {
namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using testing::TestSurface;

// Painted points are compared with this colour, so these cases rely on mark() giving red ink.
const Color kRed = screenshot_palette::red.platformColor();

using test::mark;

// Both read the pixel at the truncated point; blank needs alpha exactly 0, as on the untouched
// surface.
bool inked(const TestSurface& s, Point p) { return TestSurface::near(s.pixel(int(p.x), int(p.y)), kRed, 0.05); }
bool blank(const TestSurface& s, Point p) { return s.pixel(int(p.x), int(p.y)).alpha == 0; }

TEST(AnnotationDrawing, StrokedToolsPaintTheirLinesAndNothingElse) {
  struct Case {
    const char* name;
    ScreenshotAnnotation annotation;
    std::vector<Point> painted;
    std::vector<Point> clear;
  } cases[] = {
      {"rectangle, corner to corner, reversed drag",
       mark(ScreenshotTool::rectangle, {{120, 80}, {20, 20}}),
       {{70, 20}, {20, 50}, {119, 50}, {70, 80}, {18, 18}},  // miter corners: the square corner is inked
       {{70, 50}, {70, 23}, {24, 50}, {70, 83}}},
      {"ellipse: a 2-point line half inside and half outside the oval all round",
       mark(ScreenshotTool::ellipse, {{20, 20}, {180, 60}}),
       {{100, 20}, {100, 21}, {20, 40}, {21, 40}, {179, 40}, {100, 59}},
       {{100, 40}, {100, 23}, {100, 16}, {23, 40}, {16, 40}, {22, 22}}},
      {"flat ellipse: the line across it",
       mark(ScreenshotTool::ellipse, {{20, 50}, {120, 50}}),
       {{21, 50}, {70, 50}, {119, 50}},
       {{70, 54}, {130, 50}}},
      {"arrow: shaft with a round cap, filled head with a sharp tip at the end",
       mark(ScreenshotTool::arrow, {{20, 100}, {180, 100}}, 7),
       {{60, 100}, {17, 100}, {160, 108}, {160, 92}, {176, 100}},
       {{60, 106}, {160, 112}, {181, 100}, {14, 100}, {176, 103}}},
      {"arrow shorter than its head: the head alone",
       mark(ScreenshotTool::arrow, {{170, 60}, {176, 60}}, 7),
       {{170, 60}, {160, 66}},
       {{177, 60}, {170, 56}}},
      {"pen: the polyline through every point",
       mark(ScreenshotTool::pen, {{20, 20}, {100, 60}, {180, 20}}),
       {{20, 20}, {60, 40}, {100, 60}, {140, 40}, {180, 20}},
       {{100, 20}, {100, 66}, {14, 20}}},
  };
  // Each case gets its own 200 x 120 surface and no pixelated image, so only its own stroke can be
  // on it.
  for (const Case& c : cases) {
    TestSurface s(200, 120);
    c.annotation.draw(s.cr(), Rect(0, 0, 200, 120), nullptr);
    // A failed Cairo call leaves an error status on the context, which would otherwise go
    // unnoticed here.
    EXPECT_EQ(cairo_status(s.cr()), CAIRO_STATUS_SUCCESS) << c.name;
    for (Point p : c.painted) EXPECT_TRUE(inked(s, p)) << c.name << " at " << p.x << "," << p.y;
    for (Point p : c.clear) EXPECT_TRUE(blank(s, p)) << c.name << " at " << p.x << "," << p.y;
  }
}

// Each mark here is one the drawing must skip: the select tool, one-point rectangle, arrow and
// pen, a mosaic with no pixelated image, and text that is absent or empty.
TEST(AnnotationDrawing, MarksThatFailTheirConditionPaintNothing) {
  ScreenshotAnnotation noText = mark(ScreenshotTool::text, {{10, 10}});
  ScreenshotAnnotation emptyText = noText;
  // Differs from noText only in holding an empty string instead of no string.
  emptyText.text = "";
  const ScreenshotAnnotation marks[] = {
      mark(ScreenshotTool::select, {{10, 10}, {90, 90}}), mark(ScreenshotTool::rectangle, {{10, 10}}),
      mark(ScreenshotTool::arrow, {{10, 10}}),           mark(ScreenshotTool::pen, {{50, 50}}),
      mark(ScreenshotTool::mosaic, {{10, 10}, {90, 90}}),  // no pixelated image
      noText,                                              emptyText,
  };
  for (const ScreenshotAnnotation& a : marks) {
    TestSurface s(100, 100);
    a.draw(s.cr(), Rect(0, 0, 100, 100), nullptr);
    // Tolerance 0: any pixel other than fully clear counts.
    EXPECT_EQ(s.pixelsUnlike(Color::clear(), 0, 0, 100, 100, 0), 0) << rawValue(a.tool);
  }
}

// The line width and green source are set before drawing and checked after each tool, with the cap
// still Cairo's default butt and no path left open, so every tool's drawing must put back what it
// changes.
TEST(AnnotationDrawing, DrawingLeavesTheContextAsItWas) {
  TestSurface s(100, 100);
  cairo_set_line_width(s.cr(), 9);
  cairo_set_source_rgb(s.cr(), 0, 1, 0);
  for (ScreenshotTool tool : kAllScreenshotTools) {
    ScreenshotAnnotation a = mark(tool, {{10, 10}, {60, 70}});
    // Set for every tool so that the text tool has something to draw.
    a.text = "Hi";
    a.draw(s.cr(), Rect(0, 0, 100, 100), nullptr);
    EXPECT_EQ(cairo_get_line_width(s.cr()), 9) << rawValue(tool);
    EXPECT_EQ(cairo_get_line_cap(s.cr()), CAIRO_LINE_CAP_BUTT) << rawValue(tool);
    double r = 0, g = 0, b = 0, alpha = 0;
    cairo_pattern_get_rgba(cairo_get_source(s.cr()), &r, &g, &b, &alpha);
    EXPECT_EQ(g, 1) << rawValue(tool);
    EXPECT_FALSE(cairo_has_current_point(s.cr())) << rawValue(tool);
  }
}

TEST(AnnotationDrawing, TextIsDrawnInsideItsBoundingRectFromItsTopLeft) {
  ScreenshotAnnotation a = mark(ScreenshotTool::text, {{30, 20}});
  a.text = "Vorn 截图";
  a.fontSize = 16;
  a.color = screenshot_palette::blue;
  TestSurface s(200, 80);
  a.draw(s.cr(), Rect(0, 0, 200, 80), nullptr);
  // The bounding rect is the glyph box grown by 4 on each side (see the BoundingRects test), hence
  // the inset below.
  const Rect bounds = a.boundingRect();  // measured with Pango, as drawn
  const Rect glyphs = bounds.insetBy(4, 4);
  // The glyph box starts exactly at the mark's first point, (30, 20).
  EXPECT_EQ(glyphs.origin, (Point{30, 20}));
  int inside = 0, outside = 0;
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < 200; ++x) {
      if (s.pixel(x, y).alpha == 0) continue;
      (glyphs.contains(Point{x + 0.5, y + 0.5}) ? inside : outside) += 1;
      // The ink's colour wherever the glyphs are more than their edges.
      if (s.pixel(x, y).alpha > 0.5) {
        // Dividing by alpha undoes the premultiplied value; only pixels over half covered are
        // checked, since edge pixels lose precision.
        EXPECT_TRUE(TestSurface::near(s.pixel(x, y).withOpacity(1 / s.pixel(x, y).alpha),
                                      screenshot_palette::blue.platformColor(), 0.02))
            << x << "," << y;
      }
    }
  }
  // More than 150 inked pixels, and none outside the glyph box, so the drawing stays within the
  // measured rectangle.
  EXPECT_GT(inside, 150);
  EXPECT_EQ(outside, 0);
  // Ink reaches both ends of the measured line.
  EXPECT_GT(s.pixelsUnlike(Color::clear(), 30, 20, 40, int(glyphs.maxY())), 5);
  // The 10-point strip at the right end of the measured line also has ink, so the measurement is
  // not wider than the drawn text.
  EXPECT_GT(s.pixelsUnlike(Color::clear(), int(glyphs.maxX()) - 10, 20, int(glyphs.maxX()), int(glyphs.maxY())), 5);
}

// A 280 x 140 capture at scale 1 whose 14-pixel cells each have their own
// colour; its 20 x 10 pixelated copy holds one pixel per cell.
platform::Image cells() {
  // Four bytes per pixel, rows 280 * 4 bytes long, with no padding.
  std::vector<std::uint8_t> bytes(280 * 4 * 140);
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < 280; ++x) {
      // Bits 16 to 23 hold the cell column times 12 (at most 19 * 12 = 228) and bits 8 to 15 the
      // cell row times 25 (at most 9 * 25 = 225), so each cell differs; the low byte changes
      // inside a cell, so an even cell shows the pixelated copy and not the capture.
      const std::uint32_t v = 0xFF000000u | (std::uint32_t(x / 14 * 12) << 16) | (std::uint32_t(y / 14 * 25) << 8) |
                              std::uint32_t((x + y) % 7 * 30);  // varies inside a cell
      // Copies the 32-bit value in native byte order, the same order in which the test reads
      // pixels back.
      std::memcpy(bytes.data() + (y * 280 + x) * 4, &v, 4);
    }
  }
  // Width, height, bytes per row, then the pixel bytes.
  return platform::Image(280, 140, 280 * 4, std::move(bytes));
}

TEST(AnnotationDrawing, MosaicRevealsSharpCellsAlongARoundEndedBand) {
  // Point size 280 x 140 with 14-point cells gives 280 / 14 = 20 columns, checked next.
  const auto pixelated = ScreenshotComposer::pixelatedImage(cells(), {280, 140}, 14);
  ASSERT_TRUE(pixelated);
  ASSERT_EQ(pixelated->image.width(), 20);
  // Width 4: a band 24 points wide, y 58 to 82, round ends 12 beyond x 40
  // and 240.
  const ScreenshotAnnotation a = mark(ScreenshotTool::mosaic, {{40, 70}, {240, 70}});
  TestSurface s(280, 140);
  a.draw(s.cr(), Rect(0, 0, 280, 140), &*pixelated);
  // Rows 59 to 80 and columns 40 to 239 lie inside the band (y 58 to 82) and between its ends, so
  // every pixel must come from its cell: (100, 70), for example, is cell (7, 5).
  for (int y = 59; y < 81; ++y) {
    for (int x = 40; x < 240; ++x) {
      // Flat cells: each pixel is its cell's one small pixel.
      const std::uint32_t cell = pixelated->image.pixel(x / 14, y / 14);
      // Tolerance 1e-9: the cell colour must arrive exactly, with no blending between neighbouring
      // cells.
      ASSERT_NEAR(s.pixel(x, y).red, ((cell >> 16) & 0xFF) / 255.0, 1e-9) << x << "," << y;
      ASSERT_NEAR(s.pixel(x, y).green, ((cell >> 8) & 0xFF) / 255.0, 1e-9) << x << "," << y;
    }
  }
  // y 56 and y 84 are 2 points outside the band's edges at 58 and 82.
  EXPECT_TRUE(blank(s, {100, 56}));
  EXPECT_TRUE(blank(s, {100, 84}));
  // x 30 is 10 points before the start at x 40, inside the round end of radius 12.
  EXPECT_FALSE(blank(s, {30, 70}));   // round end
  // (30, 60) is about 14.1 points from (40, 70), outside the radius of 12.
  EXPECT_TRUE(blank(s, {30, 60}));    // outside the round end's circle
  // 14 points before the start, past the radius of 12.
  EXPECT_TRUE(blank(s, {26, 70}));
}

}  // namespace
}  // namespace vorn::app
