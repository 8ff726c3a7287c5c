// Tests of one screenshot overlay session.
#include "screenshot/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screenshot/toolbar_placement.h"
#include "session_driver.h"

namespace vorn::app {
namespace platform {
void PrintTo(const Rect& r, std::ostream* os);
}  // namespace platform
namespace {

using platform::Point;
using platform::Rect;
using platform::Size;
using test::ScreenshotHarness;
using test::SessionDriver;

// A session over the harness's two displays, captured by the headless backend.
class SessionTest : public ::testing::Test {
 protected:
  // Every display, captured by the headless backend.
  std::vector<ScreenshotSessionCapture> captureAll() {
    std::vector<ScreenshotSessionCapture> captures;
    for (const auto& screen : h.platform().screenList->screens()) {
      ScreenshotCaptureService::capture(screen, [&](ScreenshotCaptureResult r) {
        captures.push_back({screen, std::get<CapturedScreen>(std::move(r))});
      });
      h.advance(0);
    }
    return captures;
  }

  std::shared_ptr<ScreenshotSession> make(VornAppConfig config = VornAppConfig(),
                                          ScreenshotOverlayServices services = ScreenshotOverlayServices::installed()) {
    return ScreenshotSession::create(
        captureAll(), std::move(config),
        [this](const ScreenshotColor& c, double w) { inks.emplace_back(c.hex(), w); },
        [this](ScreenshotSession::Result r) { results.push_back(std::move(r)); }, std::move(services));
  }

