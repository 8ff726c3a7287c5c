// The displays: each one's whole frame and visible frame (without menu bar
// and dock) in global screen coordinates, in the platform's order, and the
// main screen when there is one.
#pragma once

#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace vorn::app::platform {

struct Screen {
  Rect frame;
  Rect visibleFrame;
  friend bool operator==(const Screen&, const Screen&) = default;
};

class ScreenList {
 public:
  virtual ~ScreenList() = default;
  virtual std::vector<Screen> screens() const = 0;
  virtual std::optional<Screen> mainScreen() const = 0;
};

}  // namespace vorn::app::platform
