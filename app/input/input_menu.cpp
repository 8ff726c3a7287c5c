// The input-source menu.
#include "input/input_menu.h"

namespace vorn::app {

namespace {

// Builds one item whose target is held as a weak_ptr, so the menu never keeps the action target
// alive. An empty keyEquivalent is the default, and it means the item has no shortcut.
platform::MenuItem item(std::string title, const char* action, const std::weak_ptr<platform::ActionTarget>& target,
                        std::string keyEquivalent = {}) {
  platform::MenuItem i;
  i.title = std::move(title);
  i.action = action;
  i.target = target;
  i.keyEquivalent = std::move(keyEquivalent);
  return i;
}

}  // namespace

std::shared_ptr<platform::Menu> buildInputMenu(const InputMenuState& state,
                                               const std::weak_ptr<platform::ActionTarget>& target) {
  auto menu = std::make_shared<platform::Menu>();
  menu->title = kInputMenuTitle;
  auto& items = menu->items;
  // Each toggle title offers the opposite of the current state. With isChineseMode true, for
  // example, the item offers the switch to English mode.
  items.push_back(item(state.isChineseMode ? "切换到英文模式 (Shift)" : "切换到中文模式 (Shift)",
                       menu_action::toggleInputMode, target));
  items.push_back(item(state.isTraditional ? "切换为简体中文 (Ctrl+Shift+F)" : "切换为繁体中文 (Ctrl+Shift+F)",
                       menu_action::toggleCharset, target));
  items.push_back(item(state.isChinesePunct ? "切换为英文标点 (Ctrl+.)" : "切换为中文标点 (Ctrl+.)",
                       menu_action::togglePunctuation, target));
  // Only vertical offers the horizontal layout. Any other orientation value offers vertical.
  items.push_back(item(state.orientation == CandidateOrientationOption::vertical ? "候选窗：切换为横排"
                                                                                 : "候选窗：切换为竖排",
                       menu_action::toggleOrientation, target));
  items.push_back(platform::MenuItem::separatorItem());
  // With the screenshot disabled, nothing goes between the two separators, so they end up next to
  // each other.
  if (state.screenshotEnabled) {
    std::string title = "截图";
    // The shortcut is added in parentheses only when one is effective, which gives a title like
    // "截图 (Ctrl+Alt+A)".
    if (state.screenshotShortcut) title += " (" + state.screenshotShortcut->displayString() + ")";
    items.push_back(item(std::move(title), menu_action::screenshot, target));
  }
  items.push_back(platform::MenuItem::separatorItem());
  items.push_back(item("导入搜狗细胞词库 (.scel) / Rime 词库…", menu_action::importLexicon, target));
  // This is the only item given a key equivalent.
  items.push_back(item("Vorn输入法偏好设置…", menu_action::openPreferences, target, ","));
  return menu;
}

}  // namespace vorn::app
