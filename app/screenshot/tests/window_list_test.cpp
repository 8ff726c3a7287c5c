// Tests of the windows a click on a display can select.
#include "screenshot/window_list.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace platform {
// Lets gtest print a Rect in failure messages as (x, y, width, height); gtest looks for PrintTo by
// argument-dependent lookup, so it must sit in Rect's own namespace.
void PrintTo(const Rect& r, std::ostream* os) {
  *os << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << ", " << r.size.height << ")";
}
}  // namespace platform
namespace {

using nlohmann::json;
using platform::Point;
using platform::Rect;
using platform::Screen;

// Passed to candidates as the calling process; it differs from the 501 that window() writes, so
// only the "our own pid" case carries it.
constexpr std::int32_t kOurPID = 777;

// A window-list entry with every field valid: layer 0, pid 501, alpha 1, bounds in global
// window-server coordinates (y downwards), an owner and a window name. Most cases change a single
// field of it.
json window(double x, double y, double w, double h, std::string owner = "Safari") {
  return json{{"kCGWindowLayer", 0},
              {"kCGWindowOwnerPID", 501},
              {"kCGWindowAlpha", 1.0},
              {"kCGWindowBounds", {{"X", x}, {"Y", y}, {"Width", w}, {"Height", h}}},
              {"kCGWindowOwnerName", std::move(owner)},
              {"kCGWindowName", "Start Page"}};
}

// Takes the dictionary by value, so every case built from `plain` gets its own copy and `plain`
// stays unchanged.
json with(json d, const char* key, json value) {
  d[key] = std::move(value);
  return d;
}

json without(json d, const char* key) {
  d.erase(key);
  return d;
}

class WindowListTest : public ::testing::Test {
 protected:
  // Declared before `p`, because members are constructed in declaration order and `p` needs the
  // directory's path.
  vorn::file::TempDir dir{"vorn_window_list"};
  platform::ScopedHeadlessPlatform p{dir.path()};
  // A 1728 x 1117 primary display, and one of 1512 x 1000 to its right
  // (at global x 1728) with the same top edge.
  const Screen primary{Rect(0, 0, 1728, 1117), Rect(0, 0, 1728, 1092)};
  // Its frame runs from y 117 to 1117 in bottom-up coordinates, so its top edge lines up with the
  // primary's at 1117.
  const Screen second{Rect(1728, 117, 1512, 1000), Rect(1728, 117, 1512, 1000)};

  void SetUp() override { p.screenList->setScreens({primary, second}, primary); }

