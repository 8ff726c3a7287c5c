// A wall clock for tests.
#include "platform/headless/clock.h"

#include <cmath>

namespace vorn::app::platform {

std::int64_t HeadlessClock::millisecondsSince1970() {
  const double ms = std::floor(elapsed_ * 1000 + 1e-6);
  if (!(ms < 9e15)) return startMs_ + INT64_C(9000000000000000);
  return startMs_ + static_cast<std::int64_t>(ms);
}

}  // namespace vorn::app::platform
