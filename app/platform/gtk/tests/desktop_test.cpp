// The desktop pieces on a real (virtual) X server: panels, monitors, the
// pointer and the application object.
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/gtk/application.h"
#include "platform/gtk/panels.h"
#include "platform/gtk/screens.h"
#include "xvfb_session.h"

namespace vorn::app::platform {
namespace {

using testing::rootPixel;
using testing::settle;

// Fills the left `fill` share of the panel with one colour and records
// clicks.
struct SolidContent final : PanelContent {
  Color color;
  double fill = 1;
  std::vector<Point> clicks;
  std::function<void()> onClick;

  SolidContent(Color c, double f) : color(c), fill(f) {}
  Size fittingSize() override { return Size{200, 40}; }
  void draw(cairo_t* cr) override {
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_rectangle(cr, 0, 0, 200 * fill, 40);
    cairo_fill(cr);
  }
  bool click(Point p) override {
    clicks.push_back(p);
    if (onClick) onClick();
    return true;
  }
};

// A real click of the virtual pointer at an X position, through xdotool
// (the XTEST extension); its exit status. The pointer is moved only when it
// is elsewhere: `mousemove --sync` waits for a motion, and a move to where
// the pointer already is makes none (xdotool then waits about 15 s).
int clickScreen(int x, int y, int button) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  int px = -1;
  int py = -1;
  gdk_device_get_position(pointer, nullptr, &px, &py);
  std::string command = "xdotool";
  if (px != x || py != y) command += " mousemove --sync " + std::to_string(x) + " " + std::to_string(y);
  command += " click " + std::to_string(button) + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

PanelStyle styleAt(int level) {
  PanelStyle s;
  s.contentRect = Rect(0, 0, 200, 40);
  s.levelAboveShielding = level;
  return s;
}

TEST(GtkPanels, PlacedInGlobalCoordinatesDrawnShapedAndNeverFocused) {
  VORN_REQUIRE_XVFB();
  auto factory = std::make_shared<GtkPanelFactory>();
  auto panel = std::static_pointer_cast<GtkFloatingPanel>(factory->makePanel(styleAt(1)));
  auto content = std::make_shared<SolidContent>(Color::rgb(0, 1, 0), 0.5);
  panel->setContent(content);
  // Global y 600 with height 40 is X rows 440..479 on the 1080-row screen.
  panel->setFrame(Rect(100, 600, 200, 40), true);
  EXPECT_FALSE(panel->isVisible());
  panel->orderFrontRegardless();
  settle();
  ASSERT_TRUE(panel->isVisible());
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(panel->window()), &x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 440);
  EXPECT_EQ(rootPixel(120, 450), 0x00FF00u);
  // The undrawn right half is cut out of the window: the black root shows.
  EXPECT_EQ(rootPixel(280, 450), 0x000000u);
  EXPECT_FALSE(gtk_widget_has_focus(panel->window()));
  EXPECT_FALSE(gtk_window_is_active(GTK_WINDOW(panel->window())));

  // Moving while visible.
  panel->setFrame(Rect(300, 100, 200, 40), true);
  settle();
  EXPECT_EQ(rootPixel(320, 1080 - 120), 0x00FF00u);
  EXPECT_EQ(rootPixel(120, 450), 0x000000u);

