// Tests of drawing the screenshot canvas: the dimming, the selection, its size badge.
#include <gtest/gtest.h>

#include <cmath>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"
#include "screenshot/canvas.h"
#include "screenshot/canvas_drawing.h"
#include "screenshot/support.h"
#include "surface_pixels.h"

namespace vorn::app {
namespace {

using platform::Color;
using platform::Point;
using platform::Rect;
using platform::Size;
using testing::TestSurface;
using Kind = ScreenshotMouseEvent::Kind;

// ---------------------------------------------------------------------------
// The size badge

TEST(SizeBadge, TextIsTheRoundedSize) {
  EXPECT_EQ(sizeLabel(Size{100.5, 49.5}), "101 \xC3\x97 50");
  EXPECT_EQ(sizeLabel(Size{12, 1439.49}), "12 \xC3\x97 1439");
}

TEST(SizeBadge, PlacementAboveInsideOrShiftedLeft) {
  const Rect bounds(0, 0, 1440, 900);
  const Size text{60, 14};  // plate 72 x 20
  struct Case {
    const char* name;
    Rect rect;
    Rect plate;
  } cases[] = {
      {"above the selection, at its left edge", {100, 200, 300, 100}, {100, 174, 72, 20}},
      {"plate top exactly 4: still above", {100, 30, 300, 100}, {100, 4, 72, 20}},
      {"plate top would be 3.9: just inside the top edge", {100, 29.9, 300, 100}, {100, 35.9, 72, 20}},
      {"selection at the top of the display", {100, 0, 300, 100}, {100, 6, 72, 20}},
      {"plate would reach past the right edge less 4: ends 4 before it", {1400, 200, 40, 100}, {1364, 174, 72, 20}},
      {"exactly fitting: not moved", {1364, 200, 76, 100}, {1364, 174, 72, 20}},
      {"top right corner: inside and shifted", {1380, 0, 60, 60}, {1364, 6, 72, 20}},
  };
  for (const Case& c : cases) {
    const auto placement = screenshot_chrome::sizeBadgePlacement(c.rect, bounds, text);
    EXPECT_EQ(placement.plate, c.plate) << c.name;
    EXPECT_EQ(placement.textOrigin, (Point{c.plate.minX() + 6, c.plate.minY() + 3})) << c.name;
  }
}

// ---------------------------------------------------------------------------
// Painting and export

constexpr std::uint32_t kCapture = 0xFF336699u;
const Color kCaptureColor = Color::rgb(0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0);
const Color kDimmed = Color::rgb(0x33 / 255.0 * 0.54, 0x66 / 255.0 * 0.54, 0x99 / 255.0 * 0.54);
const Color kAccent = platform::Appearance::light().accent;

ScreenshotMouseEvent at(Kind kind, double x, double y) { return {kind, {x, y}, 1, 0}; }

// A 300 x 200 point display at scale 2, painted into a 600 x 400 surface.
class CanvasDrawingTest : public ::testing::Test {
 public:
  CanvasDrawingTest() {
    CapturedScreen captured;
    captured.image = platform::Image::filled(600, 400, kCapture);
    captured.pointSize = Size{300, 200};
    captured.scale = 2;
    captured.displayID = 1;
    canvas = ScreenshotCanvasView::create(p.screenList->screens().at(0), captured, state, true);
  }

  void send(std::initializer_list<ScreenshotMouseEvent> events) {
    for (const auto& e : events) canvas->handleMouseEvent(e);
  }
  void select(Rect r) {
    send({at(Kind::leftDown, r.minX(), r.minY()), at(Kind::leftDragged, r.maxX(), r.maxY()),
          at(Kind::leftUp, r.maxX(), r.maxY())});
    ASSERT_EQ(canvas->selectionRect(), r);
  }
  void stroke(ScreenshotTool tool, Point from, Point to, bool release = true) {
    canvas->setTool(tool);
    send({at(Kind::leftDown, from.x, from.y), at(Kind::leftDragged, (from.x + to.x) / 2, (from.y + to.y) / 2),
          at(Kind::leftDragged, to.x, to.y)});
    if (release) send({at(Kind::leftUp, to.x, to.y)});
  }
  // The canvas painted at the display's scale; `pixel` reads it in points.
  void paint() {
    cairo_save(surface.cr());
    cairo_scale(surface.cr(), 2, 2);
    canvas->draw(surface.cr());
    cairo_restore(surface.cr());
  }
  Color pixel(double x, double y) const { return surface.pixel(int(x * 2), int(y * 2)); }
  bool looks(double x, double y, Color c, double tolerance = 0.02) const {
    return TestSurface::near(pixel(x, y), c, tolerance);
  }

