// One display as the platform lists it: its whole frame and its visible
// frame (without menu bar and dock), in global screen coordinates.
#pragma once

#include "platform/geometry.h"

namespace vorn::app::platform {

struct Screen {
  Rect frame;
  Rect visibleFrame;
  friend bool operator==(const Screen&, const Screen&) = default;
};

}  // namespace vorn::app::platform