  ScreenshotHarness h;
  std::vector<std::pair<std::string, double>> inks;
  std::vector<ScreenshotSession::Result> results;
};

TEST_F(SessionTest, ShowAndFinishActOnce) {
  h.platform().mouse->setLocation({100, 100});
  auto session = make();
  EXPECT_TRUE(h.platform().overlayUi->windows().empty());  // nothing before show()
  session->show();
  session->show();
  ASSERT_EQ(h.platform().overlayUi->windows().size(), 2u);
  EXPECT_TRUE(session->overlays()[0]->window()->isKey());  // under the pointer

  const auto& style = h.platform().overlayUi->windows()[1]->style();
  EXPECT_EQ(style.frame, Rect(1440, 0, 1280, 800));
  EXPECT_EQ(style.levelAboveShielding, 3);
  EXPECT_EQ(style.collectionBehavior, 337u);
  EXPECT_EQ(style.styleMask, 128u);
  EXPECT_TRUE(style.opaque);
  EXPECT_EQ(style.backgroundColor, platform::Color::black());
  EXPECT_FALSE(style.hasShadow);
  EXPECT_FALSE(style.canBecomeMain);

  auto overlays = session->overlays();
  session->finish(ScreenshotSession::Result::cancelled());
  session->finish(ScreenshotSession::Result::save(platform::Image()));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].kind(), ScreenshotSession::Result::Kind::cancelled);
  EXPECT_TRUE(session->overlays().empty());
  for (const auto& w : h.platform().overlayUi->windows()) {
    EXPECT_EQ(w->log().back(), "close");
    EXPECT_EQ(std::count(w->log().begin(), w->log().end(), "close"), 1);
  }
  EXPECT_EQ(h.platform().overlayUi->flushCount(), 2);
  EXPECT_FALSE(overlays[0]->canvas()->captured());  // images released
  // A request after the end does nothing.
  overlays[1]->canvas()->handleKey(test::keyDown("escape"));
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(SessionTest, PointerOnNoDisplayLeavesTheLastOverlayKey) {
  h.platform().mouse->setLocation({-500, -500});
  auto session = make();
  session->show();
  EXPECT_FALSE(session->overlays()[0]->window()->isKey());
  EXPECT_TRUE(session->overlays()[1]->window()->isKey());
}

TEST_F(SessionTest, CrosshairStartsUnderThePointerInCanvasCoordinates) {
  h.platform().mouse->setLocation({1540, 700});  // 100 in, 100 from the top of display 2
  auto session = make();
  session->show();
  EXPECT_EQ(session->overlays()[1]->canvas()->crosshairView().point(), (Point{100, 100}));
  EXPECT_TRUE(session->overlays()[1]->window()->isKey());
}

// The windows come from the overlay services the session is handed, and
// the pointer that picks the key display is theirs too.
TEST_F(SessionTest, OverlaysOpenThroughTheServicesTheSessionIsHanded) {
  h.platform().mouse->setLocation({100, 100});  // the installed pointer, on display 1
  ScreenshotOverlayServices services = ScreenshotOverlayServices::installed();
  auto ui = std::make_shared<platform::HeadlessOverlayUi>();
  auto mouse = std::make_shared<platform::HeadlessMouse>();
  mouse->setLocation({1540, 700});  // on display 2
  services.overlayUi = ui;
  services.mouse = mouse;
  auto session = make(VornAppConfig(), services);
  session->show();
  EXPECT_TRUE(h.platform().overlayUi->windows().empty());
  ASSERT_EQ(ui->windows().size(), 2u);
  EXPECT_EQ(ui->windows()[1]->style().frame, Rect(1440, 0, 1280, 800));
  EXPECT_TRUE(session->overlays()[1]->window()->isKey());
  EXPECT_EQ(session->overlays()[1]->canvas()->crosshairView().point(), (Point{100, 100}));
  session->finish(ScreenshotSession::Result::cancelled());
  ASSERT_EQ(results.size(), 1u);
}

TEST_F(SessionTest, ASelectionOnOneDisplayClearsTheOther) {
  auto session = make();
  session->show();
  SessionDriver d(session);
  d.drag(0, {100, 100}, {300, 300});
  d.key(0, "r");
  d.drag(0, {150, 150}, {200, 200});
  ASSERT_TRUE(d.overlay(0).toolbarView());
  EXPECT_FALSE(d.overlay(0).toolbarView()->isHidden());

  // Too thin to count: display 1 keeps its selection.
  d.drag(1, {10, 10}, {21.9, 210});
  EXPECT_TRUE(d.canvas(0).selectionRect());
  EXPECT_FALSE(d.canvas(1).selectionRect());
  EXPECT_TRUE(d.overlay(1).toolbarView()->isHidden());

  d.drag(1, {10, 10}, {22, 22});  // 12 by 12 counts
  EXPECT_TRUE(d.canvas(1).selectionRect());
  EXPECT_FALSE(d.overlay(1).toolbarView()->isHidden());
  EXPECT_FALSE(d.canvas(0).selectionRect());
  EXPECT_TRUE(d.canvas(0).document().annotations().empty());
  EXPECT_TRUE(d.overlay(0).toolbarView()->isHidden());
  // Each display has its own tool.
  EXPECT_EQ(d.overlay(1).state()->tool.get(), ScreenshotTool::select);
}

TEST(ToolbarFrame, PlacesTheBarBesideTheSelection) {
  const Size bar{400, 40};
  const Size display{1440, 900};
  struct Case {
    const char* name;
    Rect selection;  // canvas coordinates, y downwards
    Rect want;       // content coordinates, y upwards
  };
  const Case cases[] = {
      // 10 below, centred: top at 310 + 10 from the top.
      {"below", Rect(500, 100, 200, 200), Rect(400, 900 - 310 - 40, 400, 40)},
      // No room below: 10 above.
      {"above", Rect(500, 700, 200, 180), Rect(400, 900 - 650 - 40, 400, 40)},
      // The whole height: at the bottom margin, over the selection.
      {"bottom margin", Rect(500, 0, 200, 900), Rect(400, 6, 400, 40)},
      // At the left edge: 6 from it rather than centred.
      {"left edge", Rect(0, 100, 100, 100), Rect(6, 900 - 210 - 40, 400, 40)},
      // At the right edge likewise.
      {"right edge", Rect(1400, 100, 40, 100), Rect(1440 - 400 - 6, 900 - 210 - 40, 400, 40)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(screenshotToolbarFrame(c.selection, bar, display), c.want) << c.name;
  }
  // A display smaller than the bar and its margins: the bar sits at 6.
  EXPECT_EQ(screenshotToolbarFrame(Rect(0, 0, 100, 100), bar, Size{300, 60}), Rect(6, 6, 400, 40));
}

TEST_F(SessionTest, ToolbarIsPlacedByTheSelection) {
  auto session = make();
  session->show();
  SessionDriver d(session);
  d.drag(0, {0, 100}, {100, 200});  // at the left edge
  const auto view = d.overlay(0).toolbarView();
  ASSERT_TRUE(view);
  const Size size = d.overlay(0).toolbar()->fittingSize();
  EXPECT_EQ(view->frame(), screenshotToolbarFrame(Rect(0, 100, 100, 100), size, {1440, 900}));
  EXPECT_EQ(view->frame().minX(), 6);
}

TEST_F(SessionTest, ToolbarCallbacksReachTheCanvasAndReportInk) {
  auto session = make();
  session->show();
  SessionDriver d(session);
  d.drag(0, {100, 100}, {400, 300});
  EXPECT_TRUE(d.clickToolbar(0, "tool.pen"));
  EXPECT_EQ(d.overlay(0).state()->tool.get(), ScreenshotTool::pen);
  EXPECT_TRUE(d.clickToolbar(0, "color.0"));  // the colour already chosen still reports
  EXPECT_TRUE(d.clickToolbar(0, "width.0"));
  EXPECT_EQ(inks, (std::vector<std::pair<std::string, double>>{{"FF3B30", 4}, {"FF3B30", 2}}));
  d.drag(0, {150, 150}, {200, 200});
  EXPECT_EQ(d.canvas(0).document().annotations().size(), 1u);
  EXPECT_TRUE(d.clickToolbar(0, "undo"));
  EXPECT_TRUE(d.canvas(0).document().annotations().empty());
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(d.clickToolbar(0, "save"));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].kind(), ScreenshotSession::Result::Kind::save);
  EXPECT_EQ(results[0].image()->width(), 300);
}

