// Tests of V mode: expressions, amounts, numerals and dates.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/v_mode.h"

namespace vorn {
namespace {

using v_mode::ExprError;

// Projection of a candidate onto the three fields that tests compare as whole lists; the defaulted
// == lets EXPECT_EQ compare two vectors of rows element by element.
struct Row {
  std::string text;
  std::string comment;
  std::int32_t score;
  bool operator==(const Row&) const = default;
};

// gtest finds this overload by argument lookup and uses it to print rows in failure messages
// instead of raw bytes.
void PrintTo(const Row& r, std::ostream* os) { *os << "{" << r.text << ", " << r.comment << ", " << r.score << "}"; }

// Keeps only text, comment and score, in the order evaluate_v_mode produced them; the other
// candidate fields are checked separately by EveryCandidateIsAWholeInputVModeRecord.
std::vector<Row> rows(std::string_view composition) {
  std::vector<Row> out;
  for (const auto& c : v_mode::evaluate_v_mode(composition)) out.push_back({c.text, c.comment, c.score});
  return out;
}

// Builds long inputs for the nesting and overflow cases; n of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// List order is push order in evaluate_v_mode (result, form, amount, numerals, date, passthrough),
// not a sort by score; a date at 9500 still follows the amount at 9600.
TEST(VMode, WholeCandidateListsInOrder) {
  struct Case {
    std::string composition;
    std::vector<Row> expected;
  };
  // v12.5 has no numerals because 12.5 is not whole; v2024-1-5 both evaluates as a subtraction and
  // reads as a date; v5/0 loses its expression rows to the zero divisor; v-5 has no amount because
  // the number step drops negatives.
  const Case cases[] = {
      {"v1+2*3", {{"7", "计算结果", 10000}, {"1+2*3=7", "算式", 9800}, {"1+2*3", "英文直通", 9000}}},
      {"v100", {{"壹佰元整", "大写金额", 9600}, {"一百", "中文数字", 9400}, {"100", "英文直通", 9000}}},
      {"v0", {{"零元整", "大写金额", 9600}, {"零", "中文数字", 9400}, {"0", "英文直通", 9000}}},
      {"v100010", {{"壹拾万零壹拾元整", "大写金额", 9600}, {"十万零十", "中文数字", 9400}, {"100010", "英文直通", 9000}}},
      {"v1e3", {{"壹仟元整", "大写金额", 9600}, {"一千", "中文数字", 9400}, {"1e3", "英文直通", 9000}}},
      {"v12.5", {{"壹拾贰元伍角", "大写金额", 9600}, {"12.5", "英文直通", 9000}}},
      {"v2024.1.5", {{"2024年1月5日", "日期", 9500}, {"2024.1.5", "英文直通", 9000}}},
      {"v2024-1-5",
       {{"2018", "计算结果", 10000},
        {"2024-1-5=2018", "算式", 9800},
        {"2024年1月5日", "日期", 9500},
        {"2024-1-5", "英文直通", 9000}}},
      // The passthrough is left out when a candidate already has its text.
      {"v-5", {{"-5", "计算结果", 10000}, {"-5=-5", "算式", 9800}}},
      {"v+3", {{"3", "计算结果", 10000}, {"+3=3", "算式", 9800}, {"叁元整", "大写金额", 9600}, {"三", "中文数字", 9400}, {"+3", "英文直通", 9000}}},
      {"v-0", {{"0", "计算结果", 10000}, {"-0=0", "算式", 9800}, {"零元整", "大写金额", 9600}, {"零", "中文数字", 9400}, {"-0", "英文直通", 9000}}},
      {"v5/0", {{"5/0", "英文直通", 9000}}},
      {"vpi", {{"pi", "英文直通", 9000}}},
      {"Vpi*2", {{"6.283185", "计算结果", 10000}, {"pi*2=6.283185", "算式", 9800}, {"pi*2", "英文直通", 9000}}},
      {"v1 + 2", {{"3", "计算结果", 10000}, {"1 + 2=3", "算式", 9800}, {"1 + 2", "英文直通", 9000}}},
      {"v你好", {{"你好", "英文直通", 9000}}},
      {"vx", {{"x", "英文直通", 9000}}},
  };
  // Streaming the composition names the failing case.
  for (const auto& c : cases) EXPECT_EQ(rows(c.composition), c.expected) << c.composition;
}

// A lone v or V yields nothing at all, not even an empty passthrough, because evaluate_v_mode
// needs at least one character after the prefix.
TEST(VMode, OnlyCompositionsStartingWithV) {
  EXPECT_TRUE(v_mode::evaluate_v_mode("").empty());
  EXPECT_TRUE(v_mode::evaluate_v_mode("v").empty());
  EXPECT_TRUE(v_mode::evaluate_v_mode("V").empty());
  EXPECT_TRUE(v_mode::evaluate_v_mode("x100").empty());
  EXPECT_TRUE(v_mode::evaluate_v_mode("1+2").empty());
  // The case of the leading letter never changes the candidates.
  EXPECT_EQ(rows("V100"), rows("v100"));
}

// consumed counts the whole composition, leading v included.
TEST(VMode, EveryCandidateIsAWholeInputVModeRecord) {
  for (std::string_view comp : {"v1+2*3", "v100010", "v2024-1-5", "vabc", "v-5"}) {
    const auto cands = v_mode::evaluate_v_mode(comp);
    ASSERT_FALSE(cands.empty()) << comp;
    for (const auto& c : cands) {
      EXPECT_EQ(c.kind, CandidateKind::VMode);
      // Each candidate covers the full input, so 7 for v1+2*3.
      EXPECT_EQ(c.consumed, comp.size());
      EXPECT_TRUE(c.syllables.empty());
      EXPECT_TRUE(c.spans.empty());
      EXPECT_EQ(c.typo_corrected, 0);
    }
  }
}

// Expressions go straight to evaluate_expression and format_result, without the v prefix or the
// other V mode steps.
TEST(VModeExpression, ValuesAndPrecedence) {
  struct Case {
    std::string expr;
    std::string shown;
  };
  // Cases near the end probe format_result: under 1e15 and within 1e-9 of a whole number prints as
  // an integer, and anything else prints in fixed form with six decimals and trailing zeros
  // trimmed.
  const Case cases[] = {
      {"1+2*3", "7"},
      {"(1+2)*3", "9"},
      {"10-2-3", "5"},        // left to right
      {"100/10/5", "2"},      // left to right
      {"2+3*4^2", "50"},
      {"2^3^2", "512"},       // right-associative
      {"(2^3)^2", "64"},
      {"-2^2", "4"},          // unary minus binds tighter than ^
      {"-10^2", "100"},
      {"2^-1", "0.5"},
      {"2^-2^2", "16"},       // 2^((-2)^2)
      {"--3", "3"},
      {"+-+3", "-3"},
      {"2*-3", "-6"},
      {"10/4", "2.5"},
      {"1/3", "0.333333"},
      {"-1/3", "-0.333333"},
      {"2/3", "0.666667"},
      {"2^0.5", "1.414214"},
      {"0.1+0.2", "0.3"},
      {"7%3", "1"},
      {"-7%3", "-1"},         // remainder takes the dividend's sign
      {"7%-3", "1"},
      {"5.5%2", "1.5"},
      {"pi*2", "6.283185"},
      {"pi", "3.141593"},
      {"\t1\n+\f2\r * 3 ", "7"},
      {".5+5.", "5.5"},
      {"1.0000000001*1", "1"},        // within 1e-9 of a whole number
      {"10^15", "1000000000000000"},  // at 1e15 the fixed form takes over
      {"10^15+0.5", "1000000000000000.5"},
      {"10^20", "100000000000000000000"},
      {"0*-1", "0"},                  // -0 prints as 0
      {"-0.0000001*1", "0"},          // rounds to -0.000000 in the fixed form
      {"-0.0000004+0", "0"},
      {"-0.0000006+0", "-0.000001"},
      {"1/" + repeat("9", 400), "0"},  // a digit run beyond the double range is infinity
  };
  // ASSERT stops at the first case that fails to evaluate, so a bad value cannot be dereferenced
  // below.
  for (const auto& c : cases) {
    const auto v = v_mode::evaluate_expression(c.expr);
    ASSERT_TRUE(v.ok()) << c.expr << ": " << v_mode::message(v.error());
    EXPECT_EQ(v_mode::format_result(*v), c.shown) << c.expr;
  }
}

// Each case names the first error the tokenizer or parser meets; for example, in 1e3+1 the e is
// rejected by the tokenizer even though the V mode number step accepts 1e3.
TEST(VModeExpression, Failures) {
  struct Case {
    std::string expr;
    ExprError error;
  };
  // The 400-digit cases show overflow in a literal becomes infinity: it fails as NotFinite only
  // when the final result is infinite, as in 999...9-1, while 1/999...9 in the other test is a
  // finite 0.
  const Case cases[] = {
      {"5/0", ExprError::DivisionByZero},
      {"3%0", ExprError::DivisionByZero},
      {"1/0.0000000000000001", ExprError::DivisionByZero},  // below 1e-15
      {"1/(1-1)", ExprError::DivisionByZero},
      {"1e3+1", ExprError::UnknownCharacter},
      {"1,5+1", ExprError::UnknownCharacter},
      {"2x+1", ExprError::UnknownCharacter},
      {"p+1", ExprError::UnknownCharacter},
      {"PI*2", ExprError::UnknownCharacter},
      {"1\v+1", ExprError::UnknownCharacter},  // vertical tab is not skipped
      {"1＋1", ExprError::UnknownCharacter},    // full-width plus
      {"1..2+1", ExprError::MalformedNumber},
      {"1.2.3+1", ExprError::MalformedNumber},
      {".+1", ExprError::MalformedNumber},
      {"1+", ExprError::UnexpectedToken},
      {"*2", ExprError::UnexpectedToken},
      {"()+1", ExprError::UnexpectedToken},
      {"(1+2", ExprError::MissingParen},
      {"(1 2)+1", ExprError::MissingParen},
      {"1+2)", ExprError::TrailingTokens},
      {"1 2+3", ExprError::TrailingTokens},
      {"10^400", ExprError::NotFinite},
      {"(0-1)^0.5", ExprError::NotFinite},
      {repeat("9", 400) + "-1", ExprError::NotFinite},
  };
  for (const auto& c : cases) {
    const auto v = v_mode::evaluate_expression(c.expr);
    // The message is built only when the assertion fails, which here means v holds a value, so
    // dereferencing it is valid.
    ASSERT_FALSE(v.ok()) << c.expr << " gave " << *v;
    EXPECT_EQ(v.error(), c.error) << c.expr << ": " << v_mode::message(v.error());
  }
}

// The depth counter rises for each parenthesis, unary sign and ^ and is checked before the
// recursion, so an input too deep fails with TooDeep before any deeper call is made.
TEST(VModeExpression, NestingIsBounded) {
  // Reads the parser's own limit so the test follows it if it changes.
  constexpr int kMax = v_mode::Parser::kMaxNesting;
  // At the limit every form still evaluates.
  EXPECT_EQ(*v_mode::evaluate_expression(repeat("(", kMax) + "1+1" + repeat(")", kMax)), 2.0);
  EXPECT_EQ(*v_mode::evaluate_expression(repeat("-", kMax) + "1"), 1.0);
  EXPECT_EQ(*v_mode::evaluate_expression(repeat("1^", kMax) + "1"), 1.0);
  // Each "-(" pair costs two levels, one for the sign and one for the parenthesis, so kMax / 2
  // pairs reach the limit exactly.
  EXPECT_EQ(*v_mode::evaluate_expression(repeat("-(", kMax / 2) + "1" + repeat(")", kMax / 2)), 1.0);
  // One level more fails the step; far more must not exhaust the stack.
  for (int n : {kMax + 1, 100000}) {
    // An unclosed run of parentheses also fails with TooDeep, because the depth check fires before
    // the parser can notice the missing ")".
    const std::string inputs[] = {
        repeat("(", n) + "1+1" + repeat(")", n),
        repeat("(", n),
        repeat("-", n) + "1",
        repeat("+", n) + "1",
        repeat("2^", n) + "2",
        repeat("-(", n) + "1" + repeat(")", n),
    };
    for (const auto& in : inputs) {
      const auto v = v_mode::evaluate_expression(in);
      ASSERT_FALSE(v.ok()) << in.substr(0, 20) << "... n=" << n;
      EXPECT_EQ(v.error(), ExprError::TooDeep) << in.substr(0, 20) << "... n=" << n;
    }
  }
  // Through V mode the failed step leaves the passthrough.
  const std::string deep = repeat("(", 100000) + "1+1";
  // The passthrough text is the input without its leading v.
  const auto cands = v_mode::evaluate_v_mode("v" + deep);
  // With the expression failing and the rest neither a number nor a date, only the passthrough
  // remains.
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0].text, deep);
  EXPECT_EQ(cands[0].comment, "英文直通");
}

