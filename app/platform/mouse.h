// Where the mouse pointer is, in global screen coordinates.
#pragma once

#include "platform/geometry.h"

namespace vorn::app::platform {

class Mouse {
 public:
  virtual ~Mouse() = default;
  virtual Point location() const = 0;
};

}  // namespace vorn::app::platform
