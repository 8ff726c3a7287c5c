// Where the annotation toolbar goes on its display: beside the selection,
// inside the display's edges.
#pragma once

#include "platform/geometry.h"

namespace vorn::app {

namespace screenshot_toolbar_placement {
// The toolbar keeps this far from the selection and from the display's edges.
inline constexpr double kToolbarGap = 10;
inline constexpr double kToolbarMargin = 6;
}  // namespace screenshot_toolbar_placement

// Where the toolbar of size `toolbar` goes for `selection` (canvas
// coordinates, y downwards) on a content view of size `content`: centred
// 10 points below the selection, else 10 above, else as low as the margin
// allows; never nearer than 6 points to an edge unless the display is too
// small. The result is in the content view's coordinates (y upwards).
platform::Rect screenshotToolbarFrame(platform::Rect selection, platform::Size toolbar, platform::Size content);

}  // namespace vorn::app
