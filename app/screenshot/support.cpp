// Small helpers of the screenshot tool.
#include "screenshot/support.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::app {

long long roundedToInteger(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // 2^63 is exactly representable; anything at or past it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (r >= kLimit) return std::numeric_limits<long long>::max();
  if (r < -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(r);
}

platform::Rect rectSpanning(platform::Point a, platform::Point b) {
  return platform::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

std::string sizeLabel(platform::Size size) {
  return std::to_string(roundedToInteger(std::fabs(size.width))) + " \xC3\x97 " +
         std::to_string(roundedToInteger(std::fabs(size.height)));
}

}  // namespace vorn::app
