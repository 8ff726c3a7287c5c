// Tests of the screenshot page.
#include "preferences/screenshot_settings_view.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "preferences/preferences_root_view.h"
#include "preferences_fixture.h"
#include "screenshot/coordinator.h"
#include "screenshot/tests/session_driver.h"

namespace vorn::app {
namespace {

namespace flag = platform::modifier_flag;
using S = ScreenshotShortcut;
using test::ScreenshotHarness;

// These are modifier bits of ScreenshotShortcut itself, not the platform event flags under flag::.
constexpr std::uint32_t kShiftCommand = S::shiftModifier | S::commandModifier;

// The screenshot page in a window over the harness's store and coordinator.
class ScreenshotPageTest : public ::testing::Test {
 protected:
  // Stops the fixture's coordinator, then advances the harness by one, in that order, before the
  // harness is destroyed.
  void TearDown() override {
    coordinator_->stop();
    h_.advance(1);
  }
  void show() {
    const auto coordinator = coordinator_;
    // The provider lambda holds its own shared_ptr copy, so the page can reach the coordinator for
    // as long as the root keeps the provider.
    root_ = PreferencesRootView::make(h_.store(), PreferencesTab::screenshot, {nullptr, [coordinator] { return coordinator; }});
  }
  std::shared_ptr<ScreenshotSettingsView> page() {
    return std::dynamic_pointer_cast<ScreenshotSettingsView>(root_->page());
  }
  // The one control of `kind` labelled `label`.
  Control control(ControlKind kind, std::string_view label) { return test::onlyControl(root_->controls(), kind, label); }
  // Every text of the "快捷键" box after the recorder's row and the hint
  // under it, in order.
  std::vector<std::string> statusTexts() {
    // Reads the second top-level box and skips its first three children; a text contributes its
    // symbol name and a space before its label, and a row led by a button contributes its second
    // child's label.
    std::vector<std::string> out;
    const auto list = root_->controls();
    const auto& box = list[1].children;
    for (const auto& c : std::vector<Control>(box.begin() + 3, box.end())) {
      if (c.kind == ControlKind::text) out.push_back((c.symbol.empty() ? "" : c.symbol + " ") + c.label);
      if (c.kind == ControlKind::row && c.children.front().kind == ControlKind::button) out.push_back(c.children[1].label);
    }
    return out;
  }
  std::size_t saves() {
    // Counts config-change notifications rather than file writes, so a change is measured as the
    // store announces it.
    const auto& posts = h_.platform().notificationCenter->posts();
    return static_cast<std::size_t>(std::count(posts.begin(), posts.end(), vornScreenshotConfigDidChange));
  }
  nlohmann::json savedConfig() {
    return nlohmann::json::parse(h_.platform().files->read(h_.store()->configPath()).value_or("null"));
  }

