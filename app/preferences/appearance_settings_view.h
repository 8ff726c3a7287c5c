// The appearance page: orientation, theme and font size of the candidate
// window with a live preview, what the arrow keys do, and the main keys as
// help text.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "preferences/preferences_page.h"

namespace vorn::app {

// The keys as this desktop's keyboards name them (Alt and Ctrl; the
// engine's Super+Backspace twin of Ctrl+Backspace is left out, as desktops
// keep the Super key for themselves).
inline constexpr std::array<std::string_view, 8> kShortcutHelpLines{{
    "• 单击 Shift：中 / 英文快速切换",
    "• Ctrl + .：中 / 英文标点切换",
    "• Ctrl + Shift + F：简体 / 繁体切换",
    "• Alt + ← / →：在拼音串中逐字母移动光标（Home / End 跳至首尾）",
    "• Delete / Backspace：前向 / 后向编辑光标处拼音",
    "• - / = 或 [ / ]：候选词翻页",
    "• Ctrl + Backspace：删除/屏蔽当前高亮候选词",
    "• Enter：直接上屏原始英文串；Esc：清空当前拼音",
}};

class AppearanceSettingsView final : public PreferencesPage {
 public:
  static constexpr double minimumFontSize = 12;
  static constexpr double maximumFontSize = 22;
  static constexpr double fontSizeStep = 1;

  explicit AppearanceSettingsView(std::shared_ptr<PreferencesStore> store) : PreferencesPage(std::move(store)) {}

  PreferencesTab tab() const override { return PreferencesTab::appearance; }
  std::vector<Control> controls() override;

  CandidateOrientationOption orientation() const;
  void setOrientation(CandidateOrientationOption option);
  CandidateThemeOption theme() const;
  void setTheme(CandidateThemeOption option);
  ArrowKeysModeOption arrowKeysMode() const;
  void setArrowKeysMode(ArrowKeysModeOption option);

  // The stored size, as stored.
  double fontSize() const;
  // The slider: stores `size` rounded to a whole step within 12..22; a
  // value that is not a number is ignored.
  void setFontSize(double size);
  // "字体大小：15 pt", the stored size without its fraction.
  std::string fontSizeLabel() const;
  // The stored size as a whole number for the label: the fraction dropped
  // (toward zero), a value that is not a number shows the default 15, one
  // beyond the 64-bit range the nearest end of it.
  static std::int64_t wholePoints(double size);

  // The fixed sample the preview shows.
  static IMEngineResponse previewSample();
  // The preview with the stored appearance; choosing a candidate or a page
  // in it does nothing.
  CandidateBarView preview() const;
};

}  // namespace vorn::app
