// Tests of points, sizes and rectangles in the platform's screen geometry.
#include "platform/geometry.h"

#include <gtest/gtest.h>

namespace vorn::app::platform {
namespace {

// A negative width or height counts back from the origin: x 10 with width -4 spans 6 to 10. Such a
// rectangle compares equal to its standardised form.
TEST(Rect, StandardisesNegativeSizes) {
  const Rect r(10, 20, -4, -6);
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxX(), 10);
  EXPECT_EQ(r.minY(), 14);
  EXPECT_EQ(r.maxY(), 20);
  EXPECT_EQ(r.standardized(), Rect(6, 14, 4, 6));
  EXPECT_EQ(r, Rect(6, 14, 4, 6));
}

// The maximum edges are excluded, so x 10 lies outside a 10-wide rectangle at 0. A zero-width
// rectangle and the null rectangle contain no point.
TEST(Rect, ContainsIsHalfOpen) {
  const Rect r(0, 0, 10, 10);
  EXPECT_TRUE(r.contains({0, 0}));
  EXPECT_TRUE(r.contains({9.999, 9.999}));
  EXPECT_FALSE(r.contains({10, 5}));
  EXPECT_FALSE(r.contains({5, 10}));
  EXPECT_FALSE(Rect(0, 0, 0, 10).contains({0, 0}));
  EXPECT_FALSE(Rect::null().contains({0, 0}));
}

// Rectangles that share only an edge give a zero-width, non-null intersection, yet intersects() is
// false for them. Disjoint rectangles, or the null rectangle, give null.
TEST(Rect, IntersectionTellsNullFromEmpty) {
  const Rect a(0, 0, 10, 10);
  EXPECT_EQ(a.intersection(Rect(5, 5, 10, 10)), Rect(5, 5, 5, 5));
  const Rect touching = a.intersection(Rect(10, 0, 10, 10));
  EXPECT_FALSE(touching.isNull());
  EXPECT_TRUE(touching.isEmpty());
  EXPECT_EQ(touching.width(), 0);
  EXPECT_TRUE(a.intersection(Rect(11, 0, 5, 5)).isNull());
  EXPECT_TRUE(a.intersection(Rect::null()).isNull());
  EXPECT_FALSE(a.intersects(Rect(10, 0, 10, 10)));
}

// An inset of more than half the width gives null, and null is the identity for union.
TEST(Rect, InsetUnionOffset) {
  const Rect a(0, 0, 10, 10);
  EXPECT_EQ(a.insetBy(-5, -5), Rect(-5, -5, 20, 20));
  EXPECT_TRUE(a.insetBy(6, 0).isNull());
  EXPECT_EQ(a.unionWith(Rect(20, 20, 1, 1)), Rect(0, 0, 21, 21));
  EXPECT_EQ(Rect::null().unionWith(a), a);
  EXPECT_EQ(a.offsetBy(2, -3), Rect(2, -3, 10, 10));
  EXPECT_EQ(a.midX(), 5);
}

}  // namespace
}  // namespace vorn::app::platform
