#include "screenshot/composer.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace vorn::app
