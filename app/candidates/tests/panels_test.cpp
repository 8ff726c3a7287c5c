// Tests of the candidate window and the status badge.
#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "candidates/candidate_bar_view.h"
#include "candidates/candidate_panel.h"
#include "candidates/status_hud_panel.h"
#include "platform/files.h"
#include "platform/headless/platform.h"
#include "settings/preferences_store.h"
#include "ui/hosting_view.h"

namespace vorn::app {
namespace {

using platform::HeadlessPanel;
using platform::Point;
using platform::Rect;
using platform::Screen;

// A headless platform with a fixed text measurer and fresh single instances.
class PanelTest : public ::testing::Test {
 protected:
  // Both constructor and destructor forget the single instances and the settings source, so no
  // test inherits another's window, badge or settings closure. The destructor body runs before
  // members are destroyed, so the panels are dropped while the headless platform still exists.
  PanelTest() {
    VornCandidatePanel::resetShared();
    StatusHUDPanel::resetShared();
    VornCandidatePanel::setSettingsSource(nullptr);
  }
  ~PanelTest() override {
    VornCandidatePanel::resetShared();
    StatusHUDPanel::resetShared();
    VornCandidatePanel::setSettingsSource(nullptr);
  }

  // A reference dynamic_cast throws std::bad_cast when the panel is not a headless one, failing
  // the test at once.
  HeadlessPanel& panelOf(const std::shared_ptr<platform::FloatingPanel>& p) {
    return dynamic_cast<HeadlessPanel&>(*p);
  }
  std::shared_ptr<const ui::Layout> layoutOf(const std::shared_ptr<platform::FloatingPanel>& p) {
    return std::dynamic_pointer_cast<ui::HostingView>(p->content())->layout();
  }
  // Only a response with more than one page has a next page, so a one-page response shows no
  // usable arrows.
  static IMEngineResponse response(int count, int pages = 1) {
    IMEngineResponse r;
    r.preeditText = "ni";
    for (int i = 0; i < count; ++i) r.candidates.push_back(CandidateItem{i, "你", ""});
    r.totalPages = pages;
    r.hasNextPage = pages > 1;
    return r;
  }