  ScreenshotHarness h_;
  std::shared_ptr<ScreenshotCoordinator> coordinator_ = h_.makeCoordinator();
  std::shared_ptr<PreferencesRootView> root_;
};

// configuredTaken marks the configured chord as held by another program before the coordinator
// starts, so its registration fails.
struct StateCase {
  const char* name;
  bool enabled;
  S configured;
  bool configuredTaken;
  std::vector<std::string> texts;  // warning, effective line, hint
  bool captureEnabled;
};

TEST_F(ScreenshotPageTest, TextsFollowTheCoordinator) {
  const S userShortcut{5, kShiftCommand};  // Shift+Super+G
  const std::string fallbackWarning = "快捷键 Ctrl+Alt+A 已被其他应用占用，暂用 Ctrl+Alt+S。";
  const std::string userWarning = "快捷键 Shift+Super+G 注册失败，可能已被其他应用占用，请在偏好设置中更换。";
  const StateCase cases[] = {
      {"registered as configured", true, S::defaultShortcut(), false, {"在任意应用中按 Ctrl+Alt+A 即可截图"}, true},
      {"registered, user shortcut", true, userShortcut, false, {"在任意应用中按 Shift+Super+G 即可截图"}, true},
      {"fallback in effect",
       true,
       S::defaultShortcut(),
       true,
       {"exclamationmark.triangle.fill " + fallbackWarning, "当前生效：Ctrl+Alt+S", "在任意应用中按 Ctrl+Alt+S 即可截图"},
       true},
      {"nothing in effect",
       true,
       userShortcut,
       true,
       {"exclamationmark.triangle.fill " + userWarning, "快捷键未生效，请检查是否被其他应用占用"},
       true},
      {"tool off", false, S::defaultShortcut(), false, {"快捷键未生效，请检查是否被其他应用占用"}, false},
      {"input method not running", true, S::defaultShortcut(), false, {"输入法未在运行，截图快捷键暂不可用"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh harness per case keeps hot keys taken or registered in one case out of the next.
    ScreenshotHarness h;  // each case on a fresh desktop
    h.store()->config.modify([&](VornAppConfig& config) {
      config.screenshot_enabled = c.enabled;
      config.screenshot_shortcut = c.configured;
    });
    // With the default chord taken, the expected texts show a fallback to Ctrl+Alt+S; with the
    // user's chord taken, nothing is in effect.
    if (c.configuredTaken) h.platform().hotKeyBackend->takeElsewhere(c.configured.keyCode, c.configured.carbonModifiers);
    const auto coordinator = h.makeCoordinator();
    // The not-running case is told apart by its name and leaves the coordinator unstarted.
    const bool running = std::string_view(c.name) != "input method not running";
    if (running) coordinator->start();
    root_ = PreferencesRootView::make(h.store(), PreferencesTab::screenshot, {nullptr, [coordinator] { return coordinator; }});
    EXPECT_EQ(statusTexts(), c.texts);
    EXPECT_EQ(control(ControlKind::button, "立即截图").enabled, c.captureEnabled);
    // Everything else stays usable.
    EXPECT_TRUE(control(ControlKind::button, "恢复默认").enabled);
    EXPECT_TRUE(control(ControlKind::button, "重新检查权限").enabled);
    // The page goes before its coordinator is stopped and the local harness advanced, so nothing
    // of this case outlives its harness.
    root_.reset();
    coordinator->stop();
    h.advance(1);
  }
}

TEST_F(ScreenshotPageTest, RestoreDefaultSavesOnlyAChange) {
  coordinator_->start();
  show();
  const auto before = saves();
  // The shortcut is already the default here, so restoring it posts no change.
  control(ControlKind::button, "恢复默认").action();
  EXPECT_EQ(saves(), before);
  EXPECT_EQ(h_.store()->config->screenshot_shortcut, S::defaultShortcut());

  h_.store()->config.modify([](VornAppConfig& c) { c.screenshot_shortcut = S{5, kShiftCommand}; });
  ASSERT_EQ(saves(), before + 1);
  // The recorder still shows the old chord; the next controls() pass copies the config into it.
  EXPECT_EQ(page()->recorder()->shortcut(), S::defaultShortcut());  // until the next update
  root_->controls();
  EXPECT_EQ(page()->recorder()->shortcut(), (S{5, kShiftCommand}));
  // Now the stored chord differs, so restoring saves once and writes the default to disk.
  control(ControlKind::button, "恢复默认").action();
  EXPECT_EQ(saves(), before + 2);
  EXPECT_EQ(S::fromJSON(savedConfig()["screenshot_shortcut"]), S::defaultShortcut());
  root_->controls();
  EXPECT_EQ(page()->recorder()->displayText(), "Ctrl+Alt+A");
}

// X11 asks no permission to read the screen: the page has no group for it.
TEST_F(ScreenshotPageTest, WithoutAPermissionToAskForThereIsNoPermissionGroup) {
  h_.platform().screenCaptureBackend->setHasPermissionSettings(false);
  show();
  const auto list = root_->controls();
  std::vector<std::string> groups;
  for (const Control& c : list) {
    if (c.kind == ControlKind::groupBox) groups.push_back(c.label);
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"快捷键", "截图行为", "操作说明"}));
  EXPECT_TRUE(findControls(list, ControlKind::button, "打开系统设置").empty());
  EXPECT_TRUE(findControls(list, ControlKind::button, "重新检查权限").empty());
  // The permission wording appears nowhere in the rendered page.
  EXPECT_EQ(renderControls(list).find("授权"), std::string::npos);

  h_.platform().screenCaptureBackend->setHasPermissionSettings(true);
  // Permission settings are checked on each build: turning them back on brings the group back as
  // the fourth top-level control.
  EXPECT_EQ(root_->controls()[3].label, "屏幕录制权限");
}

// The grant state is cached. A change in the backend shows only after the recheck button, a return
// to the tab or pageAppeared, and not on a rebuild or after opening the settings.
TEST_F(ScreenshotPageTest, PermissionIsReadOnlyOnAppearOrTheButton) {
  h_.platform().screenCaptureBackend->setGranted(false);
  show();
  EXPECT_EQ(root_->controls()[3].children[0].label, "未授权；首次截图时系统会请求权限");
  EXPECT_EQ(root_->controls()[3].children[0].symbol, "exclamationmark.circle.fill");

  h_.platform().screenCaptureBackend->setGranted(true);  // granted in the system settings
  EXPECT_EQ(root_->controls()[3].children[0].label, "未授权；首次截图时系统会请求权限");
  control(ControlKind::button, "打开系统设置").action();
  EXPECT_EQ(h_.platform().screenCaptureBackend->openSettingsCount(), 1);
  // Opening the settings counts one call but does not read the state again.
  EXPECT_EQ(root_->controls()[3].children[0].label, "未授权；首次截图时系统会请求权限");
  control(ControlKind::button, "重新检查权限").action();
  EXPECT_EQ(root_->controls()[3].children[0].label, "已授权；截图仅在本地处理，不会上传");
  EXPECT_EQ(root_->controls()[3].children[0].symbol, "checkmark.circle.fill");

  h_.platform().screenCaptureBackend->setGranted(false);
  root_->selectTab(PreferencesTab::general);
  root_->selectTab(PreferencesTab::screenshot);  // shown again: read again
  EXPECT_EQ(root_->controls()[3].children[0].label, "未授权；首次截图时系统会请求权限");
  h_.platform().screenCaptureBackend->setGranted(true);
  root_->pageAppeared();  // the window shown again on this tab
  EXPECT_EQ(root_->controls()[3].children[0].label, "已授权；截图仅在本地处理，不会上传");
}

TEST_F(ScreenshotPageTest, PickerTogglesAndHelp) {
  show();
  const Control picker = control(ControlKind::picker, "按 Enter / 点击完成时");
  EXPECT_EQ(picker.options, (std::vector<PickerOption>{{"copy_to_clipboard", "复制到剪贴板"},
                                                       {"save_to_file", "保存为 PNG 文件"}}));
  // Each option pairs the rawValue stored in config with the name shown.
  EXPECT_EQ(picker.selected, "copy_to_clipboard");
  picker.select("save_to_file");
  EXPECT_EQ(savedConfig()["screenshot_action"], "save_to_file");
  control(ControlKind::toggle, "复制到剪贴板时播放提示音").setOn(false);
  EXPECT_EQ(savedConfig()["screenshot_play_sound"], false);
  control(ControlKind::toggle, "鼠标悬停时高亮窗口（单击直接选中整个窗口）").setOn(false);
  EXPECT_EQ(savedConfig()["screenshot_highlight_windows"], false);

  std::vector<std::string> help;
  const auto list = root_->controls();
  // The help box is the fifth top-level control, and its five labels are helpLines() in order.
  for (const auto& c : list[4].children) help.push_back(c.label);
  EXPECT_EQ(help, ScreenshotSettingsView::helpLines());
  EXPECT_EQ(help.size(), 5u);
  EXPECT_EQ(help[0], "• 拖拽选择区域，或单击高亮的窗口直接选中整个窗口");
}

TEST_F(ScreenshotPageTest, CaptureNowStartsACapture) {
  coordinator_->start();
  show();
  control(ControlKind::button, "立即截图").action();
  EXPECT_TRUE(coordinator_->isCapturing.get());
}

// From a key chord in the recorder to a new hot key and back onto the page.
TEST_F(ScreenshotPageTest, RecordingAShortcutSavesItRegistersItAndShowsIt) {
  coordinator_->start();
  show();
  const auto recorder = page()->recorder();
  // mouseDown starts recording; the field's row then shows the prompt in place of a chord.
  recorder->mouseDown();
  EXPECT_EQ(renderControls({root_->controls()[1].children[1]}), "截图快捷键  ⟨按下快捷键…⟩  (恢复默认)\n");
  // The hint names the modifiers as the field shows them, on a line of its own.
  EXPECT_EQ(renderControls({root_->controls()[1].children[2]}), "(dim) 需同时包含两个修饰键（如 Ctrl+Alt、Shift+Super）\n");
  platform::Event chord;
  chord.keyCode = 7;  // X
  // The event-side flags control and option map to ScreenshotHarness::kControlOption on the saved
  // shortcut.
  chord.modifierFlags = flag::control | flag::option;
  EXPECT_TRUE(recorder->keyDown(chord));

  const S controlOptionX{7, ScreenshotHarness::kControlOption};
  EXPECT_EQ(S::fromJSON(savedConfig()["screenshot_shortcut"]), controlOptionX);
  const auto& active = h_.platform().hotKeyBackend->active();
  // Exactly one hot key is active, so the old chord was replaced rather than added.
  ASSERT_EQ(active.size(), 1u);
  EXPECT_EQ(active[0].keyCode, 7u);
  EXPECT_EQ(active[0].modifiers, ScreenshotHarness::kControlOption);
  EXPECT_EQ(coordinator_->effectiveShortcut.get(), controlOptionX);
  EXPECT_EQ(statusTexts(), (std::vector<std::string>{"在任意应用中按 Ctrl+Alt+X 即可截图"}));
  EXPECT_EQ(renderControls({root_->controls()[1].children[1]}), "截图快捷键  ⟨Ctrl+Alt+X⟩  (恢复默认)\n");
  // Pressing the new chord through the harness starts a capture, proving it was registered end to
  // end.
  h_.pressHotKey(controlOptionX);
  EXPECT_TRUE(coordinator_->isCapturing.get());
}

}  // namespace
}  // namespace vorn::app
