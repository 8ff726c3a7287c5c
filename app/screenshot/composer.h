// Image operations of the screenshot tool.
#pragma once

#include <optional>

#include "platform/geometry.h"
#include "platform/image.h"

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

}  // namespace ScreenshotComposer

}  // namespace vorn::app
