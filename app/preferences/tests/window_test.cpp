// Tests of the preferences window's tabs and its single owner.
#include "preferences/preferences_window_controller.h"

#include <gtest/gtest.h>

#include "bridge/engine_bridge.h"
#include "platform/notification_center.h"
#include "preferences/general_settings_view.h"
#include "preferences_fixture.h"

namespace vorn::app::test {
namespace {

using platform::HeadlessWindow;

// The table fixes each tab's place in allCases, its title (which is also its raw value and its
// id), its icon symbol and its heading; the last check shows that looking a title up gives back
// the same tab.
TEST(PreferencesTabs, TitlesIconsHeadingsAndExactLookUp) {
  struct Row {
    PreferencesTab tab;
    const char* title;
    const char* icon;
    const char* heading;
  };
  const Row rows[] = {
      {PreferencesTab::general, "常规", "gearshape", "常规设置"},
      {PreferencesTab::pinyin, "拼音与双拼", "character.book.closed", "拼音与双拼"},
      {PreferencesTab::smart, "智能输入", "sparkles", "智能输入"},
      {PreferencesTab::lexicon, "词库与迁移", "tray.and.arrow.down", "词库与迁移"},
      {PreferencesTab::phrases, "自定义短语", "text.badge.plus", "自定义短语"},
      {PreferencesTab::appearance, "外观与快捷键", "paintbrush", "外观与快捷键"},
      {PreferencesTab::screenshot, "截图", "camera.viewfinder", "截图"},
  };
  // The size is asserted before the loop, so that a tab added without a row stops the test instead
  // of the loop reading past the end of rows.
  const auto all = allCases<PreferencesTab>();
  ASSERT_EQ(all.size(), std::size(rows));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Row& r = rows[i];
    EXPECT_EQ(all[i], r.tab) << i;
    EXPECT_EQ(rawValue(r.tab), r.title);
    EXPECT_EQ(id(r.tab), r.title);
    EXPECT_EQ(icon(r.tab), r.icon);
    EXPECT_EQ(heading(r.tab), r.heading);
    EXPECT_EQ(fromRaw<PreferencesTab>(r.title), r.tab);
  }
  // Near misses, each of which must give no tab: a heading that is not a title, empty text, an
  // English name, and titles with a trailing or leading space. Lookup neither trims nor matches
  // headings or other names.
  for (const char* other : {"常规设置", "", "general", "常规 ", " 截图", "Lexicon"}) {
    EXPECT_FALSE(fromRaw<PreferencesTab>(other)) << other;
  }
}

// The controller is handed a function that returns store_, not the store itself, so it reads
// store_ when it calls that function. controller_ is initialised before the constructor body runs
// open().
class WindowTest : public PreferencesFixture {
 protected:
  WindowTest() { open(); }
  std::shared_ptr<PreferencesWindowController> controller_ =
      std::make_shared<PreferencesWindowController>([this] { return store_; });
  // This dereferences controller_->window(), so it is only usable after a show has made the
  // window.
  HeadlessWindow& window() { return static_cast<HeadlessWindow&>(*controller_->window()); }
  // The host's record of window calls, in order; tests clear it so that they check only what a
  // later show does.
  const std::vector<std::string>& log() { return platform_.windowHost->log(); }
};

TEST_F(WindowTest, FirstShowMakesTheWindowOnTheAskedTab) {
  EXPECT_FALSE(controller_->window());
  controller_->show(PreferencesTab::lexicon);
  ASSERT_TRUE(controller_->window());
  // A first show makes, titles, styles and sizes the window, centres it, and only then brings it
  // to the front and activates the app.
  EXPECT_EQ(log(), (std::vector<std::string>{"make", "title Vorn输入法偏好设置", "style 15", "contentSize 740 520",
                                             "center", "front", "activate"}));
  EXPECT_EQ(window().content(), controller_->rootView());
  // With the visible frame 1440 × 875, centring gives x = (1440 − 740) / 2 = 350 and y = (875 −
  // 520) / 2 = 177.5.
  EXPECT_TRUE(window().isVisible());
  // Centred on the scripted screen's visible frame (0, 0, 1440, 875).
  EXPECT_EQ(window().frame(), platform::Rect(350, 177.5, 740, 520));
  EXPECT_EQ(controller_->rootView()->activeTab(), PreferencesTab::lexicon);
  EXPECT_EQ(controller_->rootView()->store(), store_);
  EXPECT_EQ(configSaves(), 0u);  // showing saves nothing
}

TEST_F(WindowTest, ShowingAgainBringsTheWindowForwardOnItsOwnTab) {
  controller_->show(PreferencesTab::general);
  platform_.windowHost->clearLog();
  controller_->show(PreferencesTab::lexicon);
  // A later show neither makes nor centres anything: the window that already exists is brought
  // forward.
  EXPECT_EQ(log(), (std::vector<std::string>{"front", "activate"}));
  // The tab asked for by a later show is ignored; the window keeps the tab it is on.
  EXPECT_EQ(controller_->rootView()->activeTab(), PreferencesTab::general);
  EXPECT_EQ(platform_.windowHost->windows().size(), 1u);
}

TEST_F(WindowTest, ClosingAndShowingKeepsFrameTabAndPage) {
  controller_->show(PreferencesTab::general);
  const auto root = controller_->rootView();
  root->selectTab(PreferencesTab::phrases);
  const auto page = root->page();
  window().setFrame(platform::Rect(12, 34, 800, 600));  // the user moves and resizes it
  // Closing only hides the window; the controller still holds it, so window() stays valid for the
  // checks below.
  window().close();
  EXPECT_FALSE(window().isVisible());
  platform_.windowHost->clearLog();

  controller_->show(PreferencesTab::general);
  EXPECT_EQ(log(), (std::vector<std::string>{"front", "activate"}));  // not centred again
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().frame(), platform::Rect(12, 34, 800, 600));
  // The same root view, page and tab come back, so whatever the user left on the page survives a
  // close.
  EXPECT_EQ(controller_->rootView(), root);
  EXPECT_EQ(root->activeTab(), PreferencesTab::phrases);
  EXPECT_EQ(root->page(), page);
}

