#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <unordered_set>

#include "settings/custom_phrase_entry.h"
#include "settings/dictionary_stats.h"
#include "settings/option_enums.h"
#include "settings/screenshot_config.h"

namespace vorn::app {
namespace {

template <class E>
void expectCases(const std::vector<std::pair<std::string_view, std::string_view>>& want) {
  const auto cases = allCases<E>();
  ASSERT_EQ(cases.size(), want.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(rawValue(cases[i]), want[i].first);
    EXPECT_EQ(id(cases[i]), want[i].first);
    EXPECT_EQ(displayName(cases[i]), want[i].second);
    EXPECT_EQ(fromRaw<E>(want[i].first), cases[i]);
  }
}

TEST(OptionEnums, RawValuesLabelsAndOrder) {
  expectCases<PinyinSchemaOption>({{"full_pinyin", "全拼"},
                                   {"xiaohe", "小鹤双拼"},
                                   {"ziranma", "自然码双拼"},
                                   {"sogou", "搜狗双拼"},
                                   {"microsoft", "微软双拼"},
                                   {"zhineng_abc", "智能ABC双拼"}});
  expectCases<ShiftToggleOption>({{"commit_raw_ascii", "上屏已输入英文并切换"},
                                  {"commit_candidate", "上屏首候选中文并切换"},
                                  {"discard_preedit", "清空未上屏字母并切换"}});
  expectCases<ArrowKeysModeOption>(
      {{"candidate_highlight", "移动候选高亮"}, {"preedit_caret", "在拼音串中按音节移动光标"}});
  expectCases<CandidateOrientationOption>({{"horizontal", "横排"}, {"vertical", "竖排"}});
  expectCases<CandidateThemeOption>(
      {{"system_vibrancy", "系统毛玻璃"}, {"sogou_blue", "经典蓝白"}, {"ink_dark", "深邃墨黑"}, {"warm_paper", "暖白护眼"}});
  expectCases<ScreenshotAction>({{"copy_to_clipboard", "复制到剪贴板"}, {"save_to_file", "保存为 PNG 文件"}});
}

TEST(OptionEnums, FromRawNeedsAnExactMatch) {
  EXPECT_EQ(fromRaw<PinyinSchemaOption>("zhineng_abc"), PinyinSchemaOption::zhinengAbc);
  for (const char* s : {"Full_pinyin", "full_pinyin ", "", "fullPinyin", "full"}) {
    EXPECT_FALSE(fromRaw<PinyinSchemaOption>(s)) << s;
  }
  EXPECT_FALSE(fromRaw<ScreenshotAction>("copy"));
}

TEST(ScreenshotShortcut, DisplayStringUsesTheKeyNameTable) {
  struct Case {
    ScreenshotShortcut s;
    std::string text;
  };
  const Case cases[] = {
      {ScreenshotShortcut::defaultShortcut(), "⌃⌥A"},
      {{7, 0x300}, "⇧⌘X"},
      {{20, 0x1B00}, "⌃⌥⇧⌘3"},
      {{105, 0x1800}, "⌃⌥Key105"},
      {{52, 0}, "Key52"},
      {{42, 0x100}, "⌘\\"},
      {{49, 0x1000}, "⌃Space"},
      {{53, 0x900}, "⌥⌘⎋"},
      {{36, 0}, "↩"},
      {{122, 0}, "F1"},
      {{111, 0}, "F12"},
      {{126, 0x4000 | 0x800}, "⌥↑"},  // bits beyond the four are not shown
  };
  for (const auto& c : cases) EXPECT_EQ(c.s.displayString(), c.text) << c.s.keyCode;
  EXPECT_EQ(ScreenshotShortcut::keyNames().size(), 73u);
  EXPECT_EQ((ScreenshotShortcut{0, 0x1B00 | 0x1}).modifierCount(), 4);
  EXPECT_EQ((ScreenshotShortcut{0, 0x200}).modifierCount(), 1);
}

TEST(ScreenshotShortcut, JsonNeedsBothUnsigned32BitKeys) {
  using nlohmann::json;
  EXPECT_EQ(ScreenshotShortcut::fromJSON(json::parse(R"({"keyCode":0,"carbonModifiers":6144})")),
            ScreenshotShortcut::defaultShortcut());
  EXPECT_EQ(ScreenshotShortcut::fromJSON(json::parse(R"({"carbonModifiers":4294967295,"keyCode":4294967295,"x":"y"})")),
            (ScreenshotShortcut{0xFFFFFFFF, 0xFFFFFFFF}));
  for (const char* bad : {R"({"keyCode":0})", R"({"carbonModifiers":6144})", R"({"keyCode":-1,"carbonModifiers":6144})",
                          R"({"keyCode":4294967296,"carbonModifiers":6144})", R"({"keyCode":0,"carbonModifiers":6144.5})",
                          R"({"keyCode":0,"carbonModifiers":6144.0})", R"({"keyCode":null,"carbonModifiers":6144})",
                          R"({"keyCode":"0","carbonModifiers":6144})", R"([0,6144])"}) {
    EXPECT_FALSE(ScreenshotShortcut::fromJSON(json::parse(bad))) << bad;
  }
  EXPECT_EQ(ScreenshotShortcut::defaultShortcut().toJSON().dump(), R"({"keyCode":0,"carbonModifiers":6144})");
  std::unordered_set<ScreenshotShortcut> set{{0, 0x1800}, {0, 0x1800}, {1, 0x1800}};
  EXPECT_EQ(set.size(), 2u);
}

TEST(DictionaryStats, DecodingIsStrict) {
  const auto s = DictionaryStats::decode(
      R"({"systemEntries":1,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,)"
      R"("suppressedWords":-6,"customPhrases":9223372036854775807,"extra":"x"})");
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, (DictionaryStats{1, 2, 3, 4, 5, -6, INT64_MAX}));
  EXPECT_EQ(DictionaryStats::decode(s->encode()), s);
  EXPECT_FALSE(DictionaryStats::decode(
      R"({"systemEntries":1,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,"suppressedWords":6})"));
  EXPECT_FALSE(DictionaryStats::decode(
      R"({"systemEntries":1.0,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,"suppressedWords":6,"customPhrases":7})"));
  EXPECT_FALSE(DictionaryStats::decode(
      R"({"systemEntries":null,"systemBigrams":2,"userWords":3,"userCommits":4,"userBigrams":5,"suppressedWords":6,"customPhrases":7})"));
  EXPECT_FALSE(DictionaryStats::decode("[]"));
  EXPECT_EQ(DictionaryStats(), (DictionaryStats{0, 0, 0, 0, 0, 0, 0}));
}

TEST(CustomPhraseEntry, EachEntryHasItsOwnIdentity) {
  const CustomPhraseEntry a("yx", "me@example.com");
  const CustomPhraseEntry b("yx", "me@example.com");
  EXPECT_EQ(a.rank, 1);
  EXPECT_NE(a.id, b.id);
  EXPECT_NE(a, b);
  CustomPhraseEntry copy = a;
  EXPECT_EQ(copy, a);
  copy.rank = 2;
  EXPECT_NE(copy, a);
  std::unordered_set<CustomPhraseEntry> set{a, b, a};
  EXPECT_EQ(set.size(), 2u);
}

}  // namespace
}  // namespace vorn::app
