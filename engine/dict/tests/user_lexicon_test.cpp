// The in-memory model: syllable keys, scoring, learning, suppression,
// lookups, custom phrases and export.
#include "dict/user_lexicon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "user_lexicon_test_util.h"

namespace vorn {
namespace {

using testing::syl;
using testing::words_of;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::uint64_t kMinute = 60000;
constexpr std::uint64_t kHour = 3600000;
constexpr std::uint64_t kT0 = 1700000000000;  // an arbitrary "now"

// ---- Syllable keys ----

TEST(UserLexiconKeys, SyllablesToKey) {
  const SyllableId ni = *syllable::lookup_exact("ni");
  const SyllableId hao = *syllable::lookup_exact("hao");
  struct Case {
    std::vector<SyllableId> ids;
    std::string key;
  } cases[] = {
      {{ni, 0, hao}, "ni  hao"},  // a bad id keeps its separators
      {{ni, 419, hao}, "ni  hao"},
      {{}, ""},
      {{0}, ""},
      {{ni}, "ni"},
      {{*syllable::lookup_exact("zhong"), *syllable::lookup_exact("guo")}, "zhong guo"},
  };
  for (const auto& c : cases) EXPECT_EQ(user_lexicon::syllables_to_key(c.ids), c.key);
}

TEST(UserLexiconKeys, ParseSyllableKey) {
  const SyllableId ni = *syllable::lookup_exact("ni");
  const SyllableId hao = *syllable::lookup_exact("hao");
  EXPECT_EQ(user_lexicon::parse_syllable_key("  ni\thao  xyzq "), (std::vector<SyllableId>{ni, hao}));
  EXPECT_THAT(user_lexicon::parse_syllable_key(""), IsEmpty());
  EXPECT_THAT(user_lexicon::parse_syllable_key(" \t "), IsEmpty());
  // Tokens outside the inventory's spelling are normalised before they are dropped.
  EXPECT_EQ(user_lexicon::parse_syllable_key("NI L\xC3\xBC"), (std::vector<SyllableId>{ni, *syllable::lookup_exact("lv")}));
  // A key in U+3000 ideographic space still splits.
  EXPECT_EQ(user_lexicon::parse_syllable_key("ni\xE3\x80\x80hao"), (std::vector<SyllableId>{ni, hao}));
}

TEST(UserLexiconKeys, InitialsAndEnglishTest) {
  EXPECT_EQ(user_lexicon::initials_of_key("zhong guo"), "zg");
  EXPECT_EQ(user_lexicon::initials_of_key("ni  hao"), "nh");
  EXPECT_EQ(user_lexicon::initials_of_key(""), "");
  EXPECT_EQ(user_lexicon::initials_of_key("\xE4\xBD\xA0 x"), "\xE4\xBD\xA0x");  // first character, not byte

  struct Case {
    std::string text;
    bool english;
  } cases[] = {
      {"", false}, {"a", false}, {"ab", true}, {"Hello", true}, {std::string(32, 'z'), true},
      {std::string(33, 'z'), false}, {"e-mail", false}, {"h\xC3\xA9llo", false}, {"ab1", false}, {"a b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(user_lexicon::is_english_word(c.text), c.english) << c.text;
}

// ---- Scoring ----

TEST(UserLexiconScore, SpotValues) {
  struct Case {
    std::uint32_t count;
    std::uint64_t elapsed_ms;
    std::uint32_t bonus;
    std::int16_t score;
  } cases[] = {
      {1, 0, 1800, 3200},                     // raw 3314.77, clamped
      {1, kHour, 0, 1111},                    // raw 1110.82
      {4294967295u, 0, 1800, 3200},           // saturated count
      {1, 365ull * 24 * kHour, 0, 345},       // raw 344.77
      {1, 0, 0, 1515},                        // a pair just committed once
      {20, 0, 0, 1938},                       // before the pair cap
      {3, 10 * kMinute, 950, 2270},           // raw 2270.18
      {2, 2 * kHour, 550, 1155},              // raw 1154.82
      {10, 30 * kMinute, 250, 1658},          // raw 1658.06
      {0, 1000000000000000ull, 0, 220},       // the floor of any learned item
  };
  for (const auto& c : cases) {
    EXPECT_EQ(user_lexicon::usage_score(c.count, kT0, kT0 + c.elapsed_ms, c.bonus), c.score)
        << c.count << " " << c.elapsed_ms << " " << c.bonus;
  }
  // A last use later than now counts as no elapsed time.
  EXPECT_EQ(user_lexicon::usage_score(1, kT0 + kHour, kT0, 0), user_lexicon::usage_score(1, kT0, kT0, 0));
}

// The score as its formula states it, term by term: the scoring takes small
// counts' terms from a table and leaves out a zero recency term, and must
// give the same score everywhere, rounding boundaries included.
TEST(UserLexiconScore, SameAsTheFormulaOverAGrid) {
  auto formula = [](std::uint32_t count, std::uint64_t elapsed_ms, std::uint32_t bonus) {
    const double minutes = static_cast<double>(elapsed_ms) / 60000.0;
    const double hours = static_cast<double>(elapsed_ms) / 3600000.0;
    const double raw = (720.0 * std::exp(-hours / 48.0) + 450.0 * std::exp(-minutes / 30.0)) +
                       (180.0 * std::log(static_cast<double>(count) + 1.0) +
                        static_cast<double>(bonus) * std::exp(-minutes / 45.0)) +
                       220.0;
    return static_cast<std::int16_t>(std::clamp(std::round(raw), 100.0, 3200.0));
  };
  std::size_t checked = 0;
  for (std::uint32_t count : {0u, 1u, 2u, 3u, 7u, 31u, 62u, 63u, 64u, 65u, 100u, 1000u, 4294967295u}) {
    for (std::uint32_t bonus : {0u, 250u, 550u, 950u, 1800u}) {
      for (std::uint64_t elapsed = 0; elapsed < 400ull * 24 * kHour; elapsed = elapsed * 3 / 2 + 977) {
        ASSERT_EQ(user_lexicon::usage_score(count, kT0, kT0 + elapsed, bonus), formula(count, elapsed, bonus))
            << count << " " << elapsed << " " << bonus;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 2000u);
}

TEST(UserLexiconScore, RecencyBonus) {
  const std::uint32_t expected[] = {1800, 950, 550, 250, 250, 250, 0, 0, 0};
  for (std::uint64_t d = 0; d < std::size(expected); ++d)
    EXPECT_EQ(user_lexicon::recency_bonus(100 + d, 100), expected[d]) << d;
  EXPECT_EQ(user_lexicon::recency_bonus(5, 9), 1800u);  // a clock behind the entry counts as distance 0
}

TEST(UserLexiconScore, RecencyFollowsCommitOrder) {
  UserLexicon lex;
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  lex.record_commit("拟好", syl("ni hao"), "", kT0);
  // Same count and time: the later commit carries the larger recency bonus.
  auto r = lex.lookup_exact(syl("ni hao"), kT0 + kMinute);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].word, "拟好");
  EXPECT_GT(r[0].score, r[1].score);
}

// ---- Learning ----

TEST(UserLexiconLearning, CommitCountsAndPairs) {
  UserLexicon lex;
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  lex.record_commit("你好", syl("ni hao"), "", kT0 + 5);
  lex.record_commit("世界", syl("shi jie"), "你好", kT0 + 6);
  lex.record_commit("世界", syl("shi jie"), "", kT0 + 7);  // no previous text: no pair

  auto w = lex.word_entry("你好", "ni hao");
  ASSERT_TRUE(w);
  EXPECT_EQ(w->count, 2u);
  EXPECT_EQ(w->last_ts_ms, kT0 + 5);
  EXPECT_EQ(lex.bigram_entry("你好", "世界"), (UserBigramEntry{1, kT0 + 6}));
  EXPECT_FALSE(lex.bigram_entry("", "世界"));
  // A pair does not advance the clock or count as a commit.
  EXPECT_EQ(lex.stats(), (UserLexiconStats{2, 4, 1, 0, 0, 0}));
  EXPECT_EQ(lex.commit_clock(), 4u);
}

TEST(UserLexiconLearning, InvalidInputIsIgnored) {
  UserLexicon lex;
  lex.record_commit("", syl("ni"), "", kT0);
  lex.record_commit("你", {}, "", kT0);
  lex.record_commit("\xFF\xFE", syl("ni"), "", kT0);
  lex.record_english_commit("a", kT0);
  lex.record_english_commit(std::string(33, 'a'), kT0);
  lex.record_english_commit("e-mail", kT0);
  lex.suppress_word("");
  EXPECT_EQ(lex.stats(), UserLexiconStats{});
  // An invalid previous text only loses the pair.
  lex.record_commit("你", syl("ni"), "\xC0", kT0);
  EXPECT_EQ(lex.stats(), (UserLexiconStats{1, 1, 0, 0, 0, 0}));
}

TEST(UserLexiconLearning, PolyphonicWordKeepsTwoEntries) {
  UserLexicon lex;
  lex.record_commit("行", syl("xing"), "", kT0);
  lex.record_commit("行", syl("hang"), "", kT0);
  lex.record_commit("行", syl("hang"), "", kT0);
  EXPECT_EQ(lex.word_entry("行", "xing")->count, 1u);
  EXPECT_EQ(lex.word_entry("行", "hang")->count, 2u);
  EXPECT_EQ(lex.stats().words, 2u);
}

TEST(UserLexiconLearning, EnglishKeepsLatestCasing) {
  UserLexicon lex;
  lex.record_english_commit("hello", kT0);
  lex.record_english_commit("Hello", kT0 + 1);
  auto e = lex.english_entry("HELLO");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->word, "Hello");
  EXPECT_EQ(e->count, 2u);
  EXPECT_EQ(lex.stats().total_commits, 2u);
  EXPECT_EQ(lex.lookup_english_exact("hELLo", kT0)->word, "Hello");
}

TEST(UserLexiconLearning, SuppressionAndRecommit) {
  UserLexicon lex;
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  lex.record_commit("世界", syl("shi jie"), "你好", kT0);
  lex.suppress_word("你好");
  EXPECT_TRUE(lex.is_suppressed("你好"));
  EXPECT_FALSE(lex.word_entry("你好", "ni hao"));
  EXPECT_THAT(lex.lookup_exact(syl("ni hao"), kT0), IsEmpty());
  EXPECT_THAT(lex.lookup_initials("nh", kT0, 10), IsEmpty());
  EXPECT_EQ(lex.export_tsv().find("你好"), std::string::npos);
  EXPECT_GT(lex.bigram_bonus("你好", "世界", kT0), 0);  // pairs stay
  EXPECT_EQ(lex.stats().words, 1u);

  // Committing it again un-deletes it, starting from one.
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  EXPECT_FALSE(lex.is_suppressed("你好"));
  EXPECT_EQ(lex.word_entry("你好", "ni hao")->count, 1u);
  EXPECT_THAT(words_of(lex.lookup_initials("nh", kT0, 10)), ElementsAre("你好"));
}

TEST(UserLexiconLearning, SuppressingEnglishIsCaseSensitiveInTheSet) {
  UserLexicon lex;
  lex.record_english_commit("hello", kT0);
  lex.suppress_word("Hello");
  EXPECT_FALSE(lex.english_entry("hello"));
  EXPECT_TRUE(lex.is_suppressed("Hello"));
  EXPECT_FALSE(lex.is_suppressed("hello"));
  lex.record_english_commit("Hello", kT0);
  EXPECT_FALSE(lex.is_suppressed("Hello"));
  EXPECT_EQ(lex.english_entry("hello")->count, 1u);
}

TEST(UserLexiconLearning, ImportWeights) {
  UserLexicon lex;
  lex.suppress_word("中国");
  std::vector<ImportRow> rows = {
      {"中国", syl("zhong guo"), 0},      // weight 0 counts as 1
      {"北京", syl("bei jing"), 5000},    // capped at 100
      {"上海", {}, 7},                    // no syllables: skipped
      {"", syl("ni"), 7},                 // no text: skipped
      {"北京", syl("bei jing"), 3},       // merges
  };
  EXPECT_EQ(lex.import_entries(rows, kT0).value(), 3u);
  EXPECT_EQ(lex.word_entry("中国", "zhong guo")->count, 1u);
  EXPECT_FALSE(lex.is_suppressed("中国"));
  EXPECT_EQ(lex.word_entry("北京", "bei jing")->count, 103u);
  EXPECT_EQ(lex.stats().total_commits, 0u);  // imports are not commits
  EXPECT_EQ(lex.commit_clock(), 3u);
  EXPECT_THAT(words_of(lex.lookup_initials("bj", kT0, 5)), ElementsAre("北京"));
}

// The initials index keeps its own time, merged with max(): a commit stamped
// earlier than the last one moves the word entry's time back but not the index's.
TEST(UserLexiconLearning, InitialsRecordMergesSeparately) {
  UserLexicon lex;
  lex.record_commit("你好", syl("ni hao"), "", kT0 + 10 * kHour);
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  const std::uint64_t now = kT0 + 10 * kHour;
  EXPECT_EQ(lex.word_entry("你好", "ni hao")->last_ts_ms, kT0);
  EXPECT_GT(lex.lookup_initials("nh", now, 1)[0].score, lex.lookup_exact(syl("ni hao"), now)[0].score);
}

// ---- Lookups ----

TEST(UserLexiconLookup, ExactOrdersByScoreThenListOrder) {
  UserLexicon lex;
  const std::uint64_t old = kT0;
  lex.record_commit("甲", syl("ni hao"), "", old);
  lex.record_commit("乙", syl("ni hao"), "", old);
  lex.record_commit("丙", syl("ni hao"), "", old);
  lex.record_commit("乙", syl("ni hao"), "", old);
  for (int i = 0; i < 6; ++i) lex.record_commit("丁", syl("ding"), "", old);  // push recency away
  const std::uint64_t later = old + 1000 * kHour;
  EXPECT_THAT(words_of(lex.lookup_exact(syl("ni hao"), later)), ElementsAre("乙", "甲", "丙"));
  EXPECT_THAT(lex.lookup_exact({}, later), IsEmpty());
  EXPECT_THAT(lex.lookup_exact(syl("hao"), later), IsEmpty());
}

TEST(UserLexiconLookup, InitialsLimitsAndKeys) {
  UserLexicon lex;
  lex.record_commit("中国", syl("zhong guo"), "", kT0);
  lex.record_commit("战国", syl("zhan guo"), "", kT0);
  lex.record_commit("战国", syl("zhan guo"), "", kT0);
  lex.record_commit("真果", syl("zhen guo"), "", kT0);
  for (int i = 0; i < 6; ++i) lex.record_commit("丁", syl("ding"), "", kT0);
  const std::uint64_t later = kT0 + 1000 * kHour;
  EXPECT_THAT(lex.lookup_initials("zg", later, 0), IsEmpty());
  EXPECT_THAT(words_of(lex.lookup_initials("zg", later, 1)), ElementsAre("战国"));
  EXPECT_THAT(words_of(lex.lookup_initials("zg", later, 99)), ElementsAre("战国", "中国", "真果"));
  EXPECT_THAT(lex.lookup_initials("ZG", later, 9), IsEmpty());  // no case folding
  EXPECT_THAT(lex.lookup_initials("z", later, 9), IsEmpty());   // exactly one letter per syllable
  EXPECT_THAT(lex.lookup_initials("\xFFg", later, 9), IsEmpty());
  EXPECT_THAT(UserLexicon().lookup_initials("zg", later, 9), IsEmpty());
}

TEST(UserLexiconLookup, BigramBonusIsCapped) {
  UserLexicon lex;
  EXPECT_EQ(lex.bigram_bonus("a", "b", kT0), 0);
  EXPECT_FALSE(lex.has_bigrams_from("你好"));
  lex.record_commit("世界", syl("shi jie"), "你好", kT0);
  EXPECT_TRUE(lex.has_bigrams_from("你好"));
  EXPECT_FALSE(lex.has_bigrams_from("世界"));
  EXPECT_EQ(lex.bigram_bonus("你好", "世界", kT0), 1515);
  for (int i = 0; i < 19; ++i) lex.record_commit("世界", syl("shi jie"), "你好", kT0);
  EXPECT_EQ(lex.bigram_bonus("你好", "世界", kT0), 1800);  // raw 1938
  EXPECT_EQ(lex.bigram_bonus("世界", "你好", kT0), 0);
  EXPECT_EQ(lex.bigram_bonus("你好", "世界", kT0 + 365ull * 24 * kHour), 768);  // 180 ln 21 + 220
}

// The pair weight and how long it holds: the same weight up to the time
// given, a different one soon after while it still decays; none and
// forever for an unknown pair.
TEST(UserLexiconLookup, StableBigramBonusHoldsUntilItsTime) {
  UserLexicon lex;
  EXPECT_EQ(lex.stable_bigram_bonus("你好", "世界", kT0).until_ms, UINT64_MAX);
  lex.record_commit("世界", syl("shi jie"), "你好", kT0);
  for (const std::uint64_t now : {kT0, kT0 + kMinute, kT0 + 5 * kHour}) {
    const user_lexicon::StableScore s = lex.stable_bigram_bonus("你好", "世界", now);
    EXPECT_EQ(s.score, static_cast<std::int16_t>(lex.bigram_bonus("你好", "世界", now)));
    ASSERT_GE(s.until_ms, now);
    ASSERT_LT(s.until_ms, now + kHour);
    EXPECT_EQ(lex.bigram_bonus("你好", "世界", s.until_ms), s.score);
    EXPECT_NE(lex.bigram_bonus("你好", "世界", s.until_ms + kMinute), s.score);
  }
}

// The pairs' version changes with every pair learned or forgotten, never
// with a word alone, and differs between lexicons.
TEST(UserLexiconLookup, PairsVersionFollowsThePairs) {
  UserLexicon lex;
  UserLexicon other;
  EXPECT_NE(lex.pairs_version(), other.pairs_version());
  std::uint64_t version = lex.pairs_version();
  lex.record_commit("世界", syl("shi jie"), "", kT0);
  EXPECT_EQ(lex.pairs_version(), version);
  lex.record_commit("世界", syl("shi jie"), "你好", kT0);
  EXPECT_NE(lex.pairs_version(), version);
  version = lex.pairs_version();
  lex.record_commit("世界", syl("shi jie"), "你好", kT0 + kMinute);
  EXPECT_NE(lex.pairs_version(), version);
  version = lex.pairs_version();
  ASSERT_TRUE(lex.reset().ok());
  EXPECT_NE(lex.pairs_version(), version);
}

TEST(UserLexiconLookup, EnglishExactAndPrefix) {
  UserLexicon lex;
  for (const char* w : {"hel", "hello", "help", "Helm", "world"}) lex.record_english_commit(w, kT0);
  for (int i = 0; i < 6; ++i) lex.record_english_commit("zzz", kT0);
  const std::uint64_t later = kT0 + 1000 * kHour;
  // Equal scores: ascending stored text (upper case sorts first).
  EXPECT_THAT(words_of(lex.lookup_english_prefix("hel", later, 10)), ElementsAre("Helm", "hello", "help"));
  EXPECT_THAT(words_of(lex.lookup_english_prefix("HEL", later, 2)), ElementsAre("Helm", "hello"));
  EXPECT_THAT(lex.lookup_english_prefix("h", later, 10), IsEmpty());
  EXPECT_THAT(lex.lookup_english_prefix("he-", later, 10), IsEmpty());
  EXPECT_THAT(lex.lookup_english_prefix("hel", later, 0), IsEmpty());
  lex.record_english_commit("help", kT0);  // a higher count wins over byte order
  EXPECT_THAT(words_of(lex.lookup_english_prefix("hel", later, 10)), ElementsAre("help", "Helm", "hello"));

  EXPECT_EQ(lex.lookup_english_exact("helm", later)->word, "Helm");
  EXPECT_FALSE(lex.lookup_english_exact("h", later));
  EXPECT_FALSE(lex.lookup_english_exact("nothing", later));
  lex.suppress_word("hello");
  EXPECT_FALSE(lex.lookup_english_exact("hello", later));
  EXPECT_THAT(words_of(lex.lookup_english_prefix("hel", later, 10)), ElementsAre("help", "Helm"));
}

// ---- Custom phrases ----

TEST(UserLexiconPhrases, SetLookupAndOrder) {
  UserLexicon lex;
  lex.set_custom_phrases({{"old", "旧", 1}});
  lex.set_custom_phrases({
      {"dz", "地址二", 2}, {"dz", "地址一", 1}, {"DZ", "大写", 1}, {"dz", "地址三", 2}, {"a", "甲", 9},
  });
  EXPECT_THAT(lex.lookup_custom_phrases("old"), IsEmpty());
  auto dz = lex.lookup_custom_phrases("dz");
  ASSERT_EQ(dz.size(), 3u);
  EXPECT_EQ(dz[0].text, "地址一");
  EXPECT_EQ(dz[1].text, "地址二");  // equal ranks keep input order
  EXPECT_EQ(dz[2].text, "地址三");
  EXPECT_EQ(lex.lookup_custom_phrases("DZ").size(), 1u);
  EXPECT_THAT(lex.lookup_custom_phrases("d"), IsEmpty());
  EXPECT_EQ(lex.stats().custom_phrases, 5u);

  std::vector<std::string> all;
  for (const auto& p : lex.all_custom_phrases()) all.push_back(p.code + ":" + p.text);
  EXPECT_THAT(all, ElementsAre("DZ:大写", "a:甲", "dz:地址一", "dz:地址二", "dz:地址三"));
}

// ---- Export ----

TEST(UserLexiconExport, Text) {
  UserLexicon lex;
  EXPECT_EQ(lex.export_tsv(), "# VornInput User Lexicon Export\n");
  lex.record_commit("乙", syl("yi"), "", kT0);
  lex.record_commit("甲", syl("jia"), "", kT0);
  lex.record_commit("行", syl("xing"), "", kT0);
  lex.record_commit("行", syl("hang"), "", kT0);
  lex.record_commit("中国", syl("zhong guo"), "", kT0);
  lex.record_commit("中国", syl("zhong guo"), "", kT0);
  lex.record_commit("中", syl("zhong"), "", kT0);
  lex.record_commit("删", syl("shan"), "", kT0);
  lex.suppress_word("删");
  lex.record_english_commit("hello", kT0);
  // Count first, then bytes: 中 (E4 B8 AD) < 乙 (E4 B9 99) < 甲 (E7 94 B2) < 行 (E8 A1 8C).
  EXPECT_EQ(lex.export_tsv(),
            "# VornInput User Lexicon Export\n"
            "中国\tzhong guo\t2\n"
            "中\tzhong\t1\n"
            "乙\tyi\t1\n"
            "甲\tjia\t1\n"
            "行\thang\t1\n"
            "行\txing\t1\n");
}

}  // namespace
}  // namespace vorn