// Parser steps can be driven one at a time; position() counts the tokens consumed so far.
TEST(VModeExpression, ParserStepsReportPosition) {
  auto tokens = v_mode::tokenize("2^3*4");
  ASSERT_TRUE(tokens.ok());
  // The five tokens are 2, ^, 3, * and 4.
  ASSERT_EQ(tokens->size(), 5u);
  v_mode::Parser p(*tokens);
  const auto power = p.parse_power();
  ASSERT_TRUE(power.ok());
  EXPECT_EQ(*power, 8.0);
  EXPECT_EQ(p.position(), 3u);  // stops before "*"
  v_mode::Parser q(*tokens);
  // parse_term folds the power 8 with "* 4" into 32 and consumes all five tokens.
  EXPECT_EQ(*q.parse_term(), 32.0);
  EXPECT_TRUE(q.at_end());
}

// Worked example for 100010: the groups are 0, 10 and 10; the empty 亿 group adds nothing, the 万
// group gives 壹拾万, and the unit group, below 1000 after a written group, is preceded by 零.
TEST(VModeAmount, UpperCaseSpellings) {
  struct Case {
    double x;
    const char* text;
  };
  // 0.004 rounds to zero cents; 1.05 has a zero jiao between yuan and fen and so gets 零; 0.05 has
  // no yuan and so no 零.
  const Case cases[] = {
      {0, "零元整"},
      {0.004, "零元整"},
      {0.05, "伍分"},
      {0.5, "伍角"},
      {0.55, "伍角伍分"},
      {1, "壹元整"},
      {1.05, "壹元零伍分"},
      {1.5, "壹元伍角"},
      {1.55, "壹元伍角伍分"},
      {10, "壹拾元整"},
      {15, "壹拾伍元整"},
      {100, "壹佰元整"},
      {100.1, "壹佰元壹角"},
      {101, "壹佰零壹元整"},
      {110, "壹佰壹拾元整"},
      {1001, "壹仟零壹元整"},
      {1010, "壹仟零壹拾元整"},
      {1100, "壹仟壹佰元整"},
      {10000, "壹万元整"},
      {10001, "壹万零壹元整"},
      {10010, "壹万零壹拾元整"},
      {11000, "壹万壹仟元整"},
      {100010, "壹拾万零壹拾元整"},
      {1000010, "壹佰万零壹拾元整"},
      {1001000, "壹佰万壹仟元整"},
      {10000000, "壹仟万元整"},
      {100000000, "壹亿元整"},
      {100000001, "壹亿零壹元整"},        // after an all-zero group
      {100001000, "壹亿零壹仟元整"},      // after an all-zero group, even at 1000
      {101000000, "壹亿零壹佰万元整"},
      {110000000, "壹亿壹仟万元整"},
      {1000100000, "壹拾亿零壹拾万元整"},
      {123456789012, "壹仟贰佰叁拾肆亿伍仟陆佰柒拾捌万玖仟零壹拾贰元整"},
      {999999999999.99, "玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分"},
      {-0.0, "零元整"},
  };
  // has_value is asserted first so a missing spelling reports the input instead of crashing on
  // dereference.
  for (const auto& c : cases) {
    const auto text = v_mode::upper_case_amount(c.x);
    ASSERT_TRUE(text.has_value()) << c.x;
    EXPECT_EQ(*text, c.text) << c.x;
  }
}

