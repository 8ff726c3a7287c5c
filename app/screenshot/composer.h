// Image operations of the screenshot tool: the mosaic source, the export
// renderer and the two encoders of the finished image.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/image.h"
#include "screenshot/annotation.h"

namespace vorn::app {

// Pixels together with the size in points they are drawn at.
struct ScreenshotSizedImage {
  platform::Image image;
  platform::Size pointSize;
};

namespace ScreenshotComposer {

// The blocky copy of a capture from which mosaic marks paint: about one
// pixel per `factor` x `factor` cell of `image` (a factor of 2 or less
// counts as 2), each output pixel a copy of one source pixel of its cell,
// without averaging. Drawn at `pointSize` without interpolation it covers
// the display in sharp squares. None for an empty image.
std::optional<ScreenshotSizedImage> pixelatedImage(const platform::Image& image, platform::Size pointSize,
                                                   double factor);

// The finished screenshot: the part of `selection` inside (0, 0,
// `screenSize`) of the capture `captured` (which covers the whole screen),
// at `scale` pixels per point (at least 1), with `annotations` drawn over
// it in order, mosaic marks from `pixelated`. Its pixel size is the crop
// size times the scale, rounded up. None when less than a point by a point
// of the selection lies on the screen, or the image cannot be made.
std::optional<platform::Image> compose(const platform::Image& captured, platform::Size screenSize,
                                       platform::Rect selection, const std::vector<ScreenshotAnnotation>& annotations,
                                       double scale, const ScreenshotSizedImage* pixelated);

// The image as PNG data; none when it cannot be encoded.
std::optional<std::vector<std::uint8_t>> pngData(const platform::Image& image);
// The image as TIFF data: RGBA, 8 bits per sample, alpha not premultiplied
// (marked unassociated); none when it cannot be encoded.
std::optional<std::vector<std::uint8_t>> tiffData(const platform::Image& image);

// For tests: while one lives, the named encoder's output is refused at
// its first write, so the encoder fails the way a failing library would.
enum class ScreenshotEncoder { png, tiff };
class ScopedEncoderFailure {
 public:
  explicit ScopedEncoderFailure(ScreenshotEncoder encoder);
  ~ScopedEncoderFailure();
  ScopedEncoderFailure(const ScopedEncoderFailure&) = delete;
  ScopedEncoderFailure& operator=(const ScopedEncoderFailure&) = delete;

 private:
  ScreenshotEncoder encoder_;
  bool previous_;
};

}  // namespace ScreenshotComposer

}  // namespace vorn::app
