#include "screenshot/composer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "screenshot/support.h"

namespace vorn::app::ScreenshotComposer {

namespace {

// The output length for `length` source pixels at `factor`: rounded, at
// least 1 and never more than the source.
int smallLength(int length, double factor) {
  const long long n = roundedToInteger(static_cast<double>(length) / factor);
  return static_cast<int>(std::clamp<long long>(n, 1, length));
}

// The source pixel that output pixel `i` of `small` copies: the one under
// the centre of its cell, floor((i + 1/2) * length / small).
int sourceIndex(int i, int length, int small) {
  return static_cast<int>((2 * static_cast<long long>(i) + 1) * length / (2 * static_cast<long long>(small)));
}

}  // namespace

std::optional<ScreenshotSizedImage> pixelatedImage(const platform::Image& image, platform::Size pointSize,
                                                   double factor) {
  if (image.empty()) return std::nullopt;
  const double f = factor <= 2 ? 2 : factor;
  const int width = smallLength(image.width(), f);
  const int height = smallLength(image.height(), f);

  std::vector<int> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = sourceIndex(x, image.width(), width);

  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels(stride * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source =
        image.data() + static_cast<std::size_t>(sourceIndex(y, image.height(), height)) * image.stride();
    std::uint8_t* out = pixels.data() + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      std::memcpy(out + static_cast<std::size_t>(x) * 4, source + static_cast<std::size_t>(columns[x]) * 4, 4);
    }
  }
  return ScreenshotSizedImage{platform::Image(width, height, static_cast<int>(stride), std::move(pixels)), pointSize};
}

}  // namespace vorn::app::ScreenshotComposer
