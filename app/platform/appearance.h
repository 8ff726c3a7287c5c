// The desktop's appearance: light or dark, and the semantic colours that
// follow it (label, secondary label, the user's accent colour).
#pragma once

#include "platform/color.h"

namespace vorn::app::platform {

struct Appearance {
  bool dark = false;
  Color label;
  Color secondaryLabel;
  Color accent;

  static constexpr Appearance light() {
    return Appearance{false, Color::black(0.85), Color::black(0.5), Color::rgb(0.0, 0.48, 1.0)};
  }
  static constexpr Appearance darkMode() {
    return Appearance{true, Color::white(0.85), Color::white(0.55), Color::rgb(0.04, 0.52, 1.0)};
  }

  // The translucent fill that stands for the blur material behind popovers.
  constexpr Color popoverMaterial() const {
    return dark ? Color::rgb(0.17, 0.17, 0.19, 0.86) : Color::rgb(0.97, 0.97, 0.98, 0.86);
  }

  friend bool operator==(const Appearance&, const Appearance&) = default;
};

// The desktop's appearance as it is now; it may change at any time.
class SystemAppearance {
 public:
  virtual ~SystemAppearance() = default;
  virtual Appearance current() const = 0;
};

}  // namespace vorn::app::platform
