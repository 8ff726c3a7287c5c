// Converting between the X server's coordinates and the platform's global screen coordinates.
#include "platform/gtk/desktop_geometry.h"

namespace vorn::app::platform {

Rect DesktopGeometry::toGlobal(Rect x11) const {
  if (x11.isNull()) return x11;
  const Rect r = x11.standardized();
  return Rect(r.minX() - originX_, bottomY_ - r.maxY(), r.width(), r.height());
}

Rect DesktopGeometry::toX11(Rect global) const {
  if (global.isNull()) return global;
  const Rect r = global.standardized();
  return Rect(r.minX() + originX_, bottomY_ - r.maxY(), r.width(), r.height());
}

std::optional<MonitorArea> primaryMonitor(const std::vector<MonitorArea>& monitors) {
  for (const MonitorArea& m : monitors) {
    if (m.primary) return m;
  }
  if (monitors.empty()) return std::nullopt;
  return monitors.front();
}

ScreenLayout screenLayout(const std::vector<MonitorArea>& monitors) {
  ScreenLayout layout;
  const std::optional<MonitorArea> primary = primaryMonitor(monitors);
  if (!primary) return layout;
  const DesktopGeometry geometry(primary->geometry);
  std::int64_t number = 0;
  for (const MonitorArea& m : monitors) {
    ++number;
    // A work area outside its monitor (seen with some window managers
    // during changes) counts as the whole monitor.
    Rect work = m.workArea.intersection(m.geometry);
    if (work.isEmpty()) work = m.geometry;
    // Display numbers count the monitors from 1, as screen capture names them.
    const Screen screen{geometry.toGlobal(m.geometry), geometry.toGlobal(work), 1, PropertyValue{number}};
    layout.screens.push_back(screen);
    if (m.geometry == primary->geometry && !layout.mainScreen) layout.mainScreen = screen;
  }
  return layout;
}

}  // namespace vorn::app::platform
