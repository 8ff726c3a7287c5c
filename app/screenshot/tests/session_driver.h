// The session tests' rig: two displays (the second at scale 2, to the right
// of the first) over the shared headless session rig.
#pragma once

#include "screenshot_session.h"

namespace vorn::app::test {

class ScreenshotHarness : public ScreenshotSessionRig {
 public:
  ScreenshotHarness()
      : ScreenshotSessionRig({platform::Screen{platform::Rect(0, 0, 1440, 900), platform::Rect(0, 0, 1440, 875), 1,
                                               std::int64_t{1}},
                              platform::Screen{platform::Rect(1440, 0, 1280, 800), platform::Rect(1440, 0, 1280, 800),
                                               2, std::int64_t{2}}},
                             {1, 2}) {}
};

}  // namespace vorn::app::test
