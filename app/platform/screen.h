// The displays: each one's whole frame and visible frame (without menu bar
// and dock) in global screen coordinates, its backing scale and its display
// number, in the platform's order, and the main screen when there is one.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/property_value.h"

namespace vorn::app::platform {

struct Screen {
  Screen() = default;
  Screen(Rect frame, Rect visibleFrame, double backingScaleFactor = 1,
         std::optional<PropertyValue> screenNumber = std::nullopt)
      : frame(frame),
        visibleFrame(visibleFrame),
        backingScaleFactor(backingScaleFactor),
        screenNumber(std::move(screenNumber)) {}

  Rect frame;
  Rect visibleFrame;
  // Pixels per point as the platform reports it (not checked here).
  double backingScaleFactor = 1;
  // The display number as the screen's device description holds it: absent,
  // a number, or a value of some other kind. It links the screen to a
  // display of the screen-capture service.
  std::optional<PropertyValue> screenNumber;
  friend bool operator==(const Screen&, const Screen&) = default;
};

class ScreenList {
 public:
  virtual ~ScreenList() = default;
  virtual std::vector<Screen> screens() const = 0;
  virtual std::optional<Screen> mainScreen() const = 0;
};

}  // namespace vorn::app::platform
