// Tests of the screenshot tool's image operations.
#include "screenshot/composer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vorn::app {
namespace {

using platform::Image;
using platform::Size;

// An opaque image whose every pixel is distinct: (x, y) holds x in the low
// 16 bits and y in bits 16 to 23, alpha 255.
Image numbered(int width, int height, int padding = 0) {
  const int stride = width * 4 + padding;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0xEE);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v =
          0xFF000000u | (static_cast<std::uint32_t>(y & 0xFF) << 16) | static_cast<std::uint32_t>(x);
      std::memcpy(bytes.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4, &v, 4);
    }
  }
  return Image(width, height, stride, std::move(bytes));
}

TEST(PixelatedImage, SizeIsTheRoundedCellCount) {
  struct Case {
    int width, height;
    double factor;
    int smallWidth, smallHeight;
  } cases[] = {
      {2880, 1800, 14, 206, 129},  // 205.7 and 128.6
      {10, 6, 1, 5, 3},            // factor 1 acts as 2
      {10, 6, -3, 5, 3},
      {10, 6, 4, 3, 2},            // 2.5 rounds away from zero, 1.5 too
      {5, 3, 14, 1, 1},            // smaller than a cell
      {1, 1, 2, 1, 1},
      {40, 40, 1e300, 1, 1},
  };
  for (const Case& c : cases) {
    const auto result = ScreenshotComposer::pixelatedImage(Image::filled(c.width, c.height, 0xFF102030u),
                                                           Size{c.width / 2.0, c.height / 2.0}, c.factor);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->image.width(), c.smallWidth) << c.width << "x" << c.height << " at " << c.factor;
    EXPECT_EQ(result->image.height(), c.smallHeight) << c.width << "x" << c.height << " at " << c.factor;
    EXPECT_EQ(result->pointSize, (Size{c.width / 2.0, c.height / 2.0}));
    EXPECT_EQ(result->image.pixel(result->image.width() - 1, result->image.height() - 1), 0xFF102030u);
  }
}

TEST(PixelatedImage, EachPixelCopiesOneSourcePixelOfItsCell) {
  // Padding in the source rows, and sizes that do not divide evenly.
  for (const auto& [w, h, factor] : {std::tuple{203, 97, 14.0}, std::tuple{64, 64, 2.0}, std::tuple{9, 30, 4.0}}) {
    const Image source = numbered(w, h, 12);
    const auto result = ScreenshotComposer::pixelatedImage(source, Size{double(w), double(h)}, factor);
    ASSERT_TRUE(result.has_value());
    const Image& small = result->image;
    for (int y = 0; y < small.height(); ++y) {
      for (int x = 0; x < small.width(); ++x) {
        const std::uint32_t v = small.pixel(x, y);
        const int sx = static_cast<int>(v & 0xFFFF);
        const int sy = static_cast<int>((v >> 16) & 0xFF);
        ASSERT_EQ(v, source.pixel(sx, sy));
        // The cell of (x, y) spans [x * w / sw, (x + 1) * w / sw).
        EXPECT_LE(sx * small.width(), (x + 1) * w - 1) << x;
        EXPECT_GT((sx + 1) * small.width(), x * w) << x;
        EXPECT_LE(sy * small.height(), (y + 1) * h - 1) << y;
        EXPECT_GT((sy + 1) * small.height(), y * h) << y;
      }
    }
  }
}

TEST(PixelatedImage, EmptyImageGivesNone) {
  EXPECT_FALSE(ScreenshotComposer::pixelatedImage(Image(), Size{10, 10}, 14).has_value());
}

// ---------------------------------------------------------------------------
// Export

using platform::Point;
using platform::Rect;

ScreenshotAnnotation line(ScreenshotTool tool, std::vector<Point> points, double width) {
  ScreenshotAnnotation a;
  a.tool = tool;
  a.points = std::move(points);
  a.lineWidth = width;
  a.color = screenshot_palette::green;
  return a;
}

constexpr std::uint32_t kGreen = 0xFF34C759u;

TEST(Compose, PixelSizeIsTheCropTimesTheScaleRoundedUp) {
  const Image capture = numbered(400, 200);  // 200 x 100 points at scale 2
  struct Case {
    Rect selection;
    double scale;
    int width, height;
  } cases[] = {
      {{10, 10, 100, 50}, 2, 200, 100},
      {{10, 10, 100.3, 50.2}, 2, 201, 101},     // 200.6, 100.4
      {{110, 60, -100, -50}, 2, 200, 100},      // dragged up and to the left
      {{150, 70, 100, 50}, 2, 100, 60},         // cut at the screen's corner
      {{-20, -30, 60, 50}, 2, 80, 40},
      {{10, 10, 100, 50}, 0.5, 100, 50},        // below 1 acts as 1
      {{10, 10, 100, 50}, std::nan(""), 100, 50},
      {{10, 10, 1, 1.2}, 2, 2, 3},
  };
  for (const Case& c : cases) {
    const auto image = ScreenshotComposer::compose(capture, Size{200, 100}, c.selection, {}, c.scale, nullptr);
    ASSERT_TRUE(image.has_value()) << c.selection.minX() << " scale " << c.scale;
    EXPECT_EQ(image->width(), c.width) << c.selection.width() << " scale " << c.scale;
    EXPECT_EQ(image->height(), c.height) << c.selection.height() << " scale " << c.scale;
  }
}

