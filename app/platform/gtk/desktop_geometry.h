// Converting between the X server's coordinates (origin at the top left of
// the root window, y downwards, in GDK's logical pixels) and the platform's
// global screen coordinates (origin at the bottom left of the primary
// display, y upwards). Pure arithmetic over the primary display's place.
#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"
#include "platform/screen.h"

namespace vorn::app::platform {

// One monitor as the desktop reports it, in X coordinates.
struct MonitorArea {
  Rect geometry;  // the whole monitor
  Rect workArea;  // without panels and docks
  bool primary = false;
};

class DesktopGeometry {
 public:
  // `primary` is the primary display's rectangle in X coordinates.
  explicit DesktopGeometry(Rect primary) : originX_(primary.minX()), bottomY_(primary.maxY()) {}

  // A point of the X screen in global coordinates, and back.
  Point toGlobal(Point x11) const { return Point{x11.x - originX_, bottomY_ - x11.y}; }
  Point toX11(Point global) const { return Point{global.x + originX_, bottomY_ - global.y}; }
  // A rectangle of the X screen (origin at its top left) in global
  // coordinates (origin at its bottom left), and back.
  Rect toGlobal(Rect x11) const;
  Rect toX11(Rect global) const;

 private:
  double originX_;
  double bottomY_;
};

// The primary monitor of a list: the one marked primary, else the first;
// none for an empty list.
std::optional<MonitorArea> primaryMonitor(const std::vector<MonitorArea>& monitors);

// The platform's displays for the desktop's monitors, in the same order,
// numbered from 1 in that order, and the main one (the primary monitor).
struct ScreenLayout {
  std::vector<Screen> screens;
  std::optional<Screen> mainScreen;
};
ScreenLayout screenLayout(const std::vector<MonitorArea>& monitors);

}  // namespace vorn::app::platform