TEST_F(SessionTest, PrimaryFollowsTheStoredAction) {
  for (auto action : {ScreenshotAction::copyToClipboard, ScreenshotAction::saveToFile}) {
    results.clear();
    VornAppConfig config;
    config.screenshot_action = action;
    auto session = make(config);
    session->show();
    SessionDriver d(session);
    d.key(0, "return");  // no selection: no image, nothing ends
    EXPECT_TRUE(results.empty());
    d.drag(0, {100, 100}, {200, 200});
    d.click(0, {150, 150}, 2);  // a double click inside
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].kind(), action == ScreenshotAction::saveToFile ? ScreenshotSession::Result::Kind::save
                                                                        : ScreenshotSession::Result::Kind::copied);
  }
}

// Ending the session from inside a canvas key handler, a toolbar click and
// the completion, with the last references dropped on the way: run under
// AddressSanitizer this shows no object is used after it is freed.
TEST_F(SessionTest, EndingFromInsideItsOwnHandlersFreesNothingInUse) {
  for (const char* how : {"escape", "toolbar", "copy key"}) {
    SCOPED_TRACE(how);
    std::shared_ptr<ScreenshotSession> session;
    int completions = 0;
    session = ScreenshotSession::create(captureAll(), VornAppConfig(), nullptr,
                                        [&](ScreenshotSession::Result) {
                                          ++completions;
                                          session.reset();  // the owner lets go inside finish()
                                        });
    session->show();
    // Only the canvas is held from here on: the session, the controllers
    // and the toolbar go while their methods run.
    auto overlay = session->overlays()[1];
    auto canvas = overlay->canvas();
    SessionDriver d(session);
    d.drag(1, {10, 10}, {100, 100});
    if (std::string(how) == "toolbar") {
      auto view = std::dynamic_pointer_cast<platform::HeadlessOverlayChildView>(overlay->toolbarView());
      const auto f = overlay->toolbar()->layout().find("cancel").front()->frame;
      overlay.reset();
      EXPECT_TRUE(view->clickAt({f.midX(), f.midY()}));
    } else {
      overlay.reset();
      canvas->handleKey(std::string(how) == "escape" ? test::keyDown("escape")
                                                     : test::keyDown("c", platform::modifier_flag::command));
    }
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(session);
  }
}

}  // namespace
}  // namespace vorn::app
