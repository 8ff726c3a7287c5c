// Tests of the word-list and custom-phrase text readers.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "dict/tsv.h"
#include "pinyin/syllable.h"
#include "test_support/syllables.h"

namespace vorn {
namespace {

using namespace std::string_literals;

// "ni hao" -> the ids of the inventory spellings.
using testing::ids;

std::string repeat(std::string_view piece, int n, std::string_view sep) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    if (i) s += sep;
    s += piece;
  }
  return s;
}

struct Row {
  std::string word;
  std::string syllables;
  double freq;
};

TEST(TsvEntries, OneLineCases) {
  struct Case {
    std::string line;
    std::optional<Row> row;  // nullopt: rejected
  };
  const Case cases[] = {
      {"你好\tni hao\t120", Row{"你好", "ni hao", 120}},
      {"你好\tni'hao\t3.5", Row{"你好", "ni hao", 3.5}},
      {"你好\tni  ' hao\t", Row{"你好", "ni hao", 50}},       // empty pieces ignored; empty freq field
      {"西安 xi'an", Row{"西安", "xi an", 50}},                 // space-separated, apostrophe joins
      {"西安 xi'an 7", Row{"西安", "xi an", 7}},
      {"  西安\t xi an \t 8 \r", Row{"西安", "xi an", 8}},      // fields and line trimmed
      {"你好\tni hao\t0.2", Row{"你好", "ni hao", 1.0}},        // at least 1.0
      {"你好\tni hao\t-7", Row{"你好", "ni hao", 1.0}},
      {"你好\tni hao\tabc", Row{"你好", "ni hao", 50}},         // unreadable: default
      {"你好\tni hao\t1e3", Row{"你好", "ni hao", 1000}},
      {"你好\tni hao\tinf", Row{"你好", "ni hao", 50}},         // no inf/nan
      {"你好\tni hao\t1e999", Row{"你好", "ni hao", 50}},       // out of range: default
      {"略\tLÜE", Row{"略", "lve", 50}},                        // normalised spelling
      {"女\tnv3", Row{"女", "nv", 50}},
      {"略\tlue", Row{"略", "lve", 50}},
      // A space-separated line takes its pinyin as one field, the next one
      // being the frequency. When that is no number and the reading is
      // shorter than the word, the syllables were spaced: rejected.
      {"你好 ni hao", std::nullopt},
      {"中华人民 zhong hua ren min", std::nullopt},
      {"你好 ni'hao abc", Row{"你好", "ni hao", 50}},           // a full reading keeps the default
      {"好 hao abc", Row{"好", "hao", 50}},
      {"你好 ni 5", Row{"你好", "ni", 5}},                      // a number is a frequency
      {"你好\tni\thao", Row{"你好", "ni", 50}},                 // tab-separated fields are as given
      {"你好\t" + repeat("ni", 16, " "), Row{"你好", repeat("ni", 16, " "), 50}},
      {"你好\t" + repeat("ni", 17, " "), std::nullopt},         // 17 syllables
      {"你好\t" + repeat("ni", 17, "'"), std::nullopt},
      {"你好\tni hqo\t5", std::nullopt},                         // one piece is no syllable
      {"你好\tnihao", std::nullopt},                             // one run is no syllable
      {"你好\t\t100", std::nullopt},                             // no pinyin
      {"你好\t'' '", std::nullopt},
      {"你好", std::nullopt},                                    // one field
      {"# 你好\tni hao", std::nullopt},                          // comment
      {"你\x01好\tni hao", std::nullopt},                        // control characters in the word
      {"你\x7f好\tni hao", std::nullopt},
      {"你\xc2\x9f好\tni hao", std::nullopt},                    // C1
      {"你\xff好\tni hao", std::nullopt},                        // invalid UTF-8
      {"你好\tni\xc3 hao", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = tsv::parse_tsv_entries(c.line);
    if (!c.row) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, c.row->word);
    EXPECT_EQ(got[0].syllables, ids(c.row->syllables));
    EXPECT_DOUBLE_EQ(got[0].freq, c.row->freq);
  }
}

TEST(TsvEntries, NulInsideTheWordIsSeen) {
  // A NUL cannot sit in the case table's literals; build it byte by byte.
  const std::string line = "\xe4\xbd\xa0\0\xe5\xa5\xbd\tni hao"s;
  ASSERT_EQ(line.size(), 14u);
  EXPECT_TRUE(tsv::parse_tsv_entries(line).empty());
  std::string clean = line;
  clean.erase(3, 1);
  EXPECT_EQ(tsv::parse_tsv_entries(clean).size(), 1u);
}

TEST(TsvEntries, WholeTextRules) {
  // Byte order mark, CRLF, blank and comment lines, a missing final newline.
  const std::string text =
      "\xEF\xBB\xBF你好\tni hao\t5\r\n"
      "\r\n"
      "   \n"
      "# 注释\tzhu shi\t9\r\n"
      "世界 shi'jie\r\n"
      "bad\n"
      "中国\tzhong guo\t7";
  const auto got = tsv::parse_tsv_entries(text);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].text, "你好");  // the BOM is not part of the word
  EXPECT_EQ(got[0].syllables, ids("ni hao"));
  EXPECT_EQ(got[1].text, "世界");
  EXPECT_DOUBLE_EQ(got[1].freq, 50);
  EXPECT_EQ(got[2].text, "中国");
  EXPECT_DOUBLE_EQ(got[2].freq, 7);

  // A comment right after the BOM is still a comment.
  EXPECT_TRUE(tsv::parse_tsv_entries("\xEF\xBB\xBF# 你好\tni hao\n").empty());
  EXPECT_TRUE(tsv::parse_tsv_entries("").empty());
  EXPECT_TRUE(tsv::parse_tsv_entries("\xEF\xBB\xBF").empty());
  EXPECT_TRUE(tsv::parse_tsv_entries("\n\n\n").empty());
}

