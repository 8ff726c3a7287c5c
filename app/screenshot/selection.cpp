// The region selected on one display's canvas and the eight grips that resize it.
#include "screenshot/selection.h"

#include <algorithm>
#include <cmath>

#include "screenshot/support.h"

namespace vorn::app {

using platform::Point;
using platform::Rect;
using platform::Size;

// Each corner moves two edges and each side grip moves one; the cursor and the grip positions are
// built from these four predicates.
bool movesLeftEdge(ScreenshotHandle h) {
  return h == ScreenshotHandle::topLeft || h == ScreenshotHandle::bottomLeft || h == ScreenshotHandle::left;
}
bool movesRightEdge(ScreenshotHandle h) {
  return h == ScreenshotHandle::topRight || h == ScreenshotHandle::right || h == ScreenshotHandle::bottomRight;
}
bool movesTopEdge(ScreenshotHandle h) {
  return h == ScreenshotHandle::topLeft || h == ScreenshotHandle::top || h == ScreenshotHandle::topRight;
}
bool movesBottomEdge(ScreenshotHandle h) {
  return h == ScreenshotHandle::bottomRight || h == ScreenshotHandle::bottom || h == ScreenshotHandle::bottomLeft;
}

ScreenshotHandleCursor cursor(ScreenshotHandle h) {
  const bool horizontal = movesLeftEdge(h) || movesRightEdge(h);
  const bool vertical = movesTopEdge(h) || movesBottomEdge(h);
  // Corners get the crosshair, top and bottom get the up-down cursor, and left and right get the
  // left-right cursor.
  if (horizontal && vertical) return ScreenshotHandleCursor::crosshair;
  return vertical ? ScreenshotHandleCursor::resizeUpDown : ScreenshotHandleCursor::resizeLeftRight;
}

ScreenshotSelection::ScreenshotSelection(Rect rect, Rect bounds)
    : rect(clamp(rect.standardized(), bounds)), bounds(bounds) {}

ScreenshotSelection::ScreenshotSelection(Point start, Point current, Rect bounds)
    : ScreenshotSelection(rectSpanning(start, current), bounds) {}

Rect ScreenshotSelection::clamp(const Rect& rect, const Rect& bounds) {
  const Rect common = rect.standardized().intersection(bounds);
  // No overlap collapses the selection to a zero-size rect at the middle of bounds, and isValid is
  // then false.
  if (common.isEmpty()) return Rect(bounds.midX(), bounds.midY(), 0, 0);
  return common;
}

bool ScreenshotSelection::isValid() const { return rect.width() >= minSize && rect.height() >= minSize; }

std::array<std::pair<ScreenshotHandle, Point>, 8> ScreenshotSelection::handleCenters() const {
  std::array<std::pair<ScreenshotHandle, Point>, 8> centers;
  for (std::size_t i = 0; i < centers.size(); ++i) {
    const ScreenshotHandle h = kAllScreenshotHandles[i];
    const double x = movesLeftEdge(h) ? rect.minX() : movesRightEdge(h) ? rect.maxX() : rect.midX();
    // Top edges use minY because y grows downwards on the canvas.
    const double y = movesTopEdge(h) ? rect.minY() : movesBottomEdge(h) ? rect.maxY() : rect.midY();
    centers[i] = {h, Point{x, y}};
  }
  return centers;
}

std::array<std::pair<ScreenshotHandle, Rect>, 8> ScreenshotSelection::handleRects(double size) const {
  std::array<std::pair<ScreenshotHandle, Rect>, 8> rects;
  const auto centers = handleCenters();
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const Point c = centers[i].second;
    rects[i] = {centers[i].first, Rect(c.x - size / 2, c.y - size / 2, size, size)};
  }
  return rects;
}

std::optional<ScreenshotHandle> ScreenshotSelection::hitTestHandle(Point point, double tolerance) const {
  for (const auto& [handle, square] : handleRects(handleSize)) {
    // Tolerance widens each square on every side. When squares overlap, the earlier handle in
    // kAllScreenshotHandles wins.
    if (square.insetBy(-tolerance, -tolerance).contains(point)) return handle;
  }
  return std::nullopt;
}

ScreenshotSelection ScreenshotSelection::moved(Size offset) const {
  const Rect shifted = rect.offsetBy(offset.width, offset.height);
  const double w = shifted.width();
  const double h = shifted.height();
  // The size is kept and the origin slid back inside. For example, with bounds 0 to 100, width 30
  // and shifted x 90, x becomes min(70, 90) = 70.
  const double x = std::min(std::max(bounds.minX(), bounds.maxX() - w), std::max(shifted.minX(), bounds.minX()));
  const double y = std::min(std::max(bounds.minY(), bounds.maxY() - h), std::max(shifted.minY(), bounds.minY()));
  return ScreenshotSelection(Rect(x, y, w, h), bounds);
}

ScreenshotSelection ScreenshotSelection::resized(ScreenshotHandle handle, Point point) const {
  double left = rect.minX(), right = rect.maxX(), top = rect.minY(), bottom = rect.maxY();
  // The pointer is clamped into bounds before any edge follows it.
  const double px = std::min(bounds.maxX(), std::max(point.x, bounds.minX()));
  const double py = std::min(bounds.maxY(), std::max(point.y, bounds.minY()));
  // Each moving edge stays at least minSize from the opposite edge. For example, with right 200,
  // minSize 10 and px 195, left becomes 190.
  if (movesLeftEdge(handle)) left = std::min(right - minSize, std::max(px, bounds.minX()));
  if (movesRightEdge(handle)) right = std::max(left + minSize, std::min(bounds.maxX(), px));
  if (movesTopEdge(handle)) top = std::min(bottom - minSize, std::max(py, bounds.minY()));
  if (movesBottomEdge(handle)) bottom = std::max(top + minSize, std::min(bounds.maxY(), py));
  // The new rect goes through the clamping constructor again.
  return ScreenshotSelection(Rect(left, top, right - left, bottom - top), bounds);
}

std::string ScreenshotSelection::sizeLabel() const {
  return vorn::app::sizeLabel(rect.size);
}

}  // namespace vorn::app
