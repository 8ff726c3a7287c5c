// Invariants of the shipped system dictionary and of the text inputs it is
// built from. They run when the build produced the real dictionary (or the
// environment names one with VORN_SYSTEM_DICT) and are skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "base/file.h"
#include "base/utf8.h"
#include "dict/system_dict.h"
#include "dict/tsv.h"
#include "dict/tsv_tables.h"

namespace vorn {
namespace {

// A non-empty VORN_SYSTEM_DICT wins; an empty value is ignored and the build directory's
// system.vdict is used.
std::filesystem::path real_dict_path() {
  if (const char* env = std::getenv("VORN_SYSTEM_DICT"); env && *env) return env;
  return std::filesystem::path(VORN_BINARY_DIR) / "system.vdict";
}

// Inputs live in a data directory beside the dictionary; a read failure gives an empty string,
// which parses to no rows.
std::string read_input(const char* name) {
  const auto path = real_dict_path().parent_path() / "data" / name;
  auto text = file::read_file(path);
  return text.ok() ? std::move(*text) : std::string();
}

class RealData : public testing::Test {
 protected:
  // Both the dictionary and entries.tsv must exist, so a dictionary without its source inputs
  // skips the suite too.
  void SetUp() override {
    if (!std::filesystem::exists(real_dict_path()) ||
        !std::filesystem::exists(real_dict_path().parent_path() / "data" / "entries.tsv"))
      GTEST_SKIP() << "no generated system dictionary at " << real_dict_path()
                   << " (build the system_dict target or set VORN_SYSTEM_DICT)";
  }
};

// Walks every id from 0 to entry_count − 1; the 60000 and 100000 bounds are only floors, so the
// data can grow freely.
TEST_F(RealData, DictionaryLoadsAndEveryEntryHasValidSyllables) {
  auto dict = SystemDict::open(real_dict_path());
  ASSERT_TRUE(dict.ok()) << dict.error().message();
  EXPECT_GT(dict->entry_count(), 60000u);
  EXPECT_GT(dict->bigram_count(), 100000u);
  for (std::uint32_t id = 0; id < dict->entry_count(); ++id) {
    const auto e = dict->get_entry(id);
    ASSERT_TRUE(e.has_value()) << id;
    ASSERT_TRUE(utf8::is_valid(e->text) && !e->text.empty()) << id;
    for (SyllableId s : e->syllables()) ASSERT_TRUE(syllable::is_valid_id(s)) << id << " " << e->text;
  }
}

TEST_F(RealData, WordListRowsAllResolveAndHaveNoTraditionalTwin) {
  const std::string chars_text = read_input("s2t_chars.txt");
  ASSERT_FALSE(chars_text.empty());
  // Characters that only occur as conversion targets are traditional-only.
  std::set<char32_t> sources;
  std::map<char32_t, char32_t> to_simplified;
  // All sources are collected first; only then can the second pass treat a target as
  // traditional-only when it never appears as a source.
  for (auto [s, t] : tsv::parse_s2t_chars(chars_text)) sources.insert(s);
  for (auto [s, t] : tsv::parse_s2t_chars(chars_text))
    if (!sources.count(t)) to_simplified.emplace(t, s);

  std::set<std::pair<std::string, std::vector<SyllableId>>> readings;
  std::vector<RawWordEntry> all;
  for (const char* name : {"entries.tsv", "extra.tsv", "corpus_words.tsv", "general_words.tsv"}) {
    const std::string text = read_input(name);
    std::size_t lines = 0;
    // Counts the lines for_each_line visits, so a row dropped by parse_tsv_entries, for example
    // for a syllable that does not resolve, shows as a count mismatch.
    tsv::for_each_line(text, [&](std::size_t, std::string_view) { ++lines; });
    auto rows = tsv::parse_tsv_entries(text);
    EXPECT_EQ(rows.size(), lines) << name << ": every row's syllables must resolve";
    for (auto& r : rows) {
      readings.emplace(r.text, r.syllables);
      all.push_back(std::move(r));
    }
  }
  // Each character with a known simplified form is replaced to build a twin; when any was
  // replaced, the twin with the same syllables must not also be listed.
  for (const auto& r : all) {
    std::string twin;
    bool traditional = false;
    utf8::for_each(r.text, [&](char32_t c, std::size_t, std::size_t) {
      auto it = to_simplified.find(c);
      traditional |= it != to_simplified.end();
      utf8::append(twin, it != to_simplified.end() ? it->second : c);
    });
    if (traditional) {
      EXPECT_FALSE(readings.count({twin, r.syllables})) << r.text << " has the simplified twin " << twin;
    }
  }
}

// "^" and "$" count as words here: "^" may only be a context, and "$" may only follow.
TEST_F(RealData, BigramKeysAreWordsAndWeightsAreNonZero) {
  std::set<std::string> words{"^", "$"};
  for (const char* name : {"entries.tsv", "extra.tsv", "corpus_words.tsv", "general_words.tsv"})
    for (auto& r : tsv::parse_tsv_entries(read_input(name))) words.insert(std::move(r.text));
  const auto rows = tsv::parse_bigrams(read_input("bigrams.tsv"));
  ASSERT_GT(rows.size(), 100000u);
  for (const auto& b : rows) {
    ASSERT_NE(b.weight, 0.0) << b.prev << " " << b.curr;
    // rfind with position 0 tests whether prev starts with "2:".
    if (b.prev.rfind("2:", 0) == 0) {
      // A two-word context: "2:a|b", both words of the lists.
      const std::string context = b.prev.substr(2);
      const std::size_t bar = context.find('|');
      ASSERT_NE(bar, std::string::npos) << b.prev;
      ASSERT_TRUE(words.count(context.substr(0, bar))) << b.prev;
      ASSERT_TRUE(words.count(context.substr(bar + 1))) << b.prev;
    } else {
      ASSERT_TRUE(words.count(b.prev)) << b.prev;
    }
    ASSERT_TRUE(words.count(b.curr)) << b.curr;
    ASSERT_NE(b.curr, "^");
    ASSERT_NE(b.prev, "$");
  }
}

// Spot checks: the best of four exact matches, "中国" among the first 16 "zg" matches, a positive
// bigram bonus, and phrase-aware s2t where "头发" changes but "皇后" and "公里" stay as written.
TEST_F(RealData, SensibleLookups) {
  auto dict = SystemDict::open(real_dict_path());
  ASSERT_TRUE(dict.ok());
  const auto ids = [](std::initializer_list<const char*> texts) {
    std::vector<SyllableId> out;
    for (const char* t : texts) out.push_back(*syllable::lookup_syllable(t));
    return out;
  };
  const auto women = dict->lookup_exact(ids({"wo", "men"}), 4);
  ASSERT_FALSE(women.empty());
  EXPECT_EQ(women[0].text, "我们");
  const auto zhongguo = dict->lookup_exact(ids({"zhong", "guo"}), 4);
  ASSERT_FALSE(zhongguo.empty());
  EXPECT_EQ(zhongguo[0].text, "中国");
  bool found = false;
  for (const auto& e : dict->lookup_initials("zg", 16)) found |= e.text == "中国";
  EXPECT_TRUE(found);
  EXPECT_GT(dict->bigram_bonus("我们", "的"), 0);
  EXPECT_EQ(dict->convert_s2t("头发"), "頭髮");
  EXPECT_EQ(dict->convert_s2t("皇后"), "皇后");
  EXPECT_EQ(dict->convert_s2t("公里"), "公里");
}

}  // namespace
}  // namespace vorn
