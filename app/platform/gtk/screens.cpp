// The X desktop's monitors as the platform's displays.
#include "platform/gtk/screens.h"

#include <gdk/gdk.h>

namespace vorn::app::platform {

namespace {

// Only the type changes; the values stay in X coordinates, with the origin at the top left.
Rect rectOf(const GdkRectangle& r) { return Rect(r.x, r.y, r.width, r.height); }

}  // namespace

std::vector<MonitorArea> currentMonitors() {
  std::vector<MonitorArea> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitors;
  const int n = gdk_display_get_n_monitors(display);
  // A null monitor is skipped and adds no entry.
  for (int i = 0; i < n; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    GdkRectangle geometry;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work);
    // The work area is the monitor minus the space the desktop reserves, such as bars.
    monitors.push_back(MonitorArea{rectOf(geometry), rectOf(work), gdk_monitor_is_primary(monitor) != FALSE});
  }
  return monitors;
}

DesktopGeometry currentDesktopGeometry() {
  const auto primary = primaryMonitor(currentMonitors());
  // Without a monitor the zero rect is used, which gives the identity conversion.
  return DesktopGeometry(primary ? primary->geometry : Rect(0, 0, 0, 0));
}

std::vector<Screen> GtkScreenList::screens() const { return screenLayout(currentMonitors()).screens; }

std::optional<Screen> GtkScreenList::mainScreen() const { return screenLayout(currentMonitors()).mainScreen; }

Point GtkMouse::location() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return Point{};
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return Point{};
  int x = 0;
  int y = 0;
  // This is the pointer's position on the root window in X coordinates. On a 1080-row primary
  // monitor, X (300, 200) becomes global (300, 880).
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return currentDesktopGeometry().toGlobal(Point{static_cast<double>(x), static_cast<double>(y)});
}

}  // namespace vorn::app::platform
