// Small locale-free helpers of the screenshot tool: rounding to whole
// numbers and trimming Unicode white space.
#pragma once

#include <string_view>

#include "platform/geometry.h"

namespace vorn::app {

// Rounded half away from zero, saturated to the range of long long; NaN
// gives 0.
long long roundedToInteger(double value);

// The rectangle spanned by two points: origin at the smaller coordinates,
// size the absolute differences.
platform::Rect rectSpanning(platform::Point a, platform::Point b);

// `text` without the white space and line breaks (Unicode White_Space, as
// UTF-8) at either end. Text that is not valid UTF-8 at an end is kept.
std::string_view trimmedWhiteSpace(std::string_view text);

}  // namespace vorn::app
