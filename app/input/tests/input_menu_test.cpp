// Tests of the input-source menu.
#include "input/input_menu.h"

#include <gtest/gtest.h>

#include "candidates/candidate_bar_view.h"
#include "counting_files.h"
#include "input_fixture.h"
#include "preferences/preferences_window_controller.h"
#include "settings/vorn_app_config.h"

namespace vorn::app::test {
namespace {

// Flattens a menu to its titles, with "-" for each separator, so a whole menu compares as one
// vector.
std::vector<std::string> titles(const platform::Menu& menu) {
  std::vector<std::string> out;
  for (const auto& item : menu.items) out.push_back(item.separator ? "-" : item.title);
  return out;
}

TEST(InputMenu, ItemsActionsAndKeyEquivalents) {
  // A controller with no server, used only to check that every non-separator item points back at
  // it.
  auto target = std::make_shared<platform::InputController>(std::weak_ptr<platform::InputMethodServer>(), nullptr);
  InputMenuState state;
  state.screenshotShortcut = ScreenshotShortcut::defaultShortcut();
  const auto menu = buildInputMenu(state, target);
  EXPECT_EQ(menu->title, "Vorn输入法");
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{
                               "切换到英文模式 (Shift)", "切换为繁体中文 (Ctrl+Shift+F)", "切换为英文标点 (Ctrl+.)",
                               "候选窗：切换为竖排", "-", "截图 (Ctrl+Alt+A)", "-", "导入搜狗细胞词库 (.scel) / Rime 词库…",
                               "Vorn输入法偏好设置…"}));
  // Expected action for each position; the two separators carry an empty action.
  const std::vector<std::string> actions = {menu_action::toggleInputMode,  menu_action::toggleCharset,
                                            menu_action::togglePunctuation, menu_action::toggleOrientation,
                                            "",                              menu_action::screenshot,
                                            "",                              menu_action::importLexicon,
                                            menu_action::openPreferences};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    const auto& item = menu->items[i];
    EXPECT_EQ(item.action, actions[i]) << i;
    // Only index 8, the preferences item, has a key equivalent.
    EXPECT_EQ(item.keyEquivalent, i == 8 ? "," : "") << i;
    if (!item.separator) {
      EXPECT_EQ(item.target.lock(), target) << i;
    }
  }
}

TEST(InputMenu, TitlesNameWhatChoosingWillDo) {
  InputMenuState state;
  // Every toggle is flipped from the first test, so each title names the opposite switch; the
  // shortcut is left default, so "截图" has no suffix.
  state.isChineseMode = false;
  state.isChinesePunct = false;
  state.isTraditional = true;
  state.orientation = CandidateOrientationOption::vertical;
  const auto menu = buildInputMenu(state, {});
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{
                               "切换到中文模式 (Shift)", "切换为简体中文 (Ctrl+Shift+F)", "切换为中文标点 (Ctrl+.)",
                               "候选窗：切换为横排", "-", "截图", "-", "导入搜狗细胞词库 (.scel) / Rime 词库…",
                               "Vorn输入法偏好设置…"}));
  // Without a target nothing runs.
  EXPECT_FALSE(menu->items[0].perform());
}

// With the tool off the menu has eight items, and the two separators end up next to each other.
TEST(InputMenu, ScreenshotItemGoesWhenTheToolIsOffButItsSeparatorStays) {
  InputMenuState state;
  state.screenshotEnabled = false;
  state.screenshotShortcut = ScreenshotShortcut::defaultShortcut();
  const auto menu = buildInputMenu(state, {});
  EXPECT_EQ(titles(*menu), (std::vector<std::string>{"切换到英文模式 (Shift)", "切换为繁体中文 (Ctrl+Shift+F)",
                                                     "切换为英文标点 (Ctrl+.)", "候选窗：切换为竖排", "-", "-",
                                                     "导入搜狗细胞词库 (.scel) / Rime 词库…", "Vorn输入法偏好设置…"}));
}

