// Tests of the pinyin page.
#include "preferences/pinyin_settings_view.h"

#include <gtest/gtest.h>

#include "preferences_fixture.h"

namespace vorn::app::test {
namespace {

// Opens the store with a config.json that holds only the fuzzy_flags key, so each test starts from
// a known flag word and from zero counted saves, since open forgets earlier writes.
class PinyinTest : public PreferencesFixture {
 protected:
  void openWithFlags(std::uint32_t flags) {
    open(nlohmann::json{{"fuzzy_flags", flags}}.dump());
    show(PreferencesTab::pinyin);
  }
  // Each helper looks the toggle up again in a fresh list of the active page's controls; a missing
  // or repeated label is a test failure, not a crash.
  void flip(std::string_view label, bool on) { control(ControlKind::toggle, label).setOn(on); }
  bool isOn(std::string_view label) { return control(ControlKind::toggle, label).isOn; }
};

// Traced: n = l alone is 0x08 and an = ang is 0x80, so both on give 0x88, and clearing n = l
// leaves 0x80; three flips give three saves of config.json.
TEST_F(PinyinTest, FuzzyTogglesChangeOneBitEach) {
  openWithFlags(0);
  for (const auto& o : kFuzzyOptions) EXPECT_FALSE(isOn(o.label)) << o.label;
  flip("n = l", true);
  flip("an = ang", true);
  EXPECT_EQ(store_->config->fuzzy_flags, 0x88u);
  EXPECT_EQ(savedConfig()["fuzzy_flags"], 0x88);
  flip("n = l", false);
  EXPECT_EQ(savedConfig()["fuzzy_flags"], 0x80);
  EXPECT_EQ(configSaves(), 3u);
  // "n = l" and "r = l" are separate bits.
  flip("r = l", true);
  EXPECT_FALSE(isOn("n = l"));
  // Turning r = l on adds 0x20 to the 0x80 left over, giving 0xA0 without touching the n = l bit.
  EXPECT_EQ(store_->config->fuzzy_flags, 0xA0u);
}

// 0x1001 is z = zh (0x1) plus 0x1000, a bit above the 0xFFF that the twelve options cover.
TEST_F(PinyinTest, BitsBeyondTheTwelveAreKept) {
  openWithFlags(0x1001);
  EXPECT_TRUE(isOn("z = zh"));
  EXPECT_TRUE(page<PinyinSettingsView>()->isFuzzyOn(0x1));
  for (const auto& o : kFuzzyOptions) {
    if (o.bit != 0x1) {
      EXPECT_FALSE(isOn(o.label)) << o.label;
    }
  }
  flip("z = zh", false);
  // Only 0x1000 is left, so the page clears its one bit in the stored word rather than rebuilding
  // the word from its twelve toggles.
  EXPECT_EQ(savedConfig()["fuzzy_flags"], 0x1000);
  flip("z = zh", false);  // already off
  // Setting a toggle to the state it already has saves nothing, so the count stays at one.
  EXPECT_EQ(configSaves(), 1u);
}

TEST_F(PinyinTest, TheGridHoldsTheTwelveInRowsOfThree) {
  openWithFlags(0);
  const auto list = root_->controls();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].label, "模糊音设置");
  // The third top-level control is the fuzzy group, and its first child is the grid; twelve
  // toggles at three columns make four rows.
  const Control& grid = list[2].children.at(0);
  EXPECT_EQ(grid.kind, ControlKind::grid);
  EXPECT_EQ(grid.columns, 3);
  EXPECT_EQ(grid.spacing, 10);
  std::vector<std::string> labels;
  for (const auto& t : grid.children) labels.push_back(t.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"z = zh", "c = ch", "s = sh", "n = l", "f = h", "r = l", "k = g",
                                              "an = ang", "en = eng", "in = ing", "ian = iang", "uan = uang"}));
  std::uint32_t all = 0;
  for (const auto& o : kFuzzyOptions) all |= o.bit;
  EXPECT_EQ(all, 0xFFFu);
}

TEST_F(PinyinTest, SchemePickerWritesTheSchemesSpelling) {
  openWithFlags(0);
  const Control picker = control(ControlKind::picker, "拼音方案");
  std::vector<std::string> shown;
  for (const auto& o : picker.options) shown.push_back(o.displayName);
  EXPECT_EQ(shown, (std::vector<std::string>{"全拼", "小鹤双拼", "自然码双拼", "搜狗双拼", "微软双拼", "智能ABC双拼"}));
  ASSERT_EQ(picker.options[1].displayName, "小鹤双拼");
  // select takes the option's rawValue, and that rawValue is the spelling written under
  // pinyin_schema.
  picker.select(picker.options[1].rawValue);
  EXPECT_EQ(savedConfig()["pinyin_schema"], "xiaohe");
  EXPECT_EQ(page<PinyinSettingsView>()->pinyinSchema(), PinyinSchemaOption::xiaohe);
  EXPECT_EQ(control(ControlKind::picker, "拼音方案").selected, "xiaohe");
}

TEST_F(PreferencesFixture, EachSmartToggleWritesOnlyItsField) {
  const std::pair<const char*, const char*> rows[] = {
      {"智能数字标点（数字后紧跟 . 或 : 保持半角，如 3.14、14:30）", "smart_numeric_punct"},
      {"启用简拼 / 超级简拼（如 sgsrf -> 搜狗输入法）", "enable_abbrev_pinyin"},
      {"智能拼写纠错（自动容错按键换位、误触与漏按，如 ygno -> 用）", "enable_typo_correction"},
      {"启用 v 模式（v12*34 计算、v123.4 大写金额、vGitHub 英文直通）", "enable_v_mode"},
      {"启用动态日期时间宏（rq 日期、sj 时间、xq 星期）", "enable_macros"},
      {"驼峰英文自动保留原词候选", "auto_english_camelcase"},
      {"英文候选与联想（输入的英文进入候选并记忆，如 windows、wind → windows）", "enable_english_candidates"},
  };
  for (const auto& [label, key] : rows) {
    SCOPED_TRACE(key);
    // Reopening for each row resets config.json to a default-constructed VornAppConfig's encoding
    // and the save counter to zero, so each row sees exactly one save.
    open(*VornAppConfig().encode());
    show(PreferencesTab::smart);
    const nlohmann::json before = nlohmann::json::parse(*store_->config->encode());
    const Control t = control(ControlKind::toggle, label);
    EXPECT_TRUE(t.isOn);
    t.setOn(false);
    nlohmann::json expected = before;
    expected[key] = false;
    // Comparing the whole document with the earlier encoding, changed in one key, proves that no
    // other field was written.
    EXPECT_EQ(savedConfig(), expected);
    EXPECT_EQ(configSaves(), 1u);
    EXPECT_FALSE(control(ControlKind::toggle, label).isOn);
  }
  // The page lists exactly these seven, in this order.
  const auto list = root_->controls();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].label, "效率与标点");
  ASSERT_EQ(list[1].children.size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(list[1].children[i].label, rows[i].first);
}

}  // namespace
}  // namespace vorn::app::test