  // Loads `descriptions` into the headless backend (nullopt: the backend returns no list), then
  // asks for the candidates of `screen` as seen by process kOurPID.
  std::vector<ScreenshotWindowCandidate> list(std::optional<json> descriptions, const Screen& screen) {
    p.windowListBackend->setDescriptions(std::move(descriptions));
    return ScreenshotWindowEnumerator::candidates(*p.windowListBackend, *p.screenList, screen, kOurPID);
  }
};

TEST_F(WindowListTest, WhichWindowsBecomeCandidates) {
  const json plain = window(100, 200, 600, 400);
  struct Case {
    const char* what;
    json description;
    bool onSecond;
    std::optional<Rect> rect;  // none: skipped
  };
  // The cases pin down the thresholds. Alpha must exceed 0.01, and both visible sides must be at
  // least 40. The size is measured after clipping: a window at (1688, 1077) on the 1728 x 1117
  // display shows 1728 - 1688 = 40 by 1117 - 1077 = 40, while at y 1078 it shows only 39. The
  // layer must be the number 0 (0.0 passes, text does not). The owner match is case-sensitive
  // ("dock" stays), and a missing owner name still counts.
  const Case cases[] = {
      {"an ordinary window", plain, false, Rect(100, 200, 600, 400)},
      {"alpha 0.01", with(plain, "kCGWindowAlpha", 0.01), false, std::nullopt},
      {"alpha 0.011", with(plain, "kCGWindowAlpha", 0.011), false, Rect(100, 200, 600, 400)},
      {"alpha 0", with(plain, "kCGWindowAlpha", 0), false, std::nullopt},
      {"300 x 39", window(100, 200, 300, 39), false, std::nullopt},
      {"39 x 300", window(100, 200, 39, 300), false, std::nullopt},
      {"40 x 40", window(100, 200, 40, 40), false, Rect(100, 200, 40, 40)},
      {"1000 x 800 showing 40 x 40", window(1688, 1077, 1000, 800), false, Rect(1688, 1077, 40, 40)},
      {"1000 x 800 showing 40 x 39", window(1688, 1078, 1000, 800), false, std::nullopt},
      {"hanging off the top left", window(-960, -760, 1000, 800), false, Rect(0, 0, 40, 40)},
      {"on the second display", window(1828, 100, 600, 400), true, Rect(100, 100, 600, 400)},
      {"on the primary, seen from the second", plain, true, std::nullopt},
      {"on the second, seen from the primary", window(1828, 100, 600, 400), false, std::nullopt},
      {"missing layer", without(plain, "kCGWindowLayer"), false, std::nullopt},
      {"layer 25", with(plain, "kCGWindowLayer", 25), false, std::nullopt},
      {"layer 0 as text", with(plain, "kCGWindowLayer", "0"), false, std::nullopt},
      {"layer 0.0", with(plain, "kCGWindowLayer", 0.0), false, Rect(100, 200, 600, 400)},
      {"missing pid", without(plain, "kCGWindowOwnerPID"), false, std::nullopt},
      {"pid as text", with(plain, "kCGWindowOwnerPID", "501"), false, std::nullopt},
      {"our own pid", with(plain, "kCGWindowOwnerPID", kOurPID), false, std::nullopt},
      {"missing alpha", without(plain, "kCGWindowAlpha"), false, std::nullopt},
      {"alpha as text", with(plain, "kCGWindowAlpha", "1"), false, std::nullopt},
      {"missing bounds", without(plain, "kCGWindowBounds"), false, std::nullopt},
      {"bounds without a height", with(plain, "kCGWindowBounds", {{"X", 1}, {"Y", 1}, {"Width", 500}}), false,
       std::nullopt},
      {"bounds as a list", with(plain, "kCGWindowBounds", {100, 200, 600, 400}), false, std::nullopt},
      {"Dock", window(100, 200, 600, 400, "Dock"), false, std::nullopt},
      {"dock", window(100, 200, 600, 400, "dock"), false, Rect(100, 200, 600, 400)},
      {"loginwindow", window(100, 200, 600, 400, "loginwindow"), false, std::nullopt},
      {"no owner name", without(plain, "kCGWindowOwnerName"), false, Rect(100, 200, 600, 400)},
  };
  // Each case is listed alone, on the display it names.
  for (const auto& c : cases) {
    const auto got = list(json::array({c.description}), c.onSecond ? second : primary);
    if (!c.rect) {
      EXPECT_TRUE(got.empty()) << c.what;
      continue;
    }
    // An ASSERT inside the loop ends the whole test, so got[0] is never read from an empty list.
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].rect, *c.rect) << c.what;
  }
  // Only two of the excluded owners, Dock and loginwindow, are tried above; this pins the count of
  // the rest.
  EXPECT_EQ(ScreenshotWindowEnumerator::excludedOwners().size(), 7u);
  // Every request the backend logged used the option value 17.
  for (auto options : p.windowListBackend->requestedOptions()) EXPECT_EQ(options, 17u);
}

