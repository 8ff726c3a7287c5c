// Tests of the appearance page.
#include "preferences/appearance_settings_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/appearance.h"
#include "preferences_fixture.h"

namespace vorn::app::test {
namespace {

// Fixture for the appearance tab, with helpers that open the window on that tab and find the
// candidate-bar preview among its controls.
class AppearanceTest : public PreferencesFixture {
 protected:
  // Opens the window with the given stored config, switches it to the appearance tab and returns
  // that tab's page view, so a test can call the page's own methods alongside the controls.
  std::shared_ptr<AppearanceSettingsView> openAppearance(const std::string& json = "") {
    open(json);
    show(PreferencesTab::appearance);
    return page<AppearanceSettingsView>();
  }
  // Looks only among the children of the second top-level control, which the first test shows is
  // the candidate-style box. If no preview is there, ADD_FAILURE records a failure without
  // stopping the test, and an empty Control is returned.
  Control previewControl() {
    const auto list = root_->controls();
    for (const auto& c : list.at(1).children) {
      if (c.kind == ControlKind::preview) return c;
    }
    ADD_FAILURE() << "no preview";
    return Control{};
  }
};

// With no stored config, the page has three top-level controls. The style box defaults to
// horizontal, system vibrancy, 15 pt on a 12 to 22 slider with step 1, and arrows that move the
// candidate highlight. Opening the page must not write the config.
TEST_F(AppearanceTest, DefaultsAndTheHelpLines) {
  auto p = openAppearance();
  const auto list = root_->controls();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].label, "候选窗样式");
  const Control& orientation = list[1].children.at(0);
  EXPECT_EQ(orientation.label, "排列方向");
  EXPECT_EQ(orientation.pickerStyle, PickerStyle::segmented);
  EXPECT_EQ(orientation.selected, "horizontal");
  EXPECT_EQ(orientation.options.at(0).displayName, "横排");
  EXPECT_EQ(control(ControlKind::picker, "主题皮肤").selected, "system_vibrancy");
  EXPECT_EQ(control(ControlKind::picker, "主题皮肤").options.at(0).displayName, "系统毛玻璃");
  // The slider's label embeds the current whole size, so finding it by label also checks that it
  // reads 15.
  const Control slider = control(ControlKind::slider, "字体大小：15 pt");
  EXPECT_EQ(slider.value, 15);
  EXPECT_EQ(slider.minimum, 12);
  EXPECT_EQ(slider.maximum, 22);
  EXPECT_EQ(slider.step, 1);
  EXPECT_EQ(list[1].children.at(3).label, "实时预览：");
  EXPECT_EQ(list[1].children.at(3).textStyle, TextStyle::captionSecondary);
  const Control arrows = control(ControlKind::picker, "左右方向键");
  EXPECT_EQ(arrows.selected, "candidate_highlight");
  EXPECT_EQ(arrows.options.at(0).displayName, "移动候选高亮");

  // The shortcuts box holds a first child, a divider and then the eight help lines, which makes
  // ten children.
  const Control& keys = list[2];
  EXPECT_EQ(keys.label, "常用快捷键与光标导航");
  ASSERT_EQ(keys.children.size(), 10u);
  EXPECT_EQ(keys.children[1].kind, ControlKind::divider);
  const std::vector<std::string> help = {
      "• 单击 Shift：中 / 英文快速切换",
      "• Ctrl + .：中 / 英文标点切换",
      "• Ctrl + Shift + F：简体 / 繁体切换",
      "• Alt + ← / →：在拼音串中逐字母移动光标（Home / End 跳至首尾）",
      "• Delete / Backspace：前向 / 后向编辑光标处拼音",
      "• - / = 或 [ / ]：候选词翻页",
      "• Ctrl + Backspace：删除/屏蔽当前高亮候选词",
      "• Enter：直接上屏原始英文串；Esc：清空当前拼音",
  };
  // The help lines start at child 2, after the first child and the divider, and must keep the
  // order of the vector.
  for (std::size_t i = 0; i < help.size(); ++i) {
    EXPECT_EQ(keys.children[i + 2].kind, ControlKind::text);
    EXPECT_EQ(keys.children[i + 2].label, help[i]) << i;
  }
  // Full-width colon and bullet, as the lines are written.
  EXPECT_NE(help[0].find("\u2022 "), std::string::npos);
  // Checked on the label the page built, not on the expected vector, so the full-width colon must
  // come from the view itself.
  EXPECT_NE(keys.children[2].label.find("\uFF1A"), std::string::npos);

