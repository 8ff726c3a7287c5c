// The status badge's view: a short white text on the accent colour.
#pragma once

#include <string>

#include "platform/appearance.h"
#include "ui/view.h"

namespace vorn::app {

struct StatusHUDView {
  std::string badge;

  ui::View body(const platform::Appearance& appearance) const;
};

}  // namespace vorn::app