// 999999999999.996 times 100 rounds to 1e14 cents, which is the rejected bound.
TEST(VModeAmount, RangeIsCheckedAfterRoundingToCents) {
  for (double x : {999999999999.996, 999999999999.999, 1e12, 1e13, -0.01, -1.0,
                   std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_FALSE(v_mode::upper_case_amount(x).has_value()) << x;
  }
  // Through V mode: no amount with a thirteenth digit, the numerals are out
  // of range too, so only the passthrough is left.
  const auto cands = v_mode::evaluate_v_mode("v999999999999.999");
  ASSERT_EQ(cands.size(), 1u);
  EXPECT_EQ(cands[0].comment, "英文直通");
}

// int_to_chinese_lower handles 1 to 9999 and gives "" outside that range; lower_case_numerals adds
// 零 for zero, the 万 group and the range checks.
TEST(VModeNumerals, LowerCase) {
  struct Case {
    std::uint32_t k;
    const char* text;
  };
  const Case small[] = {
      {1, "一"},         {9, "九"},           {10, "十"},           {11, "十一"},         {12, "十二"},
      {20, "二十"},      {21, "二十一"},      {100, "一百"},        {101, "一百零一"},    {110, "一百一十"},
      {112, "一百一十二"}, {1000, "一千"},    {1001, "一千零一"},   {1005, "一千零五"},   {1010, "一千零一十"},
      {1050, "一千零五十"}, {1100, "一千一百"}, {1105, "一千一百零五"}, {1234, "一千二百三十四"},
      {9999, "九千九百九十九"}, {0, ""},     {10000, ""},
  };
  // 10 and 12 drop the leading 一 only when the tens digit is the highest digit; 110 and 1010 keep
  // it.
  for (const auto& c : small) EXPECT_EQ(v_mode::int_to_chinese_lower(c.k), c.text) << c.k;

  struct Whole {
    double x;
    const char* text;
  };
  const Whole whole[] = {
      {0, "零"},
      {7, "七"},
      {10000, "一万"},
      {10001, "一万零一"},
      {10999, "一万零九百九十九"},
      {11000, "一万一千"},
      {100010, "十万零十"},
      {20000100, "二千万零一百"},
      {12345678, "一千二百三十四万五千六百七十八"},
      {99999999, "九千九百九十九万九千九百九十九"},
      {5.0000000001, "五"},
  };
  // 10999 shows a remainder of 1 to 999 under 万 getting 零; 11000 has a remainder of 1000 and gets
  // none.
  for (const auto& c : whole) {
    const auto text = v_mode::lower_case_numerals(c.x);
    ASSERT_TRUE(text.has_value()) << c.x;
    EXPECT_EQ(*text, c.text) << c.x;
  }
  // 0.004 fails because its fraction exceeds the 1e-9 tolerance, not because it is small.
  for (double x : {1.5, 0.004, 100000000.0, -1.0, std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(v_mode::lower_case_numerals(x).has_value()) << x;
  }
}

// The number step reads R as a strict, locale-free decimal: anything else
// leaves just the passthrough.
TEST(VModeAmount, NumberParsingIsStrict) {
  // Each of these rest strings either fails number parsing or, like "5 ", carries characters the
  // strict parser refuses; none has an operator character or a three-part date, so each yields the
  // passthrough alone.
  for (std::string_view rest : {" 5", "5 ", "5,5", "0x10", "0x1p3", "inf", "nan", "infinity", "1e400", "１２", "5e",
                                "e5", ".", "1_000"}) {
    const auto cands = v_mode::evaluate_v_mode("v" + std::string(rest));
    ASSERT_EQ(cands.size(), 1u) << rest;
    EXPECT_EQ(cands[0].text, rest);
    EXPECT_EQ(cands[0].comment, "英文直通");
  }
  // Accepted forms.
  EXPECT_EQ(rows("v.5")[0].text, "伍角");
  EXPECT_EQ(rows("v5.")[0].text, "伍元整");
  EXPECT_EQ(rows("v1E2")[0].text, "壹佰元整");
  // Index 1 because the amount comes first; the leading zeros vanish once the value is parsed.
  EXPECT_EQ(rows("v007")[1].text, "七");
}

// The separator is "." when any "." is present and "-" otherwise; each of the three parts may drop
// a single leading "+" and must then parse as an unsigned 32-bit number.
TEST(VModeDate, Forms) {
  struct Case {
    const char* rest;
    const char* text;  // nullptr: no date
  };
  // 2024-1.5 splits on "." into two parts and so fails the three-part check.
  const Case cases[] = {
      {"2024.1.5", "2024年1月5日"},
      {"2024-1-5", "2024年1月5日"},
      {"2024.01.05", "2024年1月5日"},
      {"+2024.+1.+5", "2024年1月5日"},
      {"1900.1.1", "1900年1月1日"},
      {"2200.12.31", "2200年12月31日"},
      {"2024.2.31", "2024年2月31日"},  // no check of the month's length
      {"1899.12.31", nullptr},
      {"2201.1.1", nullptr},
      {"2024.0.1", nullptr},
      {"2024.13.1", nullptr},
      {"2024.1.0", nullptr},
      {"2024.1.32", nullptr},
      {"2024.1", nullptr},
      {"2024.1.5.6", nullptr},
      {"2024..5", nullptr},
      {"2024.-1.5", nullptr},
      {"2024-1.5", nullptr},  // "." wins as the separator
      {"2024.1.5x", nullptr},
      {" 2024.1.5", nullptr},
      {"2024.++1.5", nullptr},
      {"2024.+.5", nullptr},
      {"4294969320.1.1", nullptr},  // beyond 32 bits
  };
  for (const auto& c : cases) {
    const auto date = v_mode::format_date(c.rest);
    if (c.text == nullptr) {
      EXPECT_FALSE(date.has_value()) << c.rest;
    } else {
      ASSERT_TRUE(date.has_value()) << c.rest;
      EXPECT_EQ(*date, c.text) << c.rest;
    }
  }
}

// Integer output comes from std::to_chars and fractional output from its fixed form, so neither
// depends on the locale.
TEST(VModeResult, FormatIsLocaleFree) {
  struct Case {
    double v;
    const char* text;
  };
  // 123.4560001 is not within 1e-9 of a whole number, so it takes the fixed path: 123.456000, then
  // trimmed to 123.456.
  const Case cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {-3.0, "-3"},
      {2.5, "2.5"},
      {-2.5, "-2.5"},
      {1e-7, "0"},
      {-1e-7, "0"},
      {123.4560001, "123.456"},
      {999999999999999.0, "999999999999999"},
      {1e20, "100000000000000000000"},
  };
  // Streaming the value identifies the case that failed.
  for (const auto& c : cases) EXPECT_EQ(v_mode::format_result(c.v), c.text) << c.v;
}

}  // namespace
}  // namespace vorn
