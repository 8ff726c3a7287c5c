// Tests of the Rime dictionary reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/text.h"
#include "dict/rime.h"
#include "pinyin/syllable.h"
#include "test_support/syllables.h"

namespace vorn {
namespace {

using testing::ids;

std::vector<std::string> words_of(const std::vector<RawWordEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.text);
  return out;
}

TEST(RimeYaml, RowCases) {
  struct Case {
    std::string line;
    std::optional<RawWordEntry> row;
  };
  std::string seventeen = "你好\t";
  for (int i = 0; i < 17; ++i) seventeen += "ni ";
  const Case cases[] = {
      {"你好\tni hao\t100", RawWordEntry{"你好", ids("ni hao"), 100}},
      {"你好\tni hao", RawWordEntry{"你好", ids("ni hao"), 10}},         // no weight field
      {"你好\tni hao\t", RawWordEntry{"你好", ids("ni hao"), 10}},
      {"你好\tni hao\t50%", RawWordEntry{"你好", ids("ni hao"), 10}},    // not a number
      {"你好\tni hao\t0.5", RawWordEntry{"你好", ids("ni hao"), 1}},     // at least 1.0
      {"你好\tni hao\t-3", RawWordEntry{"你好", ids("ni hao"), 1}},
      {"  你好 \t  ni\u3000 hao \t 7 ", RawWordEntry{"你好", ids("ni hao"), 7}},  // white space of any kind
      {"略\tlue nüe", RawWordEntry{"略", ids("lve nve"), 10}},            // normalised tokens
      {"Ａ股\ta gu\t3", RawWordEntry{"Ａ股", ids("a gu"), 3}},             // non-ASCII text
      {"卡拉OK\tka la o k", std::nullopt},                                 // k is no syllable
      {"hello\the lou\t5", std::nullopt},                                 // ASCII text
      {"你好\tnihao\t3", std::nullopt},                                   // one run for two syllables
      {"你好\tni hqo", std::nullopt},
      {seventeen, std::nullopt},
      {"你好\t\t5", std::nullopt},                                        // empty code
      {"你好", std::nullopt},
      {"你好 ni hao", std::nullopt},                                      // fields are split at tabs only
      {"你\x01好\tni hao", std::nullopt},                                 // control character
      {"你\xe4好\tni hao", std::nullopt},                                 // invalid UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = rime::parse_rime_yaml(c.line);
    if (!c.row) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], *c.row);
  }
}

TEST(RimeYaml, HeaderIsSkippedAndNothingElse) {
  const std::string text =
      "# Rime dictionary\n"
      "# encoding: utf-8\n"
      "\n"
      "---\n"
      "name: test\n"
      "version: \"1\"\n"
      "中文\tzhong wen\t99\n"  // inside the header: skipped
      "...\n"
      "\n"
      "你好\tni hao\t100\n"
      "# 注释\tzhu shi\n"
      "世界\tshi jie\n"
      "---\n"                   // after the header: an ASCII row, skipped
      "中国\tzhong guo\t5\n";
  const auto got = rime::parse_rime_yaml(text);
  EXPECT_EQ(words_of(got), (std::vector<std::string>{"你好", "世界", "中国"}));
}

TEST(RimeYaml, WithoutHeaderEveryLineIsARow) {
  const auto got = rime::parse_rime_yaml("你好\tni hao\n...\n世界\tshi jie\n");
  EXPECT_EQ(words_of(got), (std::vector<std::string>{"你好", "世界"}));
}

TEST(RimeYaml, UnclosedHeaderEndsAtLine120) {
  // Line 0 opens the header; lines 1..129 are rows weighted by their number.
  std::string text = "---\n";
  for (int line = 1; line < 130; ++line) text += "字\tzi\t" + std::to_string(line) + "\n";
  const auto got = rime::parse_rime_yaml(text);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_DOUBLE_EQ(got.front().freq, 120);
  EXPECT_DOUBLE_EQ(got.back().freq, 129);

  // Blank and comment lines count towards the window.
  std::string sparse = "---\n";
  for (int line = 1; line < 119; ++line) sparse += (line % 2 ? "\n" : "# c\n");
  sparse += "中\tzhong\n";  // line 119: still header
  sparse += "国\tguo\n";    // line 120: a row
  EXPECT_EQ(words_of(rime::parse_rime_yaml(sparse)), (std::vector<std::string>{"国"}));

  // A "---" after line 119 opens nothing.
  std::string late;
  for (int line = 0; line < 120; ++line) late += "\n";
  late += "---\n中\tzhong\n...\n国\tguo\n";
  EXPECT_EQ(words_of(rime::parse_rime_yaml(late)), (std::vector<std::string>{"中", "国"}));
}

TEST(RimeYaml, ByteOrderMarkAndLineEnds) {
  // Without stripping the mark, "---" would not open the header and the row
  // inside it would be read.
  const std::string text = "\xEF\xBB\xBF---\r\n中文\tzhong wen\r\n...\r\n你好\tni hao\t3\r\n";
  const auto got = rime::parse_rime_yaml(text);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (RawWordEntry{"你好", ids("ni hao"), 3}));
}

// The Debian package rime-data-pinyin-simp ships a real dictionary.
TEST(RimeYaml, RealPinyinSimpDictionary) {
  const std::filesystem::path path = "/usr/share/rime-data/pinyin_simp.dict.yaml";
  if (!std::filesystem::exists(path))
    GTEST_SKIP() << path << " is absent: install the Debian package rime-data-pinyin-simp to run this test";
  auto read = file::read_file(path);
  ASSERT_TRUE(read.ok()) << read.error().message();
  const std::string& text = *read;
  const auto got = rime::parse_rime_yaml(text);

  // Count the data rows independently: every line after "..." with a
  // non-ASCII text and a code. Each must have become an entry, so every
  // pinyin token resolved to a syllable.
  std::size_t rows = 0;
  bool body = false;
  for (auto line : text::split(text, '\n')) {
    line = text::trim(line);
    if (line == "...") {
      body = true;
      continue;
    }
    if (!body || line.empty() || line.front() == '#') continue;
    const auto fields = text::split(line, '\t');
    if (fields.size() < 2 || text::trim(fields[1]).empty()) continue;
    bool ascii = true;
    for (unsigned char ch : fields[0]) ascii = ascii && ch < 0x80;
    if (!ascii) ++rows;
  }
  EXPECT_GT(rows, 60000u);
  EXPECT_EQ(got.size(), rows);
  for (const auto& e : got) {
    ASSERT_GE(e.syllables.size(), 1u);
    ASSERT_LE(e.syllables.size(), 16u);
    for (SyllableId id : e.syllables) ASSERT_TRUE(syllable::is_valid_id(id)) << e.text;
    ASSERT_GE(e.freq, 1.0);
  }
  // A well-known row.
  bool found = false;
  for (const auto& e : got) found = found || (e.text == "你好" && e.syllables == ids("ni hao"));
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace vorn
