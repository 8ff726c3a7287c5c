// Tests of small helpers of the screenshot tool.
#include "screenshot/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::app {
namespace {

// Halves round away from zero; NaN gives 0, while infinities and values beyond the range saturate
// to the long long limits.
TEST(ScreenshotSupport, RoundsHalvesAwayFromZeroAndSaturates) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    long long expected;
  } cases[] = {{127.5, 128}, {-127.5, -128}, {0.49, 0}, {-0.5, -1}, {std::nan(""), 0},
               {inf, std::numeric_limits<long long>::max()}, {-inf, std::numeric_limits<long long>::min()},
               {1e300, std::numeric_limits<long long>::max()}};
  for (const Case& c : cases) EXPECT_EQ(roundedToInteger(c.value), c.expected) << c.value;
}

TEST(ScreenshotSupport, RectSpanningTwoPoints) {
  // The origin takes the smaller coordinate on each axis and the size the absolute differences, so
  // equal points give a zero size.
  EXPECT_EQ(rectSpanning({50, 10}, {20, 40}), platform::Rect(20, 10, 30, 30));
  EXPECT_EQ(rectSpanning({5, 5}, {5, 5}).size, (platform::Size{0, 0}));
}

}  // namespace
}  // namespace vorn::app
