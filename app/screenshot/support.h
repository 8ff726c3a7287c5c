// Small helpers of the screenshot tool: rounding to whole numbers, the
// rectangle between two points and the size label.
#pragma once

#include <string>

#include "platform/geometry.h"

namespace vorn::app {

// Rounded half away from zero, saturated to the range of long long; NaN
// gives 0.
long long roundedToInteger(double value);

// The rectangle spanned by two points: origin at the smaller coordinates,
// size the absolute differences.
platform::Rect rectSpanning(platform::Point a, platform::Point b);

// "1280 × 720": width and height rounded half away from zero, joined by
// a multiplication sign between spaces.
std::string sizeLabel(platform::Size size);

}  // namespace vorn::app
