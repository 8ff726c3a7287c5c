// The screenshot page: the tool's switches, its hot key (a shortcut
// recorder bound to the settings), what finishing does, and the live state
// of the screenshot coordinator: the registration warning, the shortcut in
// effect, the screen-recording permission. It saves nothing itself; the
// coordinator follows the saved settings and the page follows the
// coordinator.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "preferences/preferences_page.h"
#include "preferences/shortcut_recorder.h"

namespace vorn::app {

class ScreenshotCoordinator;

class ScreenshotSettingsView final : public PreferencesPage {
 public:
  static constexpr char notInEffectHint[] = "快捷键未生效，请检查是否被其他应用占用";
  // The hot key belongs to the input method's process: a window shown by a
  // process of its own, with no input method running, has none.
  static constexpr char notRunningHint[] = "输入法未在运行，截图快捷键暂不可用";
  // "需同时包含两个修饰键（如 Ctrl+Alt、Shift+Super）", the modifiers spelled as
  // shortcuts are.
  static std::string modifierHint();
  static constexpr char effectivePrefix[] = "当前生效：";
  static constexpr char grantedText[] = "已授权；截图仅在本地处理，不会上传";
  static constexpr char notGrantedText[] = "未授权；首次截图时系统会请求权限";
  static const std::vector<std::string>& helpLines();

  // `coordinator` none: nothing in effect, no permission, and "立即截图"
  // does nothing. A coordinator that was never started (or was stopped)
  // has no hot key to offer: the hint says the input method is not running.
  ScreenshotSettingsView(std::shared_ptr<PreferencesStore> store, std::shared_ptr<ScreenshotCoordinator> coordinator);

  PreferencesTab tab() const override { return PreferencesTab::screenshot; }
  std::vector<Control> controls() override;
  // The page comes on screen: the permission is read again.
  void onAppear() override;

  // The recorder field, made once with the page; controls() brings it up
  // to date with the settings.
  const std::shared_ptr<ShortcutRecorderNSView>& recorder() const { return recorder_; }

  // The texts that depend on the coordinator, settled as for one redraw.
  std::optional<std::string> effectiveLine() const;
  std::string hint() const;

  void restoreDefaultShortcut();
  void captureNow();
  void openSystemSettings();
  void recheckPermission();

 private:
  std::shared_ptr<ScreenshotCoordinator> coordinator_;
  ShortcutRecorderView recorderBinding_;
  std::shared_ptr<ShortcutRecorderNSView> recorder_;
};

}  // namespace vorn::app
