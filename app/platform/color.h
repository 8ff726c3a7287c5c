// A colour in the sRGB space: red, green, blue and alpha from 0 to 1, not
// premultiplied.
#pragma once

namespace vorn::app::platform {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color rgb(double r, double g, double b, double a = 1) { return Color{r, g, b, a}; }
  static constexpr Color white(double a = 1) { return Color{1, 1, 1, a}; }
  static constexpr Color black(double a = 1) { return Color{0, 0, 0, a}; }
  static constexpr Color clear() { return Color{0, 0, 0, 0}; }

  // The same colour with its alpha multiplied by `opacity`.
  constexpr Color withOpacity(double opacity) const { return Color{red, green, blue, alpha * opacity}; }

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace vorn::app::platform