TEST(Compose, NoneWhenLessThanAPointOfTheSelectionIsOnScreen) {
  const Image capture = numbered(200, 100);
  for (const Rect& selection : {Rect(300, 10, 50, 50), Rect(-60, 10, 50, 50), Rect(10, 10, 0.9, 50),
                                Rect(199.5, 10, 50, 50), Rect(10, 100, 50, 20), Rect::null()}) {
    EXPECT_FALSE(ScreenshotComposer::compose(capture, Size{200, 100}, selection, {}, 1, nullptr).has_value())
        << selection.minX() << "," << selection.minY() << " " << selection.width();
  }
}

TEST(Compose, CopiesTheCaptureUnderTheCropAtItsPixelScale) {
  const Image capture = numbered(400, 200);
  const auto image = ScreenshotComposer::compose(capture, Size{200, 100}, Rect(30, 20, 100, 50), {}, 2, nullptr);
  ASSERT_TRUE(image.has_value());
  // Top-down without a second flip: the first pixel is the capture's pixel
  // at the selection's origin times the scale; the last one its far corner.
  EXPECT_EQ(image->pixel(0, 0), capture.pixel(60, 40));
  EXPECT_EQ(image->pixel(199, 99), capture.pixel(259, 139));
  EXPECT_EQ(image->pixel(17, 63), capture.pixel(77, 103));
}

TEST(Compose, MarksAreDrawnInScreenPointsAndCutAtTheCropEdge) {
  const Image capture = Image::filled(400, 200, 0xFF000000u);
  // A pen line across the whole screen at y 45, 2 points wide: rows 44 to
  // 46 in points, 48 to 52 in the export's pixels; an arrow whose head is
  // outside the selection.
  const std::vector<ScreenshotAnnotation> marks = {line(ScreenshotTool::pen, {{0, 45}, {200, 45}}, 2),
                                                   line(ScreenshotTool::arrow, {{50, 30}, {180, 30}}, 2)};
  const auto image = ScreenshotComposer::compose(capture, Size{200, 100}, Rect(30, 20, 100, 50), marks, 2, nullptr);
  ASSERT_TRUE(image.has_value());
  for (int x : {0, 100, 199}) {
    EXPECT_EQ(image->pixel(x, 50), kGreen) << x;  // reaches both edges
    EXPECT_EQ(image->pixel(x, 47), 0xFF000000u) << x;
    EXPECT_EQ(image->pixel(x, 53), 0xFF000000u) << x;
  }
  EXPECT_EQ(image->pixel(199, 20), kGreen);  // the shaft runs out at the edge
  EXPECT_EQ(image->pixel(100, 30), 0xFF000000u);
}

TEST(Compose, MosaicCellsAreFlatSquaresAlignedWithTheScreen) {
  // 280 x 140 points at scale 2: 14-pixel cells of 7 points. A colour per
  // cell, with noise inside it that the mosaic must hide.
  std::vector<std::uint8_t> bytes(560 * 4 * 280);
  for (int y = 0; y < 280; ++y) {
    for (int x = 0; x < 560; ++x) {
      const std::uint32_t v = 0xFF000000u | (std::uint32_t(x / 14 * 6) << 16) | (std::uint32_t(y / 14 * 12) << 8) |
                              std::uint32_t((x * 7 + y) % 256);
      std::memcpy(bytes.data() + (y * 560 + x) * 4, &v, 4);
    }
  }
  const Image capture(560, 280, 560 * 4, std::move(bytes));
  const auto pixelated = ScreenshotComposer::pixelatedImage(capture, Size{280, 140}, 14);
  ASSERT_TRUE(pixelated.has_value());
  ASSERT_EQ(pixelated->image.width(), 40);
  // Width 7: a band 42 points wide from y 49 to 91, across the selection.
  const std::vector<ScreenshotAnnotation> marks = {line(ScreenshotTool::mosaic, {{0, 70}, {280, 70}}, 7)};
  const Rect selection(20.5, 30, 200, 80);
  const auto image = ScreenshotComposer::compose(capture, Size{280, 140}, selection, marks, 2, &*pixelated);
  ASSERT_TRUE(image.has_value());
  // Export pixel (x, y) is screen pixel (x + 41, y + 60).
  for (int y = 40; y < 120; ++y) {
    for (int x = 0; x < 400; ++x) {
      // Each pixel is its cell's one pixel of the mosaic source ...
      const std::uint32_t cell = pixelated->image.pixel((x + 41) / 14, (y + 60) / 14);
      ASSERT_EQ(image->pixel(x, y), cell) << x << "," << y;
      // ... and carries the colour of the screen's cell there.
      ASSERT_EQ(cell & 0xFFFFFF00u, capture.pixel((x + 41) / 14 * 14, (y + 60) / 14 * 14) & 0xFFFFFF00u);
    }
  }
  // Outside the band the capture shows through unchanged.
  EXPECT_EQ(image->pixel(5, 10), capture.pixel(46, 70));
}

}  // namespace
}  // namespace vorn::app
