// Still images of whole displays, and the permission the system may demand
// before an application records the screen. Displays are named by the
// numbers the screens' device descriptions hold (Screen::screenNumber).
//
// The two calls that wait for the system answer through a completion,
// which runs once on the main loop, never inside the call itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/image.h"

namespace vorn::app::platform {

struct PixelSize {
  int width = 0;
  int height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

class ScreenCaptureBackend {
 public:
  virtual ~ScreenCaptureBackend() = default;

  // Whether this application may record the screen. Never asks the user.
  virtual bool preflightAccess() = 0;
  // Asks for the permission, possibly with the system's prompt; whether it
  // is granted now.
  virtual bool requestAccess() = 0;
  // Brings up the place in the system settings where the permission is
  // granted. Whether that worked is not reported.
  virtual void openPermissionSettings() = 0;
  // Whether the system has such a place at all (X11 has no permission to
  // record the screen, and so none).
  virtual bool hasPermissionSettings() const { return true; }

  // The numbers of the displays that can be captured, in the system's
  // order, or the system's description of why it cannot list them.
  using DisplaysResult = std::variant<std::vector<std::uint32_t>, std::string>;
  virtual void shareableDisplays(std::function<void(DisplaysResult)> completion) = 0;

  // The whole display `displayID` scaled to `size` pixels, with or without
  // the mouse pointer, or the system's description of the failure.
  using ImageResult = std::variant<Image, std::string>;
  virtual void captureDisplay(std::uint32_t displayID, PixelSize size, bool showsCursor,
                              std::function<void(ImageResult)> completion) = 0;
};

}  // namespace vorn::app::platform