  panel->orderOut();
  settle();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_EQ(rootPixel(320, 1080 - 120), 0x000000u);
}

// A visible level-1 panel at (500, 500) showing `content` (X rows 540..579).
std::shared_ptr<GtkFloatingPanel> shownPanel(const std::shared_ptr<GtkPanelFactory>& factory,
                                             std::shared_ptr<PanelContent> content) {
  auto panel = std::static_pointer_cast<GtkFloatingPanel>(factory->makePanel(styleAt(1)));
  panel->setContent(std::move(content));
  panel->setFrame(Rect(500, 500, 200, 40), true);
  panel->orderFrontRegardless();
  settle();
  return panel;
}

TEST(GtkPanels, LeftClicksReachTheContentInItsOwnCoordinatesEvenWhenTheyReleaseThePanel) {
  VORN_REQUIRE_XVFB();
  auto factory = std::make_shared<GtkPanelFactory>();
  auto content = std::make_shared<SolidContent>(Color::rgb(0, 0, 1), 1);
  auto panel = shownPanel(factory, content);
  GtkWidget* window = panel->window();
  g_object_ref(window);
  // The click drops the last hold on the panel and its content.
  std::weak_ptr<GtkFloatingPanel> weak = panel;
  std::weak_ptr<SolidContent> weakContent = content;
  content->onClick = [&] {
    panel.reset();
    content.reset();
  };
  ASSERT_EQ(clickScreen(530, 552, 1), 0);
  EXPECT_TRUE(testing::pumpUntil([&] { return weak.expired(); }));
  EXPECT_TRUE(weakContent.expired());
  g_object_unref(window);
}

TEST(GtkPanels, ClickPositionIsPassedThrough) {
  VORN_REQUIRE_XVFB();
  auto factory = std::make_shared<GtkPanelFactory>();
  auto content = std::make_shared<SolidContent>(Color::rgb(0, 0, 1), 1);
  auto panel = shownPanel(factory, content);
  ASSERT_EQ(clickScreen(530, 552, 3), 0);
  ASSERT_EQ(clickScreen(530, 552, 1), 0);
  ASSERT_TRUE(testing::pumpUntil([&] { return !content->clicks.empty(); }));
  settle(0.05);
  ASSERT_EQ(content->clicks.size(), 1u);  // the right button is not a click
  EXPECT_EQ(content->clicks[0], (Point{30, 12}));
}

TEST(GtkPanels, AHigherLevelStaysInFrontWhenALowerOneIsOrderedFrontLater) {
  VORN_REQUIRE_XVFB();
  auto factory = std::make_shared<GtkPanelFactory>();
  auto badge = factory->makePanel(styleAt(2));
  auto bar = factory->makePanel(styleAt(1));
  badge->setContent(std::make_shared<SolidContent>(Color::rgb(1, 0, 0), 1));
  bar->setContent(std::make_shared<SolidContent>(Color::rgb(0, 0, 1), 1));
  badge->setFrame(Rect(700, 300, 200, 40), true);
  bar->setFrame(Rect(750, 310, 200, 40), true);
  badge->orderFrontRegardless();
  settle();
  bar->orderFrontRegardless();
  settle();
  const int overlapY = 1080 - 330;
  EXPECT_EQ(rootPixel(800, overlapY), 0xFF0000u);  // the badge over the bar
  EXPECT_EQ(rootPixel(930, overlapY), 0x0000FFu);  // the bar alone
}

TEST(GtkScreens, TheVirtualMonitorAndThePointerInGlobalCoordinates) {
  VORN_REQUIRE_XVFB();
  const GtkScreenList screens;
  const auto list = screens.screens();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].frame, Rect(0, 0, 1920, 1080));
  EXPECT_EQ(list[0].visibleFrame, Rect(0, 0, 1920, 1080));
  ASSERT_TRUE(screens.mainScreen());
  EXPECT_EQ(*screens.mainScreen(), list[0]);

  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  gdk_device_warp(pointer, gdk_screen_get_default(), 300, 200);
  settle(0.05);
  EXPECT_EQ(GtkMouse().location(), (Point{300, 880}));
}

struct RecordingDelegate final : ApplicationDelegate {
  std::vector<std::string> log;
  void applicationDidFinishLaunching() override { log.push_back("launched"); }
  void applicationWillTerminate() override { log.push_back("terminating"); }
};

TEST(DesktopApplication, LaunchesThenTerminatesOnceAndLeavesTheLoop) {
  VORN_REQUIRE_XVFB();
  int argc = 1;
  char name[] = "vorn-test";
  char* args[] = {name, nullptr};
  char** argv = args;
  auto app = DesktopApplication::open(argc, argv);
  ASSERT_TRUE(app);
  auto delegate = std::make_shared<RecordingDelegate>();
  app->setDelegate(delegate);
  app->mainLoop()->post([&] { app->terminate(); });
  app->run();
  app->terminate();
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"launched", "terminating"}));
  EXPECT_TRUE(app->isTerminating());

  const Platform p = app->makePlatform(argc, argv, std::make_shared<DirectoryBundle>("org.example.test", "/nowhere"));
  EXPECT_EQ(p.mainLoop, app->mainLoop());
  EXPECT_EQ(p.application, app);
  EXPECT_TRUE(p.panelFactory && p.screenList && p.mouse && p.systemAppearance && p.files && p.paths && p.clock &&
              p.process && p.notificationCenter && p.inputMethodKit && p.inputSourceRegistry);
  EXPECT_EQ(p.bundle->identifier(), "org.example.test");
}

TEST(DesktopApplication, SigtermEndsTheRunInOrder) {
  VORN_REQUIRE_XVFB();
  int argc = 0;
  char** argv = nullptr;
  auto app = DesktopApplication::open(argc, argv);
  ASSERT_TRUE(app);
  auto delegate = std::make_shared<RecordingDelegate>();
  app->setDelegate(delegate);
  app->mainLoop()->post([] { raise(SIGTERM); });
  app->run();
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"launched", "terminating"}));
}

}  // namespace
}  // namespace vorn::app::platform