// Launches the app, connects one client and keeps its controller for every test.
class MenuTest : public InputFixture {
 protected:
  void SetUp() override {
    // The settings model is handed its files when the bridge makes it.
    platform::installed().files = files_;
    ASSERT_EQ(launch(), 0);
    client_ = connect();
    controller_ = controllerOf(client_);
  }
  // Drops the test's reference to the controller before the fixture's destructor resets the shared
  // objects.
  void TearDown() override { controller_.reset(); }
  // Builds a fresh menu and performs the item with exactly this title; a missing title records a
  // non-fatal failure and returns false so the test goes on.
  bool choose(const std::string& title) {
    const auto menu = server()->menu(client_);
    const auto* item = menu->itemTitled(title);
    if (item == nullptr) {
      ADD_FAILURE() << "no item " << title;
      return false;
    }
    return item->perform();
  }
  // Wraps platform_.files, which already exists because platform_ is declared earlier in the base
  // class.
  std::shared_ptr<CountingFiles> files_ = std::make_shared<CountingFiles>(platform_.files);
  std::shared_ptr<platform::RecordingTextClient> client_;
  std::shared_ptr<VornInputController> controller_;
};

TEST_F(MenuTest, DefaultTitlesBeforeActivation) {
  const auto menu = server()->menu(client_);
  ASSERT_GE(menu->items.size(), 3u);
  EXPECT_EQ(menu->items[0].title, "切换到英文模式 (Shift)");
  EXPECT_EQ(menu->items[1].title, "切换为繁体中文 (Ctrl+Shift+F)");
  EXPECT_EQ(menu->items[2].title, "切换为英文标点 (Ctrl+.)");
  EXPECT_EQ(menu->items[5].title, "截图");  // no shortcut in effect
  screenshot_->shortcut = ScreenshotShortcut{0x0C, ScreenshotShortcut::commandModifier | ScreenshotShortcut::shiftModifier};
  EXPECT_EQ(server()->menu(client_)->items[5].title, "截图 (Shift+Super+Q)");
  EXPECT_NE(server()->menu(client_), menu);  // built anew every time
}

