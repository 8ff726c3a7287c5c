// The screenshot page.
#include "preferences/screenshot_settings_view.h"

#include "screenshot/capture.h"
#include "screenshot/coordinator.h"

namespace vorn::app {

const std::vector<std::string>& ScreenshotSettingsView::helpLines() {
  // Built once on first call and shared by every page; each line becomes one callout text in the
  // help group.
  static const std::vector<std::string> lines{
      "• 拖拽选择区域，或单击高亮的窗口直接选中整个窗口",
      "• 拖拽选区内部移动，拖拽边缘 / 角点缩放",
      "• 工具栏：矩形 / 椭圆 / 箭头 / 画笔 / 马赛克 / 文字，Ctrl+Z 撤销",
      "• Enter 或双击选区完成；Ctrl+C 复制；Ctrl+S 保存为 PNG；Esc 取消",
      "• 快捷键：V 选择/移动，R 矩形，O 椭圆，A 箭头，P 画笔，M 马赛克，T 文字",
  };
  return lines;
}

// The base is initialised first, so store_ is already set for configBinding, and recorderBinding_
// is declared before recorder_, which is made from it.
ScreenshotSettingsView::ScreenshotSettingsView(std::shared_ptr<PreferencesStore> store,
                                               std::shared_ptr<ScreenshotCoordinator> coordinator)
    : PreferencesPage(std::move(store)),
      coordinator_(std::move(coordinator)),
      recorderBinding_(configBinding(store_, &VornAppConfig::screenshot_shortcut)),
      recorder_(recorderBinding_.makeNSView()) {
  // While the field records, the hot key lets its combination through: the
  // shortcut already set can be recorded again instead of starting a
  // capture.
  std::weak_ptr<ScreenshotCoordinator> weak = coordinator_;
  // Captured weakly so the recorder does not keep the coordinator alive; once it is gone,
  // recording holds nothing.
  recorder_->holdWhileRecording = [weak]() -> std::shared_ptr<void> {
    const auto c = weak.lock();
    return c ? c->suspendHotKey() : nullptr;
  };
}

// Without a coordinator this does nothing.
void ScreenshotSettingsView::onAppear() { recheckPermission(); }

std::optional<std::string> ScreenshotSettingsView::effectiveLine() const {
  // A line is shown only when a coordinator has a shortcut in effect that differs from the stored
  // one; a stored shortcut X with Y in effect gives effectivePrefix followed by Y's display
  // string.
  if (!coordinator_) return std::nullopt;
  const auto& effective = *coordinator_->effectiveShortcut;
  if (!effective || *effective == store_->config->screenshot_shortcut) return std::nullopt;
  return effectivePrefix + effective->displayString();
}

std::string ScreenshotSettingsView::modifierHint() {
  using S = ScreenshotShortcut;
  return "需同时包含两个修饰键（如 " + S::modifierLabel(S::controlModifier | S::optionModifier) + "、" +
         S::modifierLabel(S::shiftModifier | S::commandModifier) + "）";
}

std::string ScreenshotSettingsView::hint() const {
  // The not-running case is checked first, so a stopped coordinator that still reports an
  // effective shortcut shows notRunningHint rather than that shortcut.
  if (coordinator_ && !coordinator_->isRunning()) return notRunningHint;
  if (!coordinator_ || !*coordinator_->effectiveShortcut) return notInEffectHint;
  return "在任意应用中按 " + (*coordinator_->effectiveShortcut)->displayString() + " 即可截图";
}

void ScreenshotSettingsView::restoreDefaultShortcut() {
  // Goes through updateConfig: when the stored shortcut is already the default, the copy is equal,
  // nobody is notified and nothing is saved.
  updateConfig(*store_, [](VornAppConfig& c) { c.screenshot_shortcut = ScreenshotShortcut::defaultShortcut(); });
}

void ScreenshotSettingsView::captureNow() {
  // The coordinator is copied into a local so it stays alive for the call.
  if (const auto coordinator = coordinator_) coordinator->beginCapture();
}

void ScreenshotSettingsView::openSystemSettings() {
  if (const auto coordinator = coordinator_) {
    coordinator->openPermissionSettings();
  } else {
    // Without a coordinator, the permission's own system-settings opener is used.
    ScreenshotPermission::openSystemSettings();
  }
}

void ScreenshotSettingsView::recheckPermission() {
  if (const auto coordinator = coordinator_) coordinator->refreshPermission();
}

std::vector<Control> ScreenshotSettingsView::controls() {
  using namespace controls;
  // Brought up to date before the controls are built, so the field shows the stored shortcut even
  // after a change made elsewhere, such as restoring the default.
  recorderBinding_.updateNSView(*recorder_);
  const VornAppConfig& config = *store_->config;

  Control recorderField = shortcutRecorder(recorder_);
  // The recorder's column keeps the field's intrinsic width.
  recorderField.width = ShortcutRecorderNSView::intrinsicContentSize.width;
  std::vector<Control> hotKey{
      toggle("启用截图功能（全局快捷键，在任意应用中可用）", configBinding(store_, &VornAppConfig::screenshot_enabled)),
      row({controls::text("截图快捷键"), std::move(recorderField),
           button("恢复默认", pageAction(&ScreenshotSettingsView::restoreDefaultShortcut))}),
      // Under the row: beside the field the key names would have to wrap.
      controls::text(modifierHint(), TextStyle::captionSecondary),
  };
  // The outer dereference reads the coordinator's observable and the inner one its value, so the
  // warning is added only when a coordinator is present and a warning is set.
  if (coordinator_ && *coordinator_->registrationWarning) {
    hotKey.push_back(symbolText("exclamationmark.triangle.fill", SymbolTint::orange,
                                **coordinator_->registrationWarning, TextStyle::captionWarning));
  }
  if (auto line = effectiveLine()) hotKey.push_back(controls::text(std::move(*line), TextStyle::captionSecondary));
  // The capture button takes screenshot_enabled from the record read once at the top of this call.
  hotKey.push_back(row({button("立即截图", pageAction(&ScreenshotSettingsView::captureNow), config.screenshot_enabled),
                        controls::text(hint(), TextStyle::captionSecondary)}));

  std::vector<Control> help;
  for (const auto& line : helpLines()) help.push_back(controls::text(line, TextStyle::callout));

  std::vector<Control> page{
      pageHeading(),
      groupBox("快捷键", std::move(hotKey), 12),
      groupBox("截图行为",
               {optionPicker("按 Enter / 点击完成时", configBinding(store_, &VornAppConfig::screenshot_action)),
                toggle("鼠标悬停时高亮窗口（单击直接选中整个窗口）",
                       configBinding(store_, &VornAppConfig::screenshot_highlight_windows)),
                toggle("复制到剪贴板时播放提示音", configBinding(store_, &VornAppConfig::screenshot_play_sound))},
               10),
  };
  // Where the capture asks no permission (X11), there is nothing to show
  // or grant: no group at all.
  const bool hasSystemSettings =
      coordinator_ ? coordinator_->hasPermissionSettings() : ScreenshotPermission::hasSystemSettings();
  if (hasSystemSettings) {
    // Without a coordinator, granted is false, so the not-granted line is shown wherever system
    // settings exist.
    const bool granted = coordinator_ && *coordinator_->permissionGranted;
    page.push_back(groupBox(
        "屏幕录制权限",
        {granted ? symbolText("checkmark.circle.fill", SymbolTint::green, grantedText)
                 : symbolText("exclamationmark.circle.fill", SymbolTint::orange, notGrantedText),
         row({button("打开系统设置", pageAction(&ScreenshotSettingsView::openSystemSettings)),
              button("重新检查权限", pageAction(&ScreenshotSettingsView::recheckPermission))}),
         controls::text("提示：在“系统设置 → 隐私与安全性 → 屏幕录制”中勾选“Vorn输入法”。授权后如果仍无法截图，请"
                        "退出并重新打开输入法。",
                        TextStyle::captionSecondary)},
        8));
  }
  // Help always comes last, after the permission group when there is one.
  page.push_back(groupBox("操作说明", std::move(help), 4));
  return page;
}

}  // namespace vorn::app
