// Tests of the headless floating panels.
#include "platform/headless/panels.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"

namespace vorn::app::platform {
namespace {

// Content that records every click point and claims every click.
class CountingContent : public PanelContent {
 public:
  Size fittingSize() override { return {10, 10}; }
  void draw(cairo_t*) override {}
  bool click(Point p) override {
    clicks.push_back(p);
    return true;
  }
  std::vector<Point> clicks;
};

TEST(HeadlessPanels, RecordOrdersFramesAndClicks) {
  vorn::file::TempDir dir("vorn_panels");
  ScopedHeadlessPlatform p(dir.path());
  PanelStyle style;
  style.contentRect = Rect(0, 0, 48, 32);
  // The free function reaches the factory installed by the scope, the same one as p.panelFactory.
  auto panel = panelFactory().makePanel(style);
  ASSERT_EQ(p.panelFactory->panels().size(), 1u);
  HeadlessPanel& h = *p.panelFactory->panels()[0];
  EXPECT_EQ(panel.get(), &h);
  EXPECT_EQ(panel->frame(), Rect(0, 0, 48, 32));
  EXPECT_FALSE(panel->isVisible());

  auto content = std::make_shared<CountingContent>();
  panel->setContent(content);
  EXPECT_FALSE(h.clickAt({1, 1}));  // hidden panels take no clicks
  // With display true the log line ends in "display"; frames() records setFrame calls only, not
  // the starting contentRect.
  panel->setFrame(Rect(10.5, 20, 30, 40), true);
  panel->orderFrontRegardless();
  // Each orderFrontRegardless is logged, even a repeat.
  panel->orderFrontRegardless();
  // The click point reaches the content unchanged.
  EXPECT_TRUE(h.clickAt({1, 2}));
  panel->orderOut();
  EXPECT_EQ(h.log(), (std::vector<std::string>{"content", "frame 10.5 20 30 40 display", "front", "front", "out"}));
  EXPECT_EQ(h.frames(), (std::vector<Rect>{Rect(10.5, 20, 30, 40)}));
  ASSERT_EQ(content->clicks.size(), 1u);
  EXPECT_EQ(content->clicks[0], (Point{1, 2}));
}

TEST(HeadlessPanels, ScreensMouseAndAppearanceAreScripted) {
  vorn::file::TempDir dir("vorn_panels");
  ScopedHeadlessPlatform p(dir.path());
  ASSERT_EQ(screenList().screens().size(), 1u);
  EXPECT_EQ(screenList().mainScreen()->frame, Rect(0, 0, 1440, 900));
  // An empty list with no main screen is allowed.
  p.screenList->setScreens({}, std::nullopt);
  EXPECT_TRUE(screenList().screens().empty());
  EXPECT_FALSE(screenList().mainScreen());
  p.mouse->setLocation({3, 4});
  EXPECT_EQ(mouse().location(), (Point{3, 4}));
  // The appearance is light until a test sets it.
  EXPECT_FALSE(systemAppearance().current().dark);
  p.systemAppearance->set(Appearance::darkMode());
  EXPECT_TRUE(systemAppearance().current().dark);
}

}  // namespace
}  // namespace vorn::app::platform
