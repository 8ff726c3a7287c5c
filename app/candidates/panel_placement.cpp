// Where the candidate window and the status badge go.
#include "candidates/panel_placement.h"

namespace vorn::app {

using platform::Rect;

// When screens overlap, the first listed screen that holds the point wins.
Rect visibleFrameNear(platform::Point point, const std::vector<platform::Screen>& screens,
                      const std::optional<platform::Screen>& mainScreen) {
  for (const platform::Screen& s : screens) {
    if (s.frame.contains(point)) return s.visibleFrame;
  }
  if (mainScreen) return mainScreen->visibleFrame;
  return kFallbackVisibleFrame;
}

// With y pointing up, a caret at (100, 500, 2, 18) and a 200 x 40 size give y = 500 - 40 - 6 =
// 454, below the caret. A caret with minY 30 gives y = -16, under the bottom, so y = 48 + 6 = 54
// above it. The left edge is checked last, so it wins over the right when the panel is wider than
// the screen.
Rect computePanelFrame(platform::Size size, Rect caret, Rect visible) {
  const double w = size.width;
  const double h = size.height;
  double x = caret.minX();
  double y = caret.minY() - h - 6;
  if (y < visible.minY()) y = caret.maxY() + 6;
  if (visible.maxY() < y + h) y = visible.maxY() - h - 4;
  if (visible.maxX() < x + w) x = visible.maxX() - w - 8;
  if (x < visible.minX()) x = visible.minX() + 8;
  return Rect(x, y, w, h);
}

Rect computeBadgeFrame(platform::Size size, Rect anchor, Rect visible) {
  const double w = size.width;
  const double h = size.height;
  double x = anchor.minX() + 4;
  double y = anchor.maxY() + 8;
  // The badge starts 8 points above the anchor and 4 right of its left edge. It drops to 8 below
  // the anchor only when it would pass the top.
  if (visible.maxY() < y + h) y = anchor.minY() - h - 8;
  if (visible.maxX() < x + w) x = visible.maxX() - w - 8;
  if (x < visible.minX() + 8) x = visible.minX() + 8;
  return Rect(x, y, w, h);
}

Rect toastAnchor(const platform::Screen& screen) {
  // The rectangle is centred on the screen frame's midX, and minY + 110 puts it 110 points above
  // the bottom edge.
  return Rect(screen.frame.midX() - 60, screen.frame.minY() + 110, 120, 1);
}

}  // namespace vorn::app
