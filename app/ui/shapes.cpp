// Paths of shapes: the rounded rectangle.
#include "ui/shapes.h"

#include <algorithm>
#include <numbers>

namespace vorn::app::ui {

void roundedRectPath(cairo_t* cr, const platform::Rect& r, double radius) {
  // Clamped into zero to half the shorter side: a 10 by 30 rectangle with radius 8 uses 5, giving
  // fully round ends; a negative radius gives square corners.
  const double rad = std::clamp(radius, 0.0, std::min(r.width(), r.height()) / 2);
  const double x0 = r.minX();
  const double y0 = r.minY();
  const double x1 = r.maxX();
  const double y1 = r.maxY();
  // Starts a new sub-path so the first arc is not joined by a line from the current point.
  cairo_new_sub_path(cr);
  // Corners run clockwise in y-down space from the top right; each arc's line from the previous
  // one draws a straight side.
  cairo_arc(cr, x1 - rad, y0 + rad, rad, -std::numbers::pi / 2, 0);
  cairo_arc(cr, x1 - rad, y1 - rad, rad, 0, std::numbers::pi / 2);
  cairo_arc(cr, x0 + rad, y1 - rad, rad, std::numbers::pi / 2, std::numbers::pi);
  cairo_arc(cr, x0 + rad, y0 + rad, rad, std::numbers::pi, 3 * std::numbers::pi / 2);
  cairo_close_path(cr);
}

}  // namespace vorn::app::ui
