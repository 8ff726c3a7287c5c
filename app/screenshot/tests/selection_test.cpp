// Tests of the region selected on one display's canvas and the eight grips that resize it.
#include "screenshot/selection.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vorn::app {
namespace platform {
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << '(' << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ')';
}
}  // namespace platform
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;
using H = ScreenshotHandle;

const Rect kBounds(0, 0, 400, 300);

TEST(ScreenshotSelection, InitialisersStandardiseAndClamp) {
  const Rect centre(200, 150, 0, 0);
  struct Case {
    Rect rect;
    Rect expected;
    bool valid;
  } cases[] = {
      {Rect(100, 80, -50, -30), Rect(50, 50, 50, 30), true},
      {Rect(-20, 250, 100, 100), Rect(0, 250, 80, 50), true},       // cut to the bounds
      {Rect(500, 10, 20, 20), centre, false},                         // wholly outside
      {Rect(400, 10, 20, 20), centre, false},                         // touches the right edge only
      {Rect(30, 40, 0, 0), centre, false},                            // a click without a drag
      {Rect(30, 40, 50, 0), centre, false},                           // no height
      {Rect(10, 10, 12, 12), Rect(10, 10, 12, 12), true},
      {Rect(0, 0, 11.9, 12), Rect(0, 0, 11.9, 12), false},
      {Rect(0, 0, 12, 11.9), Rect(0, 0, 12, 11.9), false},
  };
  for (const Case& c : cases) {
    const ScreenshotSelection s(c.rect, kBounds);
    EXPECT_EQ(s.rect, c.expected) << c.rect;
    EXPECT_EQ(s.bounds, kBounds);
    EXPECT_EQ(s.isValid(), c.valid) << c.rect;
  }
  EXPECT_EQ(ScreenshotSelection(Point{100, 30}, Point{40, 90}, kBounds).rect, Rect(40, 30, 60, 60));
  EXPECT_EQ(ScreenshotSelection(Point{-10, 280}, Point{40, 320}, kBounds).rect, Rect(0, 280, 40, 20));
}

TEST(ScreenshotSelection, ResizeFollowsThePointerAndKeepsTheMinimum) {
  const ScreenshotSelection s(Rect(100, 100, 100, 50), kBounds);  // edges 100..200, 100..150
  struct Case {
    H handle;
    Point to;
    Rect expected;
  } cases[] = {
      {H::left, {300, 0}, Rect(188, 100, 12, 50)},           // past the right edge: 12 wide, right kept
      {H::right, {-50, 125}, Rect(100, 100, 12, 50)},
      {H::bottom, {150, 20}, Rect(100, 100, 100, 12)},       // above the top edge: 12 high
      {H::top, {150, 299}, Rect(100, 138, 100, 12)},
      {H::topLeft, {50, 60}, Rect(50, 60, 150, 90)},         // a corner moves both edges
      {H::bottomRight, {-900, 900}, Rect(100, 100, 12, 200)},
      {H::right, {1000, 5}, Rect(100, 100, 300, 50)},        // beyond the display: only to its edge
      {H::top, {-80, -80}, Rect(100, 0, 100, 150)},          // a side grip leaves the other axis
      {H::bottomLeft, {120.5, 149}, Rect(120.5, 100, 79.5, 49)},
  };
  for (const Case& c : cases) {
    const ScreenshotSelection r = s.resized(c.handle, c.to);
    EXPECT_EQ(r.rect, c.expected) << static_cast<int>(c.handle);
    EXPECT_EQ(r.bounds, kBounds);
  }
}

TEST(ScreenshotSelection, BoundsSmallerThanTheMinimumStayInside) {
  const Rect tiny(0, 0, 10, 8);
  const ScreenshotSelection s(Rect(-5, -5, 50, 50), tiny);
  EXPECT_EQ(s.rect, tiny);
  EXPECT_FALSE(s.isValid());
  for (H handle : kAllScreenshotHandles) {
    for (Point p : {Point{-3, -3}, Point{5, 4}, Point{30, 30}}) {
      const ScreenshotSelection r = s.resized(handle, p);
      EXPECT_EQ(r.rect.intersection(tiny), r.rect) << static_cast<int>(handle) << ' ' << r.rect;
    }
  }
  EXPECT_EQ(s.moved(Size{7, -7}).rect, tiny);
}