TEST_F(WindowTest, ChoosingATabMakesAFreshPageAndTheSameTabKeepsIt) {
  auto root = show(PreferencesTab::general);
  // Half-typed text stands for page state that has not been committed.
  page<GeneralSettingsView>()->setNewBundleId("com.example.half-typed");
  // Choosing the tab that is already active keeps its page, so the text survives.
  root->selectTab(PreferencesTab::general);
  EXPECT_EQ(page<GeneralSettingsView>()->newBundleId(), "com.example.half-typed");
  root->selectTab(PreferencesTab::smart);
  EXPECT_EQ(root->page()->tab(), PreferencesTab::smart);
  // Leaving the tab and coming back builds a new page, so the text is gone.
  root->selectTab(PreferencesTab::general);
  EXPECT_EQ(page<GeneralSettingsView>()->newBundleId(), "");
  // Each tab shows its own page, headed by its heading.
  for (PreferencesTab tab : allCases<PreferencesTab>()) {
    root->selectTab(tab);
    EXPECT_EQ(root->page()->tab(), tab);
    // Every page's control list starts with a heading control that carries the tab's heading.
    const auto list = root->controls();
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().kind, ControlKind::heading);
    EXPECT_EQ(list.front().label, heading(tab));
  }
}

TEST_F(WindowTest, SharedControllerUsesTheBridgesStore) {
  PreferencesWindowController::shared()->show(PreferencesTab::pinyin);
  const auto shared = PreferencesWindowController::shared();
  ASSERT_TRUE(shared->rootView());
  EXPECT_EQ(shared->rootView()->store(), VornEngineBridge::shared()->preferences());
  EXPECT_EQ(shared->rootView()->activeTab(), PreferencesTab::pinyin);
  // Both singletons are reset, so that later tests build fresh ones rather than reusing this
  // window and store.
  PreferencesWindowController::resetShared();
  VornEngineBridge::resetShared();
}

// Saving, counted as writes of config.json.
TEST_F(WindowTest, OneToggleSavesOnceAndAnEqualRecordNothing) {
  show(PreferencesTab::general);
  // Turning the badge off writes config.json once, with show_hud_badge false.
  control(ControlKind::toggle, "切换中/英或简/繁时显示浮动提示徽标").setOn(false);
  EXPECT_EQ(configSaves(), 1u);
  EXPECT_EQ(savedConfig()["show_hud_badge"], false);

  // Picking the value that is already chosen, setting the toggle to the state it already has, and
  // a modify that alters nothing all leave the count at 1. A save follows only a real change of
  // the record.
  control(ControlKind::picker, "按 Shift 切换中英文时").select("commit_raw_ascii");  // already chosen
  control(ControlKind::toggle, "切换中/英或简/繁时显示浮动提示徽标").setOn(false);
  store_->config.modify([](VornAppConfig&) {});  // told of a change that changed nothing
  EXPECT_EQ(configSaves(), 1u);
}

TEST_F(WindowTest, AChangeThatSavesItselfIsSavedTwiceWithTheSameContent) {
  show(PreferencesTab::appearance);
  // As the input-source menu changes the orientation.
  store_->config.modify([](VornAppConfig& c) { c.candidate_orientation = CandidateOrientationOption::vertical; });
  // The change has already been saved once through the open window, so this explicit save writes a
  // second time; both writes hold the same bytes.
  store_->saveAndSyncConfig();
  const auto& writes = files_->writesTo(userDir_ / "config.json");
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_EQ(savedConfig()["candidate_orientation"], "vertical");
}

TEST_F(WindowTest, ARootViewGoneBeforeTheChangeSavesNothing) {
  show(PreferencesTab::smart);
  // Once the fixture drops root_, nothing saves on its behalf, so the change below writes nothing.
  root_.reset();
  store_->config.modify([](VornAppConfig& c) { c.enable_macros = false; });
  EXPECT_EQ(configSaves(), 0u);
}

// A page action whose save ends the page (another tab chosen while the
// save's notification is delivered) finishes on a live page.
TEST_F(WindowTest, APageLeftDuringItsOwnActionFinishesSafely) {
  auto root = show(PreferencesTab::general);
  // While the save's notification is delivered, the observer switches away from general, which
  // ends the page whose button is still running.
  auto token = platform::notificationCenter().addObserver(
      vornScreenshotConfigDidChange, [root](const std::string&) { root->selectTab(PreferencesTab::smart); });
  // A weak reference, so that the test does not keep the page alive itself.
  std::weak_ptr<PreferencesPage> general = root->page();
  control(ControlKind::textField, "例如 org.gnome.Terminal").setText("com.example.app");
  control(ControlKind::button, "添加").action();
  // The observer is removed before the checks, so it cannot fire again later.
  platform::notificationCenter().removeObserver(token);
  // The general page has been freed, the smart tab is active, and the app that was added is still
  // the last entry in ascii_default_apps.
  EXPECT_TRUE(general.expired());
  EXPECT_EQ(root->activeTab(), PreferencesTab::smart);
  EXPECT_EQ(store_->config->ascii_default_apps.back(), "com.example.app");
}

}  // namespace
}  // namespace vorn::app::test
