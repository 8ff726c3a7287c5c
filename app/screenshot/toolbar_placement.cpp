// Where the annotation toolbar goes on its display.
#include "screenshot/toolbar_placement.h"

#include <algorithm>

namespace vorn::app {

platform::Rect screenshotToolbarFrame(platform::Rect s, platform::Size toolbar, platform::Size content) {
  namespace C = screenshot_toolbar_placement;
  const double w = toolbar.width, h = toolbar.height, W = content.width, H = content.height;
  double x = s.midX() - w / 2;
  double y = s.maxY() + C::kToolbarGap;
  // The toolbar goes above the selection only when it would cross the bottom edge below it.
  if (H < y + h) y = s.minY() - C::kToolbarGap - h;
  if (y < C::kToolbarMargin) y = std::min(H - h - C::kToolbarMargin, s.maxY() + C::kToolbarGap);
  x = std::min(std::max(x, C::kToolbarMargin), std::max(W - w - C::kToolbarMargin, C::kToolbarMargin));
  y = std::min(std::max(y, C::kToolbarMargin), std::max(H - h - C::kToolbarMargin, C::kToolbarMargin));
  // The y is worked out from the top and flipped for the content view: with H 1000, h 40 and y
  // 100, the origin's y is 860.
  return platform::Rect(x, H - y - h, w, h);
}

}  // namespace vorn::app
