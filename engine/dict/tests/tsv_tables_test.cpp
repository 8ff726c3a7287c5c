// Tests of the builder's text inputs: word pairs and conversion tables.
#include "dict/tsv_tables.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ParseBigrams, FieldsWeightsAndSkippedLines) {
  const std::string text =
      "# comment\n"
      "中国\t人\t-300\r\n"
      "  你好 \t $ \t 12.5 \n"
      "\n"
      "^\t的\n"                 // no weight: 50
      "甲\t乙\tabc\n"           // unreadable: 50
      "甲\t乙\tinf\n"           // not a finite number: 50
      "甲\t乙\t1e999\n"         // out of range: 50
      "单独\n"                  // one field
      "甲\t \t3\n"              // empty side
      "a b\t c\n"               // spaces inside a field are kept
      "\xFF\t\xFE\t1\n"         // not UTF-8
      "last\tline\t-1";         // no final newline
  const auto rows = tsv::parse_bigrams(text);
  const std::vector<BigramRow> expected = {{"中国", "人", -300}, {"你好", "$", 12.5}, {"^", "的", 50},
                                           {"甲", "乙", 50},     {"甲", "乙", 50},   {"甲", "乙", 50},
                                           {"a b", "c", 50},     {"last", "line", -1}};
  EXPECT_EQ(rows, expected);
}

TEST(ParseS2tChars, FirstCharacterOfSourceAndOfFirstTarget) {
  const std::string text =
      "后\t後 后\n"
      "发\t發 髮\r\n"
      "# 里\t裏\n"
      "干 \t  乾 幹 干\n"   // source part trimmed
      "的\t的\n"            // identity skipped
      "无tab 無\n"          // no tab
      "\t空\n"              // empty source
      "云\t\n"              // no target
      "两字\t兩字\n";       // first characters only
  const auto pairs = tsv::parse_s2t_chars(text);
  const std::vector<std::pair<char32_t, char32_t>> expected = {
      {U'后', U'後'}, {U'发', U'發'}, {U'干', U'乾'}, {U'两', U'兩'}};
  EXPECT_EQ(pairs, expected);
}

TEST(ParseS2tPhrases, SourceOfTwoCharactersOrMoreAndFirstTarget) {
  const std::string text =
      "头发\t頭髮 頭發\n"
      " 一干二净 \t一乾二淨\n"
      "皇后\t皇后\n"           // identity skipped
      "后\t後\n"               // one character
      "公里\n"                 // no tab
      "只有\t \n"              // no target
      "#注释\t註釋\n";
  const auto pairs = tsv::parse_s2t_phrases(text);
  const std::vector<std::pair<std::string, std::string>> expected = {{"头发", "頭髮"}, {"一干二净", "一乾二淨"}};
  EXPECT_EQ(pairs, expected);
}

}  // namespace
}  // namespace vorn