  // The preview pairs the stored settings with a fixed sample response. The preedit
  // "vorn'shu'ru'fa" is 14 ASCII characters, so a caret at UTF-16 index 14 sits at its end. There
  // are three candidates whose ids equal their positions, on the first of two pages.
  const CandidateBarView bar = p->preview();
  EXPECT_EQ(bar.orientation, CandidateOrientationOption::horizontal);
  EXPECT_EQ(bar.theme, CandidateThemeOption::systemVibrancy);
  EXPECT_EQ(bar.fontSize, 15);
  EXPECT_EQ(bar.response.preeditText, "vorn'shu'ru'fa");
  EXPECT_EQ(bar.response.preeditCaretUTF16, 14);
  ASSERT_EQ(bar.response.candidates.size(), 3u);
  EXPECT_EQ(bar.response.candidates[0].text, "Vorn输入法");
  EXPECT_EQ(bar.response.candidates[2].text, "拙");
  EXPECT_EQ(bar.response.candidates[2].id, 2);
  EXPECT_EQ(bar.response.totalPages, 2);
  EXPECT_TRUE(bar.response.hasNextPage);
  EXPECT_FALSE(bar.response.hasPrevPage);
  EXPECT_FALSE(bar.response.commitText);
  EXPECT_EQ(configSaves(), 0u);
}

// A stored 15.5 is cut to 15 for the label only; the preview bar and the slider both keep 15.5,
// and nothing is saved.
TEST_F(AppearanceTest, AStoredFractionLabelsWholeAndPreviewsAsStored) {
  auto p = openAppearance(R"({"candidate_font_size": 15.5})");
  EXPECT_EQ(p->fontSizeLabel(), "字体大小：15 pt");
  EXPECT_EQ(previewControl().bar->fontSize, 15.5);
  EXPECT_EQ(control(ControlKind::slider, "字体大小：15 pt").value, 15.5);
  EXPECT_EQ(configSaves(), 0u);
}

// wholePoints truncates toward zero, so 15.99 gives 15 and -2.5 gives -2. NaN gives 15, the
// default size, and infinities or out-of-range values saturate at the int64 limits. 2^63 is one
// past the int64 maximum, so it clamps. -2^63 equals the minimum exactly, so it converts as is.
// 2^63 - 1024 is the largest double below 2^63, so it converts exactly.
TEST(AppearanceLabel, WholePointsNeverFail) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, std::int64_t> cases[] = {
      {15, 15},
      {15.99, 15},
      {-2.5, -2},
      {std::nan(""), 15},
      {inf, kMax},
      {-inf, kMin},
      {1e300, kMax},
      {-1e300, kMin},
      {9223372036854775808.0, kMax},    // 2^63, just beyond
      {-9223372036854775808.0, kMin},   // -2^63, the lowest in range
      {9223372036854774784.0, 9223372036854774784},  // the largest double below 2^63
  };
  for (const auto& [size, whole] : cases) EXPECT_EQ(AppearanceSettingsView::wholePoints(size), whole) << size;
}

