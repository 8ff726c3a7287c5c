// Tests of the Chinese punctuation marks and the digit rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "core/punctuation.h"

namespace vorn {
namespace {

TEST(Punctuation, MapsTheTableAndNothingElse) {
  struct Case {
    char32_t key;
    std::string_view mark;
  };
  const Case mapped[] = {
      {U',', "，"}, {U'.', "。"}, {U'?', "？"}, {U'!', "！"}, {U':', "："}, {U';', "；"},
      {U'(', "（"}, {U')', "）"}, {U'[', "【"}, {U']', "】"}, {U'<', "《"}, {U'>', "》"},
      {U'\\', "、"}, {U'^', "……"}, {U'_', "——"}, {U'~', "～"}, {U'$', "￥"},
  };
  PunctuationState st;
  for (const auto& c : mapped) {
    const auto m = st.map_chinese_punct(c.key, true);
    ASSERT_TRUE(m.has_value()) << static_cast<std::uint32_t>(c.key);
    EXPECT_EQ(*m, c.mark);
  }
  for (char32_t key : {U'a', U'Z', U'0', U'9', U' ', U'@', U'#', U'%', U'&', U'*', U'+', U'-', U'=', U'/', U'`',
                       U'{', U'}', U'|', U'，', U'\0', char32_t{0x10FFFF}}) {
    EXPECT_FALSE(st.map_chinese_punct(key, true).has_value()) << static_cast<std::uint32_t>(key);
  }
  EXPECT_EQ(st, PunctuationState{});  // none of these touched the quote flags
}

TEST(Punctuation, QuotesAlternateIndependently) {
  PunctuationState st;
  const std::pair<char32_t, std::string_view> presses[] = {
      {U'"', "“"}, {U'"', "”"}, {U'\'', "‘"}, {U'"', "“"}, {U'\'', "’"}, {U'"', "”"}, {U'\'', "‘"},
  };
  for (const auto& [key, mark] : presses) EXPECT_EQ(st.map_chinese_punct(key, false), std::optional(mark));
  EXPECT_FALSE(st.double_quote_open);
  EXPECT_TRUE(st.single_quote_open);
  // Commits do not reset the quotes.
  st.observe_committed("你好");
  st.observe_committed("");
  EXPECT_EQ(st.map_chinese_punct(U'\'', false), std::optional<std::string_view>("’"));
}

TEST(Punctuation, DigitRule) {
  struct Case {
    const char* committed;
    char32_t key;
    bool smart;
    std::optional<std::string_view> mark;
  };
  const Case cases[] = {
      {"3", U'.', true, std::nullopt},   // 3.14 keeps its decimal point
      {"3", U':', true, std::nullopt},   // 9:30
      {"3", U'.', false, "。"},
      {"3", U':', false, "："},
      {"3", U',', true, "，"},            // only "." and ":" stay ASCII
      {"abc", U'.', true, "。"},
      {"３", U'.', true, "。"},          // a full-width digit is no digit
      {"第3", U'.', true, std::nullopt},
      {"3个", U'.', true, "。"},
      {"", U'.', true, "。"},
  };
  for (const auto& c : cases) {
    PunctuationState st;
    st.observe_committed(c.committed);
    EXPECT_EQ(st.map_chinese_punct(c.key, c.smart), c.mark) << c.committed << " smart=" << c.smart;
    EXPECT_FALSE(st.after_digit);  // every mapping request clears it
  }
}

TEST(Punctuation, DigitRuleIsUsedOnce) {
  PunctuationState st;
  st.observe_committed("3");
  EXPECT_TRUE(st.after_digit);
  EXPECT_EQ(st.map_chinese_punct(U'.', true), std::nullopt);
  EXPECT_EQ(st.map_chinese_punct(U'.', true), std::optional<std::string_view>("。"));
  // A key that maps to nothing still uses up the flag.
  st.observe_committed("12");
  EXPECT_EQ(st.map_chinese_punct(U'a', true), std::nullopt);
  EXPECT_EQ(st.map_chinese_punct(U':', true), std::optional<std::string_view>("："));
  // A later commit without a final digit clears it.
  st.observe_committed("1");
  st.observe_committed("x");
  EXPECT_FALSE(st.after_digit);
}

}  // namespace
}  // namespace vorn
