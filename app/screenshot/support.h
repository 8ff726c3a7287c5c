// Small helpers of the screenshot tool: rounding to whole numbers and the
// rectangle between two points.
#pragma once

#include "platform/geometry.h"

namespace vorn::app {

// Rounded half away from zero, saturated to the range of long long; NaN
// gives 0.
long long roundedToInteger(double value);

// The rectangle spanned by two points: origin at the smaller coordinates,
// size the absolute differences.
platform::Rect rectSpanning(platform::Point a, platform::Point b);

}  // namespace vorn::app