  // `dir` is declared first so it exists before the platform built on its path and outlives it.
  vorn::file::TempDir dir{"vorn_panels"};
  platform::ScopedHeadlessPlatform platform{dir.path()};
  ui::FixedTextMeasurer fixed;
  ui::ScopedTextMeasurer measurer{fixed};
};

TEST_F(PanelTest, CandidateWindowShowsTheBarBelowTheCaretAndHides) {
  const auto& window = VornCandidatePanel::shared();
  EXPECT_EQ(window, VornCandidatePanel::shared());
  ASSERT_EQ(platform.panelFactory->panels().size(), 1u);
  const platform::PanelStyle& style = window->panel()->style();
  EXPECT_EQ(style.contentRect, Rect(0, 0, 320, 48));
  EXPECT_EQ(style.styleMask, 128u);
  EXPECT_EQ(style.levelAboveShielding, 1);
  EXPECT_EQ(style.collectionBehavior, 321u);
  EXPECT_FALSE(style.opaque || style.hidesOnDeactivate || style.movableByWindowBackground);
  EXPECT_TRUE(style.hasShadow);
  EXPECT_FALSE(window->isVisible());

  // A caret at y 500 puts the window below it: origin y = 500 − height − 6 in this upward-growing
  // y. The log then ends with a display and then "front".
  window->update(response(3), Rect(100, 500, 2, 18), {}, {});
  HeadlessPanel& panel = panelOf(window->panel());
  const platform::Size size = layoutOf(window->panel())->size();
  EXPECT_EQ(window->currentFrame(), Rect(100, 500 - size.height - 6, size.width, size.height));
  EXPECT_TRUE(window->isVisible());
  ASSERT_TRUE(window->lastResponse());
  EXPECT_EQ(window->lastResponse()->candidates.size(), 3u);
  EXPECT_EQ(panel.log().back(), "front");
  EXPECT_NE(panel.log()[panel.log().size() - 2].find(" display"), std::string::npos);

  // The same hosting view is reused; a bigger page widens the window.
  window->update(response(5), Rect(100, 500, 2, 18), {}, {});
  // The second update reuses the hosting view, so content was set only once.
  EXPECT_EQ(panel.contentChanges(), 1);
  EXPECT_GT(window->currentFrame().width(), size.width);

  // Hiding also drops the last response. A second hide leaves visibility and content as they are.
  window->hide();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(window->lastResponse());
  window->hide();  // hidden already: nothing changes
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(panel.contentChanges(), 1);
}

TEST_F(PanelTest, CandidateWindowReadsSettingsOnEveryUpdateAndUsesTheCaretsScreen) {
  CandidateAppearanceSettings settings;
  // The closure captures `settings` by reference, so edits made between updates are seen on the
  // next update.
  VornCandidatePanel::setSettingsSource([&] { return settings; });
  const Screen left{Rect(0, 0, 1440, 900), Rect(0, 0, 1440, 875)};
  const Screen right{Rect(1440, 0, 1000, 800), Rect(1440, 0, 1000, 780)};
  platform.screenList->setScreens({left, right}, left);
  const auto& window = VornCandidatePanel::shared();

  // A caret at the right screen's right edge: clamped to its visible frame.
  window->update(response(3), Rect(2430, 400, 2, 18), {}, {});
  // The right screen's visible frame ends at 2440, so a caret at 2430 clamps the window's right
  // edge to 8 inside it.
  EXPECT_EQ(window->currentFrame().maxX(), 2440 - 8);
  EXPECT_EQ(layoutOf(window->panel())->find(bar_part::candidateText)[0]->node->font.size, 15);

  settings.fontSize = 22;
  settings.orientation = CandidateOrientationOption::vertical;
  window->update(response(3), Rect(100, 400, 2, 18), {}, {});
  EXPECT_EQ(layoutOf(window->panel())->find(bar_part::candidateText)[0]->node->font.size, 22);
  // Vertical orientation makes the window at least 200 wide: the 180 column plus padding.
  EXPECT_GE(window->currentFrame().width(), 200);

  // No screens at all: the fixed 1440 x 900 area.
  platform.screenList->setScreens({}, std::nullopt);
  EXPECT_EQ(VornCandidatePanel::screenVisibleFrame(Point{5000, 5000}), Rect(0, 0, 1440, 900));
}

TEST_F(PanelTest, HandEditedFontSizesFromTheSettingsFileAreDrawnSafely) {
  const auto userDir = dir.path() / "user";
  std::filesystem::create_directories(userDir);
  // writeFileAtomically is expected to return a falsy result on success.
  ASSERT_FALSE(platform::files().writeFileAtomically(
      userDir / "config.json",
      R"({"candidate_font_size": -5, "candidate_theme": "ink_dark", "candidate_orientation": "vertical"})"));
  auto store = std::make_shared<PreferencesStore>(userDir, std::weak_ptr<EngineSync>{});
  VornCandidatePanel::readSettingsFrom(store);
  const auto& window = VornCandidatePanel::shared();
  const auto drawnSize = [&] {
    window->update(response(2), Rect(100, 400, 2, 18), {}, {});
    return layoutOf(window->panel())->find(bar_part::candidateText)[0]->node->font.size;
  };
  // A stored -5 is drawn at 15 while the store keeps -5, and the vertical orientation from the
  // same file takes effect.
  EXPECT_EQ(drawnSize(), 15);
  EXPECT_EQ(store->config.get().candidate_font_size, -5);  // the stored value stays
  EXPECT_GE(window->currentFrame().width(), 200);           // vertical, read from the file

  struct Case {
    double stored, drawn;
  } cases[] = {{0, 15}, {1e300, 200}, {12.5, 12.5}, {30, 30}, {36, 36}};
  for (const Case& c : cases) {
    VornAppConfig config = store->config.get();
    config.candidate_font_size = c.stored;
    store->config.set(config);
    EXPECT_EQ(drawnSize(), c.drawn) << c.stored;
  }
  // Once the last shared owner is released, updates draw at the default 15 again.
  store.reset();  // gone: the defaults
  EXPECT_EQ(drawnSize(), 15);
}

TEST_F(PanelTest, ClicksInTheWindowReachTheCallbacksOfTheLastUpdate) {
  const auto& window = VornCandidatePanel::shared();
  std::vector<std::int64_t> picked;
  int pages = 0;
  // The selection callback updates the window again from inside the click,
  // replacing the very tree whose button is running (checked under ASan).
  // The callback reads its captures after the update, when its old copy
  // inside the replaced tree would be gone without the hosting view's hold.
  std::function<void(std::int64_t)> onSelect = [&](std::int64_t id) {
    window->update(response(2), Rect(100, 500, 2, 18), onSelect, [&](bool) { ++pages; });
    picked.push_back(id);
  };
  // The first page has four candidates and three pages; a next-arrow click adds 10.
  window->update(response(4, 3), Rect(100, 500, 2, 18), onSelect, [&](bool forward) { pages += forward ? 10 : 1; });
  HeadlessPanel& panel = panelOf(window->panel());
  auto layout = layoutOf(window->panel());
  const Rect third = layout->find(bar_part::cell)[2]->frame;
  const Rect next = layout->find(bar_part::nextPage)[0]->frame;
  layout.reset();  // only the window holds the tree now
  EXPECT_TRUE(panel.clickAt(Point{next.midX(), next.midY()}));
  EXPECT_EQ(pages, 10);
  // This click runs onSelect(2), which replaces the page with two candidates on one page before
  // recording the id.
  EXPECT_TRUE(panel.clickAt(Point{third.midX(), third.midY()}));
  EXPECT_EQ(picked, (std::vector<std::int64_t>{2}));
  // The new page has two candidates and no arrows.
  layout = layoutOf(window->panel());
  EXPECT_EQ(layout->find(bar_part::cell).size(), 2u);
  EXPECT_TRUE(layout->find(bar_part::nextPage).empty());
  window->hide();
  // After hide, a click lands on nothing and reports false.
  EXPECT_FALSE(panel.clickAt(Point{5, 5}));
}

// The first badge would hide at 1.1. The second, shown at 0.5, cancels that and hides at 1.6. So
// it is still visible at 1.1 and 1.59 and gone at 1.61.
TEST_F(PanelTest, BadgeStaysItsFullDurationAfterAnEarlierOne) {
  const auto& hud = StatusHUDPanel::shared();
  HeadlessPanel& panel = panelOf(hud->panel());
  EXPECT_EQ(panel.style().levelAboveShielding, 2);
  EXPECT_EQ(panel.style().contentRect, Rect(0, 0, 48, 32));

  hud->show("中", Rect(100, 300, 2, 18), 1.1);
  EXPECT_TRUE(panel.isVisible());
  platform.mainLoop->advance(0.5);
  hud->show("英", Rect(100, 300, 2, 18), 1.1);
  platform.mainLoop->advance(0.6);  // the first badge's time is over
  EXPECT_TRUE(panel.isVisible());
  platform.mainLoop->advance(0.49);
  EXPECT_TRUE(panel.isVisible());
  platform.mainLoop->advance(0.02);
  EXPECT_FALSE(panel.isVisible());
  // A new view for every show.
  EXPECT_EQ(panel.contentChanges(), 2);
  EXPECT_EQ(std::dynamic_pointer_cast<ui::HostingView>(panel.content())->layout()->boxes().back()->node->text, "英");
  EXPECT_TRUE(hud->dismissWorkItem()->hasRun());

  // Hiding right after a show drops the pending hide, leaving no work on the main loop.
  hud->show("大写", Rect(100, 300, 2, 18), 1.1);
  hud->hide();
  EXPECT_FALSE(panel.isVisible());
  EXPECT_FALSE(hud->dismissWorkItem());
  hud->hide();  // nothing pending: just ordered out again
  EXPECT_FALSE(panel.isVisible());
  EXPECT_EQ(platform.mainLoop->pendingCount(), 0u);
}

// The anchor (100, 300, 2, 18) places the badge 4 to the right and 8 above the anchor's top: (104,
// 300 + 18 + 8).
TEST_F(PanelTest, BadgeDropsBelowOnlyAtTheTopOfItsScreen) {
  const auto& hud = StatusHUDPanel::shared();
  hud->show("中", Rect(100, 300, 2, 18), 1.1);
  const Rect above = hud->panel()->frame();
  EXPECT_EQ(above.origin, (Point{104, 326}));
  // 860 + 10 + 8 + the badge's height passes the visible top of 875, so the badge drops 8 below
  // the anchor instead.
  hud->show("中", Rect(100, 860, 2, 10), 1.1);  // visible frame ends at 875
  EXPECT_EQ(hud->panel()->frame().minY(), 860 - above.height() - 8);
  hud->show("中", Rect(100, -300, 2, 18), 1.1);  // no test against the bottom
  EXPECT_EQ(hud->panel()->frame().minY(), -300 + 18 + 8);
}

TEST_F(PanelTest, ToastsUseTheMainScreenElseTheFirstElseNothing) {
  const auto& hud = StatusHUDPanel::shared();
  HeadlessPanel& panel = panelOf(hud->panel());
  hud->show("中", Rect(100, 300, 2, 18), 1.1);
  panel.clearLog();
  // The empty toast leaves the log untouched and the badge's 1.1 hide pending, so advancing 1.2
  // still hides it.
  hud->showToast("", 2);  // changes nothing, the badge's timer included
  EXPECT_TRUE(panel.log().empty());
  platform.mainLoop->advance(1.2);
  EXPECT_FALSE(panel.isVisible());

  // The toast anchor sits 110 above the frame's bottom, 120 wide and centred, so the badge lands
  // at y 110 + 1 + 8 = 119. Its x is centre − 60 + 4. For the second screen, centred at 2000, that
  // gives 1944.
  const Screen first{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 780)};
  const Screen second{Rect(1000, 0, 2000, 1000), Rect(1000, 0, 2000, 980)};
  struct Case {
    std::vector<Screen> screens;
    std::optional<Screen> main;
    std::optional<Point> origin;
  } cases[] = {
      {{first, second}, second, Point{2000 - 56, 119}},
      {{first, second}, std::nullopt, Point{500 - 56, 119}},
      {{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    platform.screenList->setScreens(c.screens, c.main);
    // Hiding first keeps the previous case's visibility from deciding this one.
    hud->hide();
    hud->showToast("已复制", 1.5);
    EXPECT_EQ(panel.isVisible(), c.origin.has_value());
    if (c.origin) {
      EXPECT_EQ(panel.frame().origin, *c.origin);
    }
  }
}

// Both the single-instance hold and the test's hold are dropped before the 1.1 hide comes due.
// Advancing 2 then leaves the panel visible.
TEST_F(PanelTest, APendingHideOfAForgottenBadgeDoesNothing) {
  auto hud = StatusHUDPanel::shared();
  hud->show("中", Rect(100, 300, 2, 18), 1.1);
  auto panel = hud->panel();
  StatusHUDPanel::resetShared();
  hud.reset();
  platform.mainLoop->advance(2);
  EXPECT_TRUE(panel->isVisible());
}

// A badge handed its own screens and main loop places itself on those
// screens and hides on that loop, whatever the installed platform holds.
TEST_F(PanelTest, ABadgeUsesTheServicesItIsHanded) {
  // The badge gets its own one-screen list and main loop in place of the installed ones.
  auto screens = std::make_shared<platform::HeadlessScreenList>();
  const Screen own{Rect(0, 0, 1000, 800), Rect(0, 0, 1000, 780)};
  screens->setScreens({own}, own);
  auto loop = std::make_shared<platform::HeadlessMainLoop>();
  FloatingWindowServices services = FloatingWindowServices::installed();
  services.screens = screens;
  services.mainLoop = loop;
  auto hud = std::make_shared<StatusHUDPanel>(platform.panelFactory->makePanel(StatusHUDPanel::panelStyle()), services);

  hud->showToast("已复制", 1.5);
  HeadlessPanel& panel = panelOf(hud->panel());
  ASSERT_TRUE(panel.isVisible());
  // The toast is centred on the badge's own screen, whose centre is 500. Only advancing its own
  // loop hides it; the installed loop does nothing.
  EXPECT_EQ(panel.frame().origin, (Point{500 - 56, 119}));
  platform.mainLoop->advance(2);
  EXPECT_TRUE(panel.isVisible());
  loop->advance(2);
  EXPECT_FALSE(panel.isVisible());
}

}  // namespace
}  // namespace vorn::app
