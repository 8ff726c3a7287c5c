// What the floating windows (candidate window, status badge) need beyond
// their panel: the displays to place themselves on, the desktop's
// appearance their views are laid out in, and the main loop a badge hides
// itself on. installed() is the production wiring; tests may build their
// own.
#pragma once

#include <memory>

namespace vorn::app::platform {
class MainLoop;
class ScreenList;
class SystemAppearance;
}  // namespace vorn::app::platform

namespace vorn::app {

struct FloatingWindowServices {
  std::shared_ptr<platform::ScreenList> screens;
  std::shared_ptr<platform::SystemAppearance> appearance;
  std::shared_ptr<platform::MainLoop> mainLoop;

  // The installed platform's screens, appearance and main loop.
  static FloatingWindowServices installed();
};

}  // namespace vorn::app