TEST_F(MenuTest, TogglesRewriteTheSettingsFileAndPost) {
  server()->activate(client_);
  auto& center = *platform_.notificationCenter;
  // Baseline taken after activation, so only posts caused by the menu are counted: one per toggle,
  // three in all by the second check.
  const auto posts = center.count(vornScreenshotConfigDidChange);

  EXPECT_TRUE(choose("切换为英文标点 (Ctrl+.)"));
  EXPECT_EQ(center.count(vornScreenshotConfigDidChange), posts + 1);
  // The toggle is checked on disk by decoding config.json from the user data directory's VornInput
  // folder.
  auto saved = VornAppConfig::decode(readUserFile("config.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->punctuation_mode, "english");

  EXPECT_TRUE(choose("切换为繁体中文 (Ctrl+Shift+F)"));
  EXPECT_TRUE(choose("候选窗：切换为竖排"));
  EXPECT_EQ(center.count(vornScreenshotConfigDidChange), posts + 3);
  saved = VornAppConfig::decode(readUserFile("config.json"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->charset, "traditional");
  EXPECT_EQ(saved->candidate_orientation, CandidateOrientationOption::vertical);

  // The titles follow, and the badge shows the new mode.
  const auto menu = server()->menu(client_);
  EXPECT_EQ(menu->items[1].title, "切换为简体中文 (Ctrl+Shift+F)");
  EXPECT_EQ(menu->items[2].title, "切换为中文标点 (Ctrl+.)");
  EXPECT_EQ(menu->items[3].title, "候选窗：切换为横排");
  EXPECT_TRUE(choose("切换到英文模式 (Shift)"));
  EXPECT_EQ(badgeText(badge()), "英");
  EXPECT_EQ(server()->menu(client_)->items[0].title, "切换到中文模式 (Shift)");

  // The candidate window reads the new orientation at its next update.
  EXPECT_TRUE(choose("切换到中文模式 (Shift)"));
  // Typing "hao" in Chinese mode brings up the candidate window, whose cell layout shows the
  // orientation chosen above.
  type(client_, "hao");
  const auto cells = layoutOf(candidateWindow())->find(bar_part::cell);
  ASSERT_GE(cells.size(), 2u);
  EXPECT_EQ(cells[1]->frame.minX(), cells[0]->frame.minX());  // one above the other
  EXPECT_GT(cells[1]->frame.minY(), cells[0]->frame.minY());
}

TEST_F(MenuTest, ScreenshotAndPreferencesItemsCallTheirServices) {
  EXPECT_TRUE(choose("截图"));
  EXPECT_TRUE(choose("导入搜狗细胞词库 (.scel) / Rime 词库…"));
  EXPECT_TRUE(choose("Vorn输入法偏好设置…"));
  // "start" is logged with no item chosen, as the gone-controller test shows, so only
  // "beginCapture" comes from the screenshot item.
  EXPECT_EQ(screenshot_->log, (std::vector<std::string>{"start", "beginCapture"}));
  // The import item opens the lexicon tab, the preferences item the general tab.
  EXPECT_EQ(preferences_->shown, (std::vector<PreferencesTab>{PreferencesTab::lexicon, PreferencesTab::general}));
  EXPECT_FALSE(controller_->performAction("menuSomethingElse"));

  auto store = VornEngineBridge::shared()->preferences();
  // Turning the tool off through the shared store shows up in the next menu built: eight items,
  // with separators at positions 4 and 5.
  store->config.modify([](VornAppConfig& c) { c.screenshot_enabled = false; });
  const auto menu = server()->menu(client_);
  EXPECT_EQ(menu->itemTitled("截图"), nullptr);
  EXPECT_EQ(menu->items.size(), 8u);
  EXPECT_TRUE(menu->items[4].separator);
  EXPECT_TRUE(menu->items[5].separator);
}

TEST_F(MenuTest, ItemsOfAGoneControllerDoNothing) {
  const auto menu = server()->menu(client_);
  controller_.reset();
  server()->disconnect(client_);
  // The item's target is held weakly, so once the controller is gone perform returns false and the
  // log stays at "start".
  EXPECT_FALSE(menu->itemTitled("截图")->perform());
  EXPECT_EQ(screenshot_->log, std::vector<std::string>{"start"});
}

// With the real window in place of the stand-in: the import item opens it
// on the lexicon tab, the preferences item brings it back as it is, and a
// menu change while it shows is saved by the menu and again by the window.
TEST_F(MenuTest, PreferencesItemsOpenTheWindowWhichSavesMenuChangesAgain) {
  installPreferencesService(nullptr);  // the default: the real window
  ASSERT_TRUE(std::dynamic_pointer_cast<PreferencesWindowService>(preferencesService()));
  EXPECT_TRUE(choose("导入搜狗细胞词库 (.scel) / Rime 词库…"));
  const auto window = PreferencesWindowController::shared();
  ASSERT_TRUE(window->window());
  EXPECT_TRUE(window->window()->isVisible());
  EXPECT_EQ(window->rootView()->activeTab(), PreferencesTab::lexicon);
  // The window edits the same store the bridge uses.
  EXPECT_EQ(window->rootView()->store(), VornEngineBridge::shared()->preferences());
  EXPECT_TRUE(choose("Vorn输入法偏好设置…"));
  // Choosing preferences again leaves the tab as it was and opens no second window.
  EXPECT_EQ(window->rootView()->activeTab(), PreferencesTab::lexicon);
  EXPECT_EQ(platform_.windowHost->windows().size(), 1u);

  // Clears the counted writes so only those caused by the next toggle are seen.
  files_->forget();
  EXPECT_TRUE(choose("候选窗：切换为竖排"));
  const auto& writes = files_->writesTo(platform_.paths->userDataDirectory() / "VornInput" / "config.json");
  ASSERT_EQ(writes.size(), 2u);
  // Two identical writes: one from the menu and one from the open window.
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_EQ(VornAppConfig::decode(writes[0])->candidate_orientation, CandidateOrientationOption::vertical);
}

}  // namespace
}  // namespace vorn::app::test
