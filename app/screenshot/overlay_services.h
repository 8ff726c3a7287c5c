// What the overlay session, its controllers and their canvases reach on the
// platform: the overlay windows and their views, the pointer, the window
// list a canvas highlights from, the displays, and the desktop appearance
// whose accent colour the selection is drawn in. installed() is the
// production wiring; tests may hand in their own.
#pragma once

#include <memory>

namespace vorn::app::platform {
class Mouse;
class OverlayUi;
class ScreenList;
class SystemAppearance;
class WindowListBackend;
}  // namespace vorn::app::platform

namespace vorn::app {

struct ScreenshotOverlayServices {
  std::shared_ptr<platform::OverlayUi> overlayUi;
  std::shared_ptr<platform::Mouse> mouse;
  std::shared_ptr<platform::WindowListBackend> windowList;
  std::shared_ptr<platform::ScreenList> screens;
  std::shared_ptr<platform::SystemAppearance> appearance;

  // The installed platform's overlay services, pointer, window list,
  // displays and appearance.
  static ScreenshotOverlayServices installed();
};

}  // namespace vorn::app
