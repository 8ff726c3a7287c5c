// Tests of the preferences pages as text, and of the controls' text form.
#include "preferences/controls.h"

#include <gtest/gtest.h>

#include <sstream>

#include "preferences_fixture.h"

namespace vorn::app::test {
namespace {

// Matches only whole lines split at newlines, so the two-space indents in the expectations are
// part of the match.
bool hasLine(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l == line) return true;
  }
  return false;
}

class RenderingTest : public PreferencesFixture {
 protected:
  // Switches the tab of the existing root rather than building a new one, so show must have run
  // first.
  std::string shown(PreferencesTab tab) {
    root_->selectTab(tab);
    return root_->renderText();
  }
};

TEST_F(RenderingTest, AFewLinesOfEachTab) {
  // One store serves every tab: page_size 9, fuzzy_flags 3 (z = zh and c = ch checked on the
  // pinyin tab) and a phrase file with a comment line and one entry.
  open(R"({"ascii_default_apps": ["com.example.Term"], "page_size": 9, "fuzzy_flags": 3})",
       "# c\nyx\tvorn@example.com\t1\n");
  show(PreferencesTab::general);
  const struct {
    PreferencesTab tab;
    std::vector<std::string> lines;
  } cases[] = {
      {PreferencesTab::general,
       {"[常规] 拼音与双拼 智能输入 词库与迁移 自定义短语 外观与快捷键 截图", "## 常规设置", "[输入与切换]",
        "  按 Shift 切换中英文时: 上屏已输入英文并切换 ▾ (上屏已输入英文并切换 | 上屏首候选中文并切换 | "
        "清空未上屏字母并切换)",
        "  每页候选词个数：9 [−|·]", "  [x] 切换中/英或简/繁时显示浮动提示徽标", "  `com.example.Term`  (移除)",
        "  <例如 org.gnome.Terminal: \"\">  (添加)"}},
      {PreferencesTab::pinyin,
       {"常规 [拼音与双拼] 智能输入 词库与迁移 自定义短语 外观与快捷键 截图", "[模糊音设置]",
        "  [x] z = zh   [x] c = ch   [ ] s = sh", "  [ ] in = ing   [ ] ian = iang   [ ] uan = uang"}},
      {PreferencesTab::smart, {"## 智能输入", "  [x] 驼峰英文自动保留原词候选"}},
      {PreferencesTab::phrases,
       {"[新增短语]", "  <缩写 (如 yx): \"\">  <上屏文本: \"\">  (添加)", "[已配置短语]",
        "  `yx`  vorn@example.com  (删除)"}},
      {PreferencesTab::appearance,
       {"  排列方向: 横排 ▾ (横排 | 竖排)", "  字体大小：15 pt [12 … 15 … 22]", "  (dim) 实时预览：",
        "  preview 横排, 系统毛玻璃, 15 pt: vorn'shu'ru'fa  1.Vorn输入法  2.Vorn  3.拙  (page 1/2)", "  ----"}},
      {PreferencesTab::lexicon, {"## 词库与迁移"}},
  };
  for (const auto& c : cases) {
    const std::string text = shown(c.tab);
    // A miss prints the expected line and the whole rendering.
    for (const auto& line : c.lines) EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
  }
}

TEST(ControlsText, StatesOfButtonsTextsAndNesting) {
  using namespace controls;
  const std::vector<Control> list = {
      groupBox("outer", {groupBox("inner", {button("Go", [] {}, false, ButtonRole::destructive)}),
                         text("quiet", TextStyle::secondary), divider()}),
      stepper("n", true, false, [] {}, [] {}),
      textField("field", {[] { return std::string("a\tb\nc\\"); }, [](std::string) {}}),
  };
  // Groups indent their children two spaces per level, a button lists its disabled state and role
  // after the label, secondary text is marked (dim), and tabs, newlines and backslashes in a
  // field's value are escaped.
  EXPECT_EQ(renderControls(list),
            "[outer]\n  [inner]\n    (Go, disabled, destructive)\n  (dim) quiet\n  ----\nn [−|·]\n"
            "<field: \"a\\tb\\nc\\\\\">\n");
  // Lookup compares the label case-sensitively and only among controls of the given kind.
  EXPECT_EQ(findControls(list, ControlKind::button, "Go").size(), 1u);
  EXPECT_TRUE(findControls(list, ControlKind::button, "go").empty());
  EXPECT_TRUE(findControls(list, ControlKind::text, "Go").empty());
}

}  // namespace
}  // namespace vorn::app::test
