// Tests of the headless windows.
#include "platform/headless/windows.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"

namespace vorn::app::platform {
namespace {

// A content type with no members, used only to check that the window hands back the same object.
struct Marker : WindowContent {};

TEST(HeadlessWindows, RecordCallsInOrderAndCloseOnlyHides) {
  vorn::file::TempDir dir("vorn_windows");
  ScopedHeadlessPlatform p(dir.path());
  auto content = std::make_shared<Marker>();
  auto window = windowHost().makeWindow(content);
  ASSERT_EQ(p.windowHost->windows().size(), 1u);
  EXPECT_EQ(window.get(), p.windowHost->windows()[0].get());
  EXPECT_EQ(window->content(), content);
  EXPECT_FALSE(window->isVisible());

  window->setTitle("T");
  window->setStyleMask(window_style::titled | window_style::resizable);
  window->setContentSize({740, 520});
  window->center();
  window->makeKeyAndOrderFront();
  windowHost().activateIgnoringOtherApps();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->title(), "T");
  // titled | resizable gives the mask 9, which is also logged as "style 9".
  EXPECT_EQ(window->styleMask(), 9u);
  // Centred in the visible frame (0, 0, 1440, 875) of the scripted screen.
  EXPECT_EQ(window->frame(), Rect(350, 177.5, 740, 520));

  // Closing only hides the window: it keeps its frame, and the getters add nothing to the log.
  window->close();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->frame(), Rect(350, 177.5, 740, 520));
  EXPECT_EQ(p.windowHost->log(), (std::vector<std::string>{"make", "title T", "style 9", "contentSize 740 520",
                                                           "center", "front", "activate", "close"}));
}

TEST(HeadlessWindows, CentreFallsBackToTheFirstScreenAndIgnoresNoScreen) {
  vorn::file::TempDir dir("vorn_windows");
  ScopedHeadlessPlatform p(dir.path());
  auto window = windowHost().makeWindow(nullptr);
  window->setContentSize({100, 50});
  // With no main screen, center uses the first screen: x = 1000 + (800 - 100) / 2 = 1350, y = (600
  // - 50) / 2 = 275.
  p.screenList->setScreens({Screen{Rect(1000, 0, 800, 600), Rect(1000, 0, 800, 600)}}, std::nullopt);
  window->center();
  EXPECT_EQ(window->frame(), Rect(1350, 275, 100, 50));
  // With no screens at all, center leaves the frame as it was.
  p.screenList->setScreens({}, std::nullopt);
  window->center();
  EXPECT_EQ(window->frame(), Rect(1350, 275, 100, 50));
}

}  // namespace
}  // namespace vorn::app::platform
