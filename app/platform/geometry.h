// Points, sizes and rectangles in the platform's screen geometry.
//
// Global screen coordinates have their origin at the bottom left of the
// primary display with y growing upwards; views may use flipped coordinates
// (origin top left, y downwards) of their own. The arithmetic is the same
// either way: a rectangle is an origin and a size, the size may be negative
// (every query works on the standardised rectangle), and a special null
// rectangle stands for "no rectangle at all" (the intersection of two
// rectangles that do not meet), which is different from an empty one (zero
// width or height, such as the intersection of two rectangles that only touch).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::app::platform {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}

  // The null rectangle: the result of intersecting rectangles that do not meet.
  static Rect null() {
    const double inf = std::numeric_limits<double>::infinity();
    return Rect(inf, inf, 0, 0);
  }
  static constexpr Rect zero() { return Rect(); }

  bool isNull() const { return std::isinf(origin.x) || std::isinf(origin.y); }
  // Null, or of zero width or height.
  bool isEmpty() const { return isNull() || size.width == 0 || size.height == 0; }

  // The same region with non-negative width and height. Null stays null.
  Rect standardized() const {
    if (isNull()) return *this;
    Rect r = *this;
    if (r.size.width < 0) {
      r.origin.x += r.size.width;
      r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
      r.origin.y += r.size.height;
      r.size.height = -r.size.height;
    }
    return r;
  }

  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double midX() const { return origin.x + size.width / 2; }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midY() const { return origin.y + size.height / 2; }
  double width() const { return std::fabs(size.width); }
  double height() const { return std::fabs(size.height); }

  // Half-open: minX <= x < maxX and minY <= y < maxY. Null and empty
  // rectangles contain no point.
  bool contains(Point p) const {
    if (isEmpty()) return false;
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
  }

  // The common part, or null when the rectangles do not meet. Rectangles
  // that share only an edge give an empty (zero-width or zero-height) result.
  Rect intersection(const Rect& other) const {
    if (isNull() || other.isNull()) return null();
    const double x0 = std::max(minX(), other.minX());
    const double x1 = std::min(maxX(), other.maxX());
    const double y0 = std::max(minY(), other.minY());
    const double y1 = std::min(maxY(), other.maxY());
    if (x0 > x1 || y0 > y1) return null();
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }

  // True when the rectangles share an area of non-zero size.
  bool intersects(const Rect& other) const { return !intersection(other).isEmpty(); }

  // The smallest rectangle holding both; a null rectangle adds nothing.
  Rect unionWith(const Rect& other) const {
    if (isNull()) return other.standardized();
    if (other.isNull()) return standardized();
    const double x0 = std::min(minX(), other.minX());
    const double x1 = std::max(maxX(), other.maxX());
    const double y0 = std::min(minY(), other.minY());
    const double y1 = std::max(maxY(), other.maxY());
    return Rect(x0, y0, x1 - x0, y1 - y0);
  }

  Rect offsetBy(double dx, double dy) const {
    if (isNull()) return *this;
    return Rect(origin.x + dx, origin.y + dy, size.width, size.height);
  }

  // Shrinks by dx on the left and right and dy at top and bottom (grows
  // when negative); null when the result would have negative size.
  Rect insetBy(double dx, double dy) const {
    if (isNull()) return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0) return null();
    return r;
  }

  friend bool operator==(const Rect& a, const Rect& b) {
    if (a.isNull() || b.isNull()) return a.isNull() && b.isNull();
    const Rect sa = a.standardized();
    const Rect sb = b.standardized();
    return sa.origin == sb.origin && sa.size == sb.size;
  }
};

}  // namespace vorn::app::platform
