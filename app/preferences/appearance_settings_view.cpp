// The appearance page.
#include "preferences/appearance_settings_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vorn::app {

CandidateOrientationOption AppearanceSettingsView::orientation() const { return store_->config->candidate_orientation; }

void AppearanceSettingsView::setOrientation(CandidateOrientationOption option) {
  // Writes through the same kind of config binding that the picker in controls() holds, so both
  // paths store the value the same way.
  configBinding(store_, &VornAppConfig::candidate_orientation).set(option);
}

CandidateThemeOption AppearanceSettingsView::theme() const { return store_->config->candidate_theme; }

void AppearanceSettingsView::setTheme(CandidateThemeOption option) {
  configBinding(store_, &VornAppConfig::candidate_theme).set(option);
}

ArrowKeysModeOption AppearanceSettingsView::arrowKeysMode() const { return store_->config->arrow_keys_mode; }

void AppearanceSettingsView::setArrowKeysMode(ArrowKeysModeOption option) {
  configBinding(store_, &VornAppConfig::arrow_keys_mode).set(option);
}

double AppearanceSettingsView::fontSize() const { return store_->config->candidate_font_size; }

void AppearanceSettingsView::setFontSize(double size) {
  // A NaN would pass through clamp and round unchanged and end up stored, so it is dropped here.
  if (std::isnan(size)) return;
  // Snaps to the nearest whole step, with halves rounding away from zero. For example, 15.6 gives
  // (15.6 − 12) / 1 = 3.6, which rounds to 4 and stores 16; 14.5 gives 2.5, which rounds to 3 and
  // stores 15; 30 clamps to 22 and stores 22.
  const double steps = std::round((std::clamp(size, minimumFontSize, maximumFontSize) - minimumFontSize) / fontSizeStep);
  configBinding(store_, &VornAppConfig::candidate_font_size).set(minimumFontSize + steps * fontSizeStep);
}

std::int64_t AppearanceSettingsView::wholePoints(double size) {
  constexpr double kDefault = 15;
  // 2^63: the first value above the range; -2^63 is its lowest member.
  constexpr double kLimit = 9223372036854775808.0;
  if (std::isnan(size)) return static_cast<std::int64_t>(kDefault);
  // Converting a value of 2^63 or more to int64 is undefined, so the range end is returned
  // instead.
  if (size >= kLimit) return std::numeric_limits<std::int64_t>::max();
  // −2^63 itself converts exactly, so only values strictly below it are clamped.
  if (size < -kLimit) return std::numeric_limits<std::int64_t>::min();
  // The cast truncates toward zero: 15.9 gives 15 and −0.5 gives 0.
  return static_cast<std::int64_t>(size);
}

std::string AppearanceSettingsView::fontSizeLabel() const {
  // Built from the stored value as it is, so a stored size outside 12..22 appears in the label
  // unchanged.
  return "字体大小：" + std::to_string(wholePoints(fontSize())) + " pt";
}

IMEngineResponse AppearanceSettingsView::previewSample() {
  IMEngineResponse r;
  r.consumed = true;
  r.commitText = std::nullopt;
  r.preeditText = "vorn'shu'ru'fa";
  // "vorn'shu'ru'fa" is 14 ASCII characters, and so 14 UTF-16 units, which puts the caret after
  // the last letter.
  r.preeditCaretUTF16 = 14;
  r.candidates = {{0, "Vorn输入法", ""}, {1, "Vorn", ""}, {2, "拙", ""}};
  r.highlightedIndex = 0;
  r.pageIndex = 0;
  // Two pages with only a next page available, so the preview shows the first page of a longer
  // list.
  r.totalPages = 2;
  r.hasPrevPage = false;
  r.hasNextPage = true;
  r.isChineseMode = true;
  r.isChinesePunct = true;
  r.isTraditional = false;
  r.hudBadge = std::nullopt;
  return r;
}

CandidateBarView AppearanceSettingsView::preview() const {
  CandidateBarView bar;
  bar.response = previewSample();
  bar.orientation = orientation();
  bar.theme = theme();
  bar.fontSize = fontSize();
  // No-op callbacks, so clicking in the preview changes nothing.
  bar.onSelectCandidate = [](std::int64_t) {};
  bar.onStepPage = [](bool) {};
  return bar;
}

std::vector<Control> AppearanceSettingsView::controls() {
  using namespace controls;
  std::vector<Control> help;
  for (auto line : kShortcutHelpLines) help.push_back(text(std::string(line)));
  std::vector<Control> keys{
      optionPicker("左右方向键", configBinding(store_, &VornAppConfig::arrow_keys_mode)),
      divider(),
  };
  // The help lines follow the arrow-key picker and its divider in the same group.
  keys.insert(keys.end(), help.begin(), help.end());
  return {
      pageHeading(),
      groupBox("候选窗样式",
               {optionPicker("排列方向", configBinding(store_, &VornAppConfig::candidate_orientation),
                             PickerStyle::segmented),
                optionPicker("主题皮肤", configBinding(store_, &VornAppConfig::candidate_theme)),
                slider(fontSizeLabel(), fontSize(), minimumFontSize, maximumFontSize, fontSizeStep,
                       pageAction(&AppearanceSettingsView::setFontSize)),
                text("实时预览：", TextStyle::captionSecondary), controls::preview(preview())},
               12),
      groupBox("常用快捷键与光标导航", std::move(keys), 10),
  };
}

}  // namespace vorn::app
