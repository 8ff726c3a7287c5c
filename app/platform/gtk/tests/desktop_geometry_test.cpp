// Tests of converting between the X server's and the platform's screen coordinates.
#include "platform/gtk/desktop_geometry.h"

#include <gtest/gtest.h>

namespace vorn::app::platform {
namespace {

TEST(DesktopGeometry, FlipsAroundThePrimaryMonitorsBottomAndShiftsToItsLeftEdge) {
  struct Case {
    Rect primary;
    Rect x11;
    Rect global;
  };
  const Case cases[] = {
      // One 1920 x 1080 monitor: the top left pixel row is y 1079..1080.
      {Rect(0, 0, 1920, 1080), Rect(0, 0, 10, 1), Rect(0, 1079, 10, 1)},
      {Rect(0, 0, 1920, 1080), Rect(100, 380, 200, 40), Rect(100, 660, 200, 40)},
      // The primary monitor right of another one and lower: its own
      // bottom left is the origin, the other monitor has negative x.
      {Rect(1280, 200, 1920, 1080), Rect(1280, 1270, 5, 10), Rect(0, 0, 5, 10)},
      {Rect(1280, 200, 1920, 1080), Rect(0, 0, 1280, 1024), Rect(-1280, 256, 1280, 1024)},
  };
  for (const Case& c : cases) {
    const DesktopGeometry g(c.primary);
    EXPECT_EQ(g.toGlobal(c.x11), c.global);
    EXPECT_EQ(g.toX11(c.global), c.x11);
  }
  const DesktopGeometry g(Rect(0, 0, 1920, 1080));
  EXPECT_EQ(g.toGlobal(Point{109, 101}), (Point{109, 979}));
  EXPECT_EQ(g.toX11(Point{109, 979}), (Point{109, 101}));
  EXPECT_TRUE(g.toGlobal(Rect::null()).isNull());
}

TEST(DesktopGeometry, ScreensKeepTheDesktopsOrderAndTheMainOneIsThePrimary) {
  const std::vector<MonitorArea> monitors = {
      {Rect(0, 0, 1280, 1024), Rect(0, 0, 1280, 1024), false},
      {Rect(1280, 0, 1920, 1080), Rect(1280, 32, 1920, 1048), true},  // a 32-pixel top bar
  };
  const ScreenLayout layout = screenLayout(monitors);
  ASSERT_EQ(layout.screens.size(), 2u);
  EXPECT_EQ(layout.screens[0].frame, Rect(-1280, 56, 1280, 1024));
  EXPECT_EQ(layout.screens[1].frame, Rect(0, 0, 1920, 1080));
  EXPECT_EQ(layout.screens[1].visibleFrame, Rect(0, 0, 1920, 1048));  // the bar is at the top
  ASSERT_TRUE(layout.mainScreen);
  EXPECT_EQ(*layout.mainScreen, layout.screens[1]);
  // Numbered in the desktop's order, as screen capture names them.
  EXPECT_EQ(layout.screens[0].screenNumber, PropertyValue{std::int64_t{1}});
  EXPECT_EQ(layout.screens[1].screenNumber, PropertyValue{std::int64_t{2}});
}

TEST(DesktopGeometry, WithoutAMarkedPrimaryTheFirstMonitorLeadsAndBadWorkAreasCountAsWhole) {
  const std::vector<MonitorArea> monitors = {
      {Rect(0, 0, 800, 600), Rect(900, 0, 10, 10), false},  // work area off the monitor
      {Rect(800, 0, 800, 600), Rect(800, 0, 800, 560), false},
  };
  const ScreenLayout layout = screenLayout(monitors);
  ASSERT_EQ(layout.screens.size(), 2u);
  EXPECT_EQ(layout.screens[0].visibleFrame, Rect(0, 0, 800, 600));
  EXPECT_EQ(layout.screens[1].visibleFrame, Rect(800, 40, 800, 560));
  EXPECT_EQ(layout.mainScreen->frame, Rect(0, 0, 800, 600));
  EXPECT_FALSE(screenLayout({}).mainScreen);
  EXPECT_TRUE(screenLayout({}).screens.empty());
}

}  // namespace
}  // namespace vorn::app::platform
