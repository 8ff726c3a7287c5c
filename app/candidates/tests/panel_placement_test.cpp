// Tests of where the candidate window and the status badge go.
#include "candidates/panel_placement.h"

#include <gtest/gtest.h>

namespace vorn::app {
namespace {

using platform::Point;
using platform::Rect;
using platform::Screen;
using platform::Size;

TEST(ComputePanelFrame, FollowsItsStepsInOrder) {
  const Rect visible(0, 40, 1000, 700);  // y from 40 to 740, x to 1000
  const Size size{200, 50};
  struct Case {
    const char* what;
    Rect caret;
    Rect expected;
  } cases[] = {
      {"below the caret", Rect(100, 300, 2, 18), Rect(100, 300 - 56, 200, 50)},
      {"exactly at the bottom stays below", Rect(100, 96, 2, 18), Rect(100, 40, 200, 50)},
      {"below the bottom flips above", Rect(100, 95, 2, 18), Rect(100, 95 + 18 + 6, 200, 50)},
      {"flipped at the top is pulled down", Rect(100, 60, 2, 700), Rect(100, 740 - 50 - 4, 200, 50)},
      {"right clamp", Rect(900, 300, 2, 18), Rect(1000 - 200 - 8, 244, 200, 50)},
      {"left of the area", Rect(-30, 300, 2, 18), Rect(8, 244, 200, 50)},
      {"exactly at the left edge stays", Rect(0, 300, 2, 18), Rect(0, 244, 200, 50)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(computePanelFrame(size, c.caret, visible), c.expected) << c.what;
  }
  // Wider than the area: the right rule moves it left of the edge, the left
  // rule then starts it 8 from the left edge; the size never changes.
  EXPECT_EQ(computePanelFrame(Size{1200, 50}, Rect(500, 300, 2, 18), visible), Rect(8, 244, 1200, 50));
}

TEST(ComputeBadgeFrame, GoesAboveAndDropsBelowOnlyAtTheTop) {
  const Rect visible(0, 0, 1000, 800);
  const Size size{40, 28};
  struct Case {
    const char* what;
    Rect anchor;
    Rect expected;
  } cases[] = {
      {"above, 4 to the right", Rect(100, 300, 2, 18), Rect(104, 326, 40, 28)},
      {"near the top goes below", Rect(100, 770, 2, 18), Rect(104, 770 - 28 - 8, 40, 28)},
      {"near the bottom stays above", Rect(100, -500, 2, 18), Rect(104, -474, 40, 28)},
      {"right clamp", Rect(990, 300, 2, 18), Rect(1000 - 40 - 8, 326, 40, 28)},
      {"left margin included in the test", Rect(3, 300, 2, 18), Rect(8, 326, 40, 28)},
      {"just inside the margin stays", Rect(4, 300, 2, 18), Rect(8, 326, 40, 28)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(computeBadgeFrame(size, c.anchor, visible), c.expected) << c.what;
  }
}

TEST(VisibleFrameNear, ChoosesTheScreenThatHoldsThePoint) {
  const Screen left{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)};
  const Screen right{Rect(1440, 0, 1920, 1080), Rect(1440, 40, 1920, 1040)};
  const std::vector<Screen> screens{left, right};
  EXPECT_EQ(visibleFrameNear(Point{100, 100}, screens, left), left.visibleFrame);
  EXPECT_EQ(visibleFrameNear(Point{1440, 100}, screens, left), right.visibleFrame);  // maxX is the next screen's
  EXPECT_EQ(visibleFrameNear(Point{5000, 100}, screens, right), right.visibleFrame);  // none: the main one
  EXPECT_EQ(visibleFrameNear(Point{5000, 100}, screens, std::nullopt), kFallbackVisibleFrame);
  EXPECT_EQ(visibleFrameNear(Point{100, 100}, {}, std::nullopt), Rect(0, 0, 1440, 900));
  // The first listed screen wins where frames overlap.
  EXPECT_EQ(visibleFrameNear(Point{10, 10}, {right, Screen{Rect(0, 0, 1600, 900), Rect(0, 0, 1600, 880)}, left},
                             std::nullopt)
                .width(),
            1600);
}

TEST(ToastAnchor, SitsCentredAboveTheBottomOfTheWholeFrame) {
  const Screen s{Rect(100, 50, 1000, 800), Rect(100, 120, 1000, 700)};
  EXPECT_EQ(toastAnchor(s), Rect(540, 160, 120, 1));
}

}  // namespace
}  // namespace vorn::app