// Candidates come back in the order given, and a name that is missing or not a string becomes "".
// The window whose owner name is 42 is still kept.
TEST_F(WindowListTest, NamesOrderAndWhatComesBack) {
  const auto got = list(json::array({without(window(10, 10, 500, 500, "Mail"), "kCGWindowName"),
                                     with(window(0, 0, 100, 100), "kCGWindowOwnerName", 42),
                                     window(600, 100, 300, 300)}),
                        primary);
  EXPECT_EQ(got, (std::vector<ScreenshotWindowCandidate>{{Rect(10, 10, 500, 500), "Mail", ""},
                                                         {Rect(0, 0, 100, 100), "", "Start Page"},
                                                         {Rect(600, 100, 300, 300), "Safari", "Start Page"}}));

  // With no list, or with an object in place of an array, there are no candidates.
  EXPECT_TRUE(list(std::nullopt, primary).empty());
  EXPECT_TRUE(list(json::object({{"a", 1}}), primary).empty());
  // One entry that is not a dictionary spoils the whole list.
  EXPECT_TRUE(list(json::array({window(10, 10, 500, 500), 3}), primary).empty());
}

// Worked through the second case: the primary height 1117 less that display's top (117 + 1000)
// gives 0, so global y 100 stays 100, and x 1828 - 1728 gives 100. For the display below, its top
// at 1117 - (-900 + 900) = 1117 turns global y 1167 into 50.
TEST_F(WindowListTest, PrimaryHeightComesFromTheFirstScreen) {
  // A primary display 1117 points high: local coordinates equal the window server's.
  const Screen tall{Rect(0, 0, 1728, 1117), Rect(0, 0, 1728, 1092)};
  EXPECT_EQ(ScreenshotWindowGeometry::localRect(Rect(100, 200, 600, 400), tall.frame, 1117), Rect(100, 200, 600, 400));
  // To the right of it, at global x 1728 with the same top edge.
  EXPECT_EQ(ScreenshotWindowGeometry::localRect(Rect(1828, 100, 600, 400), Rect(1728, 117, 1512, 1000), 1117),
            Rect(100, 100, 600, 400));
  // Below it: its top edge at global y 0.
  EXPECT_EQ(ScreenshotWindowGeometry::localRect(Rect(50, 1167, 200, 100), Rect(0, -900, 1440, 900), 1117),
            Rect(50, 50, 200, 100));

  // With no screens listed, the given screen counts as the primary one.
  p.screenList->setScreens({}, std::nullopt);
  // The given screen's height 1117 stands in as the primary height, so the window maps as it does
  // on the second display.
  EXPECT_EQ(list(json::array({window(1828, 100, 600, 400)}), Screen(Rect(1728, 0, 1512, 1117), Rect())).front().rect,
            Rect(100, 100, 600, 400));
}

// The first rectangle in the list that holds the point wins. A rectangle holds its minimum edges
// but not its maximum ones: Front spans x 100 up to, but not including, 300, so (300, 150) falls
// through to Back.
TEST(WindowCandidateAt, FrontMostFirstAndHalfOpenEdges) {
  const std::vector<ScreenshotWindowCandidate> list{{Rect(100, 100, 200, 100), "Front", ""},
                                                    {Rect(50, 50, 400, 400), "Back", ""}};
  struct Case {
    Point point;
    const char* owner;  // nullptr: none
  };
  const Case cases[] = {
      {{150, 150}, "Front"},  // inside both
      {{100, 100}, "Front"},  // minimum edges belong to the rectangle
      {{300, 150}, "Back"},   // right edge of the front one
      {{150, 200}, "Back"},   // bottom edge of the front one
      {{450, 100}, nullptr},  // right edge of the back one
      {{100, 450}, nullptr},  // bottom edge of the back one
      {{10, 10}, nullptr},
  };
  for (const auto& c : cases) {
    const auto hit = ScreenshotWindowEnumerator::candidate(c.point, list);
    if (!c.owner) {
      EXPECT_FALSE(hit) << c.point.x << "," << c.point.y;
    } else {
      ASSERT_TRUE(hit) << c.point.x << "," << c.point.y;
      EXPECT_EQ(hit->ownerName, c.owner) << c.point.x << "," << c.point.y;
    }
  }
  // An empty list never yields a hit.
  EXPECT_FALSE(ScreenshotWindowEnumerator::candidate({1, 1}, {}));
}

}  // namespace
}  // namespace vorn::app