TEST(TsvEntries, ReadsTheLexiconExportBack) {
  // The user lexicon's export: a "#" header line, then word, space-joined
  // syllables and count.
  const auto got = tsv::parse_tsv_entries("# word\tsyllables\tcount\n你好\tni hao\t42\n绿色\tlv se\t1\n");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (RawWordEntry{"你好", ids("ni hao"), 42.0}));
  EXPECT_EQ(got[1], (RawWordEntry{"绿色", ids("lv se"), 1.0}));
}

TEST(TsvEntries, InvalidLineDoesNotAffectOthers) {
  const std::string text = "你好\tni hao\n\xff\xfe\tni\n世界\tshi jie\n";
  const auto got = tsv::parse_tsv_entries(text);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].text, "世界");
}

TEST(CustomPhrases, OneLineCases) {
  struct Case {
    std::string line;
    std::optional<CustomPhrase> phrase;
  };
  const Case cases[] = {
      {"yx\t游戏", CustomPhrase{"yx", "游戏", 1}},
      {"YX\t游戏", CustomPhrase{"yx", "游戏", 1}},              // ASCII lowered
      {"ÀbC\t文本", CustomPhrase{"Àbc", "文本", 1}},           // only ASCII is lowered
      {" dz \t 地 址 \t 3 ", CustomPhrase{"dz", "地 址", 3}},   // trimmed, inner space kept
      {"dz\t地址\t+3", CustomPhrase{"dz", "地址", 3}},
      {"dz\t地址\t0", CustomPhrase{"dz", "地址", 0}},
      {"dz\t地址\t65535", CustomPhrase{"dz", "地址", 65535}},
      {"dz\t地址\t007", CustomPhrase{"dz", "地址", 7}},
      {"dz\t地址\t65536", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t70000", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t-3", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t-0", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t+", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t-", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t++3", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t3a", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t3.0", CustomPhrase{"dz", "地址", 1}},
      {"dz\t地址\t\t9", CustomPhrase{"dz", "地址", 1}},        // empty third field
      {"dz\t地址\t99999999999999999999999", CustomPhrase{"dz", "地址", 1}},
      {"dz 地址", std::nullopt},                               // fields are split at tabs only
      {"dz\t\t3", std::nullopt},                               // empty text
      {"dz\t   \t3", std::nullopt},
      {"\t地址", std::nullopt},                                // trimmed to one field
      {"# dz\t地址", std::nullopt},
      {"dz\t地\x01址", std::nullopt},                          // control character in the text
      {"d\x1bz\t地址", std::nullopt},                          // ... or the code
      {"dz\t地\xe5址", std::nullopt},                          // invalid UTF-8
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto got = tsv::parse_custom_phrases(c.line);
    if (!c.phrase) {
      EXPECT_TRUE(got.empty());
      continue;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], *c.phrase);
  }
}

TEST(CustomPhrases, FileOrderDuplicatesAndBom) {
  const std::string text =
      "\xEF\xBB\xBFyx\t游戏\r\n"
      "# 注释\n"
      "\n"
      "a\tx\t2\n"
      "a\tx\t2\n"
      "b\ty\n";
  const auto got = tsv::parse_custom_phrases(text);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (CustomPhrase{"yx", "游戏", 1}));
  EXPECT_EQ(got[1], (CustomPhrase{"a", "x", 2}));
  EXPECT_EQ(got[2], (CustomPhrase{"a", "x", 2}));
  EXPECT_EQ(got[3], (CustomPhrase{"b", "y", 1}));

  const std::string with_nul = "dz\t\xe5\x9c\xb0\0\t1\nyx\tok\n"s;
  const auto rows = tsv::parse_custom_phrases(with_nul);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].code, "yx");
}

TEST(TextRules, StorableText) {
  EXPECT_TRUE(tsv::is_storable_text("你好 a b"));
  EXPECT_TRUE(tsv::is_storable_text(""));
  EXPECT_TRUE(tsv::is_storable_text("\xEF\xBF\xBD"));  // U+FFFD
  EXPECT_FALSE(tsv::is_storable_text("a\0b"s));
  EXPECT_FALSE(tsv::is_storable_text("a\tb"));
  EXPECT_FALSE(tsv::is_storable_text("a\nb"));
  EXPECT_FALSE(tsv::is_storable_text("\x7f"));
  EXPECT_FALSE(tsv::is_storable_text("\xc2\x80"));
  EXPECT_TRUE(tsv::is_storable_text("\xc2\xa0"));
  EXPECT_FALSE(tsv::is_storable_text("\xed\xa0\x80"));  // encoded surrogate
}

TEST(TextRules, LineNumbersCountEveryLine) {
  std::vector<std::pair<std::size_t, std::string>> seen;
  tsv::for_each_line("\xEF\xBB\xBF" "a\n\n# c\n  b \r\n\xff\nc",
                     [&](std::size_t n, std::string_view line) { seen.emplace_back(n, std::string(line)); });
  const std::vector<std::pair<std::size_t, std::string>> want = {{0, "a"}, {3, "b"}, {5, "c"}};
  EXPECT_EQ(seen, want);
}

}  // namespace
}  // namespace vorn