  vorn::file::TempDir dir{"vorn_canvas_drawing"};
  platform::ScopedHeadlessPlatform p{dir.path()};
  std::shared_ptr<ScreenshotEditorState> state = std::make_shared<ScreenshotEditorState>();
  std::shared_ptr<ScreenshotCanvasView> canvas;
  TestSurface surface{600, 400};
};

TEST_F(CanvasDrawingTest, WithoutASelectionTheWholeCaptureIsDimmed) {
  paint();
  for (Point q : {Point{0, 0}, Point{150, 100}, Point{299, 199}}) EXPECT_TRUE(looks(q.x, q.y, kDimmed)) << q.x;
  EXPECT_EQ(canvas->cachedPixelatedImage(), std::nullopt);
}

TEST_F(CanvasDrawingTest, ALiveRectangleShowsTheCaptureUndimmedWithBorderAndBadgeButNoGripsWhileDragged) {
  send({at(Kind::leftDown, 50, 60), at(Kind::leftDragged, 250, 160)});  // still pressed
  ASSERT_FALSE(canvas->selection());
  paint();
  EXPECT_TRUE(looks(150, 110, kCaptureColor));
  EXPECT_TRUE(looks(40, 110, kDimmed));
  EXPECT_TRUE(looks(260, 110, kDimmed));
  EXPECT_TRUE(looks(150, 50, kDimmed, 0.02) || pixel(150, 50).red < 0.15);  // above: dimmed (or badge)
  EXPECT_TRUE(looks(150, 60.2, kAccent, 0.05));                            // the border, inside the edge
  EXPECT_TRUE(looks(47, 57, kDimmed));  // no grip around the corner
  // The badge above the top-left corner: a dark plate with white digits.
  int white = 0;
  for (double x = 50; x < 110; x += 0.5) {
    for (double y = 36; y < 54; y += 0.5) white += pixel(x, y).red > 0.9;
  }
  EXPECT_GT(white, 20);
  EXPECT_LT(pixel(51, 37).red, 0.12);  // plate, darker than the dimmed capture
}

TEST_F(CanvasDrawingTest, ACommittedSelectionHasWhiteGrips) {
  select(Rect(50, 60, 200, 100));
  paint();
  for (Point grip : {Point{50, 60}, Point{150, 60}, Point{250, 160}, Point{50, 110}}) {
    EXPECT_TRUE(looks(grip.x, grip.y, Color::white(), 0.05)) << grip.x << "," << grip.y;
    EXPECT_TRUE(looks(grip.x, grip.y - 4.2, kAccent, 0.15)) << grip.x << "," << grip.y;  // the ring
  }
  EXPECT_TRUE(looks(150, 110, kCaptureColor));
}

// The border and grips take the accent of the appearance the canvas was
// handed, not the installed one's, or the accent the painting is given.
TEST_F(CanvasDrawingTest, TheSelectionIsDrawnInTheAccentTheCanvasIsHanded) {
  const Color green = Color::rgb(0.1, 0.8, 0.2);
  auto appearance = std::make_shared<platform::HeadlessAppearance>();
  platform::Appearance own = platform::Appearance::light();
  own.accent = green;
  appearance->set(own);
  ScreenshotOverlayServices services = ScreenshotOverlayServices::installed();
  services.appearance = appearance;
  CapturedScreen captured;
  captured.image = platform::Image::filled(600, 400, kCapture);
  captured.pointSize = Size{300, 200};
  captured.scale = 2;
  canvas = ScreenshotCanvasView::create(p.screenList->screens().at(0), captured, state, true, services);
  select(Rect(50, 60, 200, 100));
  paint();
  EXPECT_TRUE(looks(100, 60.2, green, 0.05));
  EXPECT_TRUE(looks(50, 55.8, green, 0.15));  // a grip's ring
  EXPECT_FALSE(looks(100, 60.2, kAccent, 0.05));

  const Color orange = Color::rgb(1, 0.5, 0);
  cairo_save(surface.cr());
  cairo_scale(surface.cr(), 2, 2);
  canvas->draw(surface.cr(), orange);
  cairo_restore(surface.cr());
  EXPECT_TRUE(looks(100, 60.2, orange, 0.05));
  EXPECT_TRUE(looks(150, 110, kCaptureColor));
}

TEST_F(CanvasDrawingTest, MarksAreClippedToTheLiveRectangleOnScreen) {
  select(Rect(50, 60, 200, 100));
  stroke(ScreenshotTool::pen, {100, 100}, {240, 100});
  ScreenshotAnnotation outside;  // reaches past the selection
  outside.tool = ScreenshotTool::pen;
  outside.points = {{100, 140}, {290, 140}};
  canvas->document().add(outside);
  paint();
  const Color red = screenshot_palette::red.platformColor();
  EXPECT_TRUE(looks(200, 100, red));
  EXPECT_TRUE(looks(245, 140, red));
  EXPECT_TRUE(looks(270, 140, kDimmed));
}

TEST_F(CanvasDrawingTest, TheHoveredWindowIsUndimmedAndOutlinedWhileNothingIsSelected) {
  p.windowListBackend->setDescriptions(nlohmann::json::array(
      {{{"kCGWindowLayer", 0}, {"kCGWindowOwnerPID", 501}, {"kCGWindowAlpha", 1.0},
        {"kCGWindowBounds", {{"X", 100}, {"Y", 50}, {"Width", 120}, {"Height", 80}}},
        {"kCGWindowOwnerName", "Safari"}, {"kCGWindowName", "Start"}}}));
  send({at(Kind::moved, 150, 90)});
  ASSERT_TRUE(canvas->hoveredWindow());
  paint();
  // (Away from the crosshair through the pointer.)
  EXPECT_TRUE(looks(160, 70, kCaptureColor));
  EXPECT_TRUE(looks(100.5, 70, kAccent, 0.05));  // 1.5-point outline inside the edge
  EXPECT_TRUE(looks(98, 70, kDimmed));

  // Turned off, or once a rectangle is live, the window is not highlighted.
  canvas->setHighlightWindows(false);
  TestSurface plain(600, 400);
  cairo_scale(plain.cr(), 2, 2);
  canvas->draw(plain.cr());
  EXPECT_TRUE(TestSurface::near(plain.pixel(320, 140), kDimmed, 0.02));
}

TEST_F(CanvasDrawingTest, TheCrosshairIsADarkAndALightLineThroughThePointer) {
  canvas->showCrosshair({120, 80});
  ASSERT_FALSE(canvas->crosshairView().isHidden());
  paint();
  // The thin white line lightens its pixels; the wide dark one darkens
  // the ones beside it.
  EXPECT_GT(pixel(200, 80).red, kDimmed.red + 0.3);
  EXPECT_GT(pixel(120, 150).red, kDimmed.red + 0.3);
  EXPECT_LT(pixel(200, 80.8).blue, kDimmed.blue - 0.05);
  EXPECT_TRUE(looks(200, 90, kDimmed));
}

TEST_F(CanvasDrawingTest, TheMosaicSourceIsMadeOnlyForMosaicMarksAndKeptUntilRelease) {
  select(Rect(20, 20, 200, 150));
  stroke(ScreenshotTool::pen, {40, 40}, {100, 40});
  paint();
  EXPECT_FALSE(canvas->cachedPixelatedImage());
  EXPECT_TRUE(canvas->renderedImage().has_value());
  EXPECT_FALSE(canvas->cachedPixelatedImage());  // the export made none either

  stroke(ScreenshotTool::mosaic, {40, 80}, {150, 80}, false);  // in progress
  paint();
  ASSERT_TRUE(canvas->cachedPixelatedImage());
  const std::uint8_t* pixels = canvas->cachedPixelatedImage()->image.data();
  EXPECT_EQ(canvas->cachedPixelatedImage()->image.width(), 43);  // 600 / 14, rounded
  send({at(Kind::leftUp, 150, 80)});
  paint();
  canvas->renderedImage();
  EXPECT_EQ(canvas->cachedPixelatedImage()->image.data(), pixels);  // the same one, kept
  canvas->releaseResources();
  EXPECT_FALSE(canvas->cachedPixelatedImage());
}

TEST_F(CanvasDrawingTest, TheExportIsTheSelectionAtThePixelScaleWithCommittedMarksOnly) {
  EXPECT_FALSE(canvas->renderedImage());  // no selection
  send({at(Kind::leftDown, 10, 10), at(Kind::leftDragged, 21.9, 100), at(Kind::leftUp, 21.9, 100)});
  EXPECT_FALSE(canvas->renderedImage());  // too narrow to be a selection

  select(Rect(40, 30, 100, 50));
  stroke(ScreenshotTool::rectangle, {50, 40}, {90, 70});
  stroke(ScreenshotTool::pen, {60, 75}, {130, 75}, false);  // still being drawn
  const auto image = canvas->renderedImage();
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width(), 200);
  EXPECT_EQ(image->height(), 100);
  EXPECT_EQ(image->pixel(0, 0), kCapture);                  // undimmed, no border
  EXPECT_EQ(image->pixel(20, 40), 0xFFFF3B30u);             // the rectangle's left side at x 50
  EXPECT_EQ(image->pixel(100, 90), kCapture);               // not the pen in progress (y 75)
  paint();
  EXPECT_TRUE(looks(110, 75, screenshot_palette::red.platformColor()));  // which the screen shows
}

}  // namespace
}  // namespace vorn::app
