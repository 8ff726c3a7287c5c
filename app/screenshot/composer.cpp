// Image operations of the screenshot tool.
#include "screenshot/composer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "screenshot/support.h"
#include "ui/image_surface.h"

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

namespace {

// A pixel count for `points` at `scale`: rounded up, at least 1; 0 when it
// is not a size an image can have.
int pixelLength(double points, double scale) {
  const double n = std::ceil(points * scale);
  if (!(n <= 32767)) return 0;
  return std::max(1, static_cast<int>(n));
}

}  // namespace

std::optional<platform::Image> compose(const platform::Image& captured, platform::Size screenSize,
                                       platform::Rect selection, const std::vector<ScreenshotAnnotation>& annotations,
                                       double scale, const ScreenshotSizedImage* pixelated) {
  const platform::Rect screen(0, 0, screenSize.width, screenSize.height);
  const platform::Rect crop = selection.standardized().intersection(screen);
  if (crop.isNull() || !(crop.width() >= 1 && crop.height() >= 1)) return std::nullopt;
  const double s = scale > 1 && std::isfinite(scale) ? scale : 1;
  const int width = pixelLength(crop.width(), s);
  const int height = pixelLength(crop.height(), s);
  if (width == 0 || height == 0) return std::nullopt;

  ui::ImageCanvas canvas(width, height);
  if (!canvas.valid()) return std::nullopt;
  cairo_t* cr = canvas.cr();
  // Cairo's image space is already top-down like the canvas's points: no
  // flip, only the scale and the crop's origin.
  cairo_scale(cr, s, s);
  cairo_translate(cr, -crop.minX(), -crop.minY());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  ui::drawImage(cr, captured, screen, CAIRO_FILTER_GOOD);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  for (const ScreenshotAnnotation& annotation : annotations) annotation.draw(cr, screen, pixelated);
  return canvas.finish();
}

}  // namespace vorn::app::ScreenshotComposer
