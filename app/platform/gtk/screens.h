// The X desktop's monitors as the platform's displays, and the pointer's
// place, both in global coordinates (origin at the bottom left of the
// primary monitor). Read from GDK's default display on every call, so a
// changed monitor set shows at once.
#pragma once

#include <vector>

#include "platform/gtk/desktop_geometry.h"
#include "platform/mouse.h"
#include "platform/screen.h"

namespace vorn::app::platform {

// The default display's monitors, in GDK's order (empty without a display).
std::vector<MonitorArea> currentMonitors();
// The conversion for the current primary monitor (the identity when there
// is no monitor).
DesktopGeometry currentDesktopGeometry();

class GtkScreenList final : public ScreenList {
 public:
  std::vector<Screen> screens() const override;
  // The primary monitor (else the first).
  std::optional<Screen> mainScreen() const override;
};

class GtkMouse final : public Mouse {
 public:
  // The pointer of the default seat; the origin when there is none.
  Point location() const override;
};

}  // namespace vorn::app::platform