// Each size is written straight into the store after the page is open. The label must follow
// through wholePoints, and the rendered control tree must contain it. The bar is then laid out
// with each value to show that drawing does not fail.
TEST_F(AppearanceTest, OddStoredSizesLabelWithoutFailing) {
  auto p = openAppearance();
  const double inf = std::numeric_limits<double>::infinity();
  const std::pair<double, const char*> cases[] = {
      {std::nan(""), "字体大小：15 pt"},
      {inf, "字体大小：9223372036854775807 pt"},
      {1e300, "字体大小：9223372036854775807 pt"},
      {-inf, "字体大小：-9223372036854775808 pt"},
  };
  for (const auto& [size, label] : cases) {
    // The init-capture copies the structured binding into the lambda that modifies the stored
    // config.
    store_->config.modify([size = size](VornAppConfig& c) { c.candidate_font_size = size; });
    EXPECT_EQ(p->fontSizeLabel(), label);
    const auto text = renderControls(root_->controls());
    EXPECT_NE(text.find(label), std::string::npos) << text;
    // The preview keeps the stored value; the bar draws it within its own limits.
    if (!std::isnan(size)) {
      EXPECT_EQ(previewControl().bar->fontSize, size);
    }
    (void)previewControl().bar->body(platform::Appearance::light());
  }
}

// Every button of the laid-out bar, depth first.
void collectButtons(const ui::View& v, std::vector<std::function<void()>>& out) {
  // Buttons without an action are skipped, so only buttons that can be pressed are collected.
  if (v.kind() == ui::Kind::button && v.node().action) out.push_back(v.node().action);
  for (const auto& c : v.children()) collectButtons(c, out);
}

// Presses every laid-out button of the preview and calls the bar's own select and page callbacks.
// The stored config must equal the snapshot, nothing is saved, and a freshly built preview still
// shows page 0 with the first candidate highlighted.
TEST_F(AppearanceTest, ClicksInThePreviewChangeNothing) {
  openAppearance();
  const VornAppConfig before = *store_->config;
  const Control preview = previewControl();
  std::vector<std::function<void()>> buttons;
  collectButtons(preview.bar->body(platform::Appearance::light()), buttons);
  ASSERT_GE(buttons.size(), 4u);  // three candidates and the page controls
  for (const auto& b : buttons) b();
  preview.bar->onSelectCandidate(1);
  preview.bar->onStepPage(true);
  preview.bar->onStepPage(false);
  EXPECT_EQ(*store_->config, before);
  EXPECT_EQ(configSaves(), 0u);
  EXPECT_EQ(previewControl().bar->response.pageIndex, 0);
  EXPECT_EQ(previewControl().bar->response.highlightedIndex, 0);
}

TEST_F(AppearanceTest, EachSliderStepAndPickerChoiceSavesOnce) {
  auto p = openAppearance();
  control(ControlKind::slider, "字体大小：15 pt").setValue(16);
  EXPECT_EQ(configSaves(), 1u);
  EXPECT_EQ(savedConfig()["candidate_font_size"], 16.0);
  EXPECT_EQ(p->fontSizeLabel(), "字体大小：16 pt");
  control(ControlKind::slider, "字体大小：16 pt").setValue(16.3);  // the same step
  EXPECT_EQ(configSaves(), 1u);
  control(ControlKind::slider, "字体大小：16 pt").setValue(40);
  EXPECT_EQ(savedConfig()["candidate_font_size"], 22.0);
  control(ControlKind::slider, "字体大小：22 pt").setValue(std::nan(""));
  EXPECT_EQ(configSaves(), 2u);

  control(ControlKind::picker, "排列方向").select("vertical");
  // The preview is rebuilt from the store, so the new orientation shows without reopening the
  // page.
  EXPECT_EQ(previewControl().bar->orientation, CandidateOrientationOption::vertical);
  control(ControlKind::picker, "主题皮肤").select("ink_dark");
  control(ControlKind::picker, "左右方向键").select("preedit_caret");
  EXPECT_EQ(configSaves(), 5u);
  EXPECT_EQ(savedConfig()["candidate_orientation"], "vertical");
  EXPECT_EQ(savedConfig()["candidate_theme"], "ink_dark");
  EXPECT_EQ(savedConfig()["arrow_keys_mode"], "preedit_caret");
  EXPECT_EQ(previewControl().bar->theme, CandidateThemeOption::inkDark);
}

}  // namespace
}  // namespace vorn::app::test