TEST(ScreenshotSelection, MovesSlideAlongEdgesAndStopInCorners) {
  const ScreenshotSelection s(Rect(100, 100, 100, 50), kBounds);
  struct Case {
    Size offset;
    Rect expected;
  } cases[] = {
      {{30, -20}, Rect(130, 80, 100, 50)},
      {{500, 10}, Rect(300, 110, 100, 50)},     // right edge on bounds.maxX, still moving down
      {{-500, -500}, Rect(0, 0, 100, 50)},      // top-left corner
      {{500, 500}, Rect(300, 250, 100, 50)},    // bottom-right corner
      {{-20, 1000}, Rect(80, 250, 100, 50)},
  };
  for (const Case& c : cases) EXPECT_EQ(s.moved(c.offset).rect, c.expected) << c.offset.width;
  // Wider than the bounds (a selection made over larger bounds): kept at the
  // left edge and cut.
  const ScreenshotSelection wide{Rect(0, 0, 400, 300), Rect(0, 0, 200, 300)};
  EXPECT_EQ(ScreenshotSelection(wide).moved(Size{50, 0}).rect, Rect(0, 0, 200, 300));
}

TEST(ScreenshotSelection, HandleRectsAndHitTest) {
  const ScreenshotSelection s(Rect(100, 100, 100, 50), kBounds);
  const auto rects = s.handleRects(9);
  const Point centres[] = {{100, 100}, {150, 100}, {200, 100}, {200, 125},
                           {200, 150}, {150, 150}, {100, 150}, {100, 125}};
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(rects[i].first, kAllScreenshotHandles[i]);
    EXPECT_EQ(rects[i].second, Rect(centres[i].x - 4.5, centres[i].y - 4.5, 9, 9));
  }
  struct Case {
    ScreenshotSelection selection;
    Point point;
    std::optional<H> expected;
  } cases[] = {
      {s, {200, 125}, H::right},
      {s, {90.5, 90.5}, H::topLeft},         // the grown square's top-left corner is inside
      {s, {209.5, 125}, std::nullopt},       // on the grown square's right edge
      {s, {200, 134.5}, std::nullopt},       // on its bottom edge
      {s, {209.4, 134.4}, H::right},
      {s, {150, 125}, std::nullopt},
      // 12 x 12: the grips overlap and the earlier one answers
      {ScreenshotSelection(Rect(50, 50, 12, 12), kBounds), {55, 50}, H::topLeft},
      {ScreenshotSelection(Rect(50, 50, 12, 12), kBounds), {56, 56}, H::topLeft},
      {ScreenshotSelection(Rect(50, 50, 12, 12), kBounds), {62, 62}, H::right},  // before bottomRight
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.selection.hitTestHandle(c.point, 5), c.expected) << c.point.x << ',' << c.point.y;
  }
}

TEST(ScreenshotHandle, EdgesAndCursors) {
  using C = ScreenshotHandleCursor;
  const C expected[] = {C::crosshair, C::resizeUpDown, C::crosshair, C::resizeLeftRight,
                        C::crosshair, C::resizeUpDown, C::crosshair, C::resizeLeftRight};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(cursor(kAllScreenshotHandles[i]), expected[i]) << i;
  EXPECT_TRUE(movesBottomEdge(H::bottomLeft) && movesLeftEdge(H::bottomLeft));
  EXPECT_FALSE(movesRightEdge(H::bottomLeft) || movesTopEdge(H::bottomLeft));
}

TEST(ScreenshotSelection, SizeLabel) {
  const auto label = [](double w, double h) {
    return ScreenshotSelection(Rect(0, 0, w, h), Rect(0, 0, 4000, 4000)).sizeLabel();
  };
  EXPECT_EQ(label(100.5, 20.4), "101 \xC3\x97 20");
  EXPECT_EQ(label(1280, 720), "1280 \xC3\x97 720");
  EXPECT_EQ(ScreenshotSelection(Rect(0, 0, 0, 0), kBounds).sizeLabel(), "0 \xC3\x97 0");
}

}  // namespace
}  // namespace vorn::app
