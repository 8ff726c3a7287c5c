// Tests of the dictionary builder.
#include "dict/builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include "base/hash.h"
#include "dict/system_dict.h"
#include "dict_test_util.h"

namespace vorn {
namespace {

using testing::build;
using testing::header_of;
using testing::ids;
using testing::load;
using testing::texts;
using testing::word;

// Mirrors the scoring the tests expect: the natural log of freq/scale, clamped to [1e-8, 1], times
// 256, rounded. For example, 50 against 100 gives ln 0.5 × 256 = -177.4, so -177, and the 1e-8
// floor gives -18.42 × 256, so -4716; no result is ever above 0.
std::int16_t expected_score(double freq, double scale) {
  return static_cast<std::int16_t>(std::round(std::log(std::clamp(freq / scale, 1e-8, 1.0)) * 256.0));
}

// Looks only among the first 100 exact entries of the reading. Returning 1 on a miss also fails
// the caller's EXPECT_EQ, because every expected score here is 0 or below.
std::int16_t score_of(const SystemDict& d, std::string_view pinyin, std::string_view text) {
  for (const auto& e : d.lookup_exact(ids(pinyin), 100)) {
    if (e.text == text) return e.score;
  }
  ADD_FAILURE() << "missing " << text;
  return 1;
}

// A build with no rows still has a 96-byte header and 4096 zero body bytes. The empty string pool
// starts at the very end of the file.
TEST(DictBuilder, EmptyInputGivesValid4192ByteFile) {
  const auto bytes = build(DictBuilder{});
  ASSERT_EQ(bytes.size(), 4192u);
  const auto h = header_of(bytes);
  EXPECT_EQ(h.entry_count + h.bigram_count + h.initials_count + h.phrase_index_count + h.s2t_char_count +
                h.s2t_phrase_count + h.syllable_pool_len + h.string_pool_len,
            0u);
  EXPECT_EQ(h.string_pool_offset, 4192u);
  const std::vector<std::uint8_t> zeros(4096, 0);
  // The checksum covers the body only, from the header's end to the file's end, as
  // SystemDict::from_backing checks it.
  EXPECT_EQ(h.crc32, hash::crc32(zeros));
  EXPECT_TRUE(std::all_of(bytes.begin() + 96, bytes.end(), [](std::uint8_t b) { return b == 0; }));

  // Every lookup on the empty dictionary comes back empty, and conversion with no tables returns
  // the text unchanged.
  const SystemDict d = load(bytes);
  EXPECT_EQ(d.entry_count(), 0u);
  EXPECT_FALSE(d.get_entry(0));
  EXPECT_TRUE(d.lookup_single(1, 10).empty());
  EXPECT_TRUE(d.lookup_exact(ids("zhong guo"), 10).empty());
  EXPECT_TRUE(d.lookup_initials("zg", 10).empty());
  EXPECT_EQ(d.bigram_bonus("a", "b"), 0);
  EXPECT_EQ(d.convert_s2t("后来"), "后来");
}

TEST(DictBuilder, ScoresAreLogFrequencyAgainstTheLargest) {
  DictBuilder b;
  b.entries = {word("大", "da", 50), word("小", "xiao", 0.3), word("少", "shao", 1.0),
               word("多", "duo", std::numeric_limits<double>::infinity()),
               word("空", "kong", std::numeric_limits<double>::quiet_NaN())};
  // Frequencies below 1 and non-finite ones read as 1. Since 50 is the largest and below 100, the
  // scale stays 100.
  const SystemDict d = load(build(std::move(b)));
  // No frequency reaches 100: the largest word scores ln(50/100) x 256.
  EXPECT_EQ(score_of(d, "da", "大"), -177);
  // Below 1 counts as 1; so does a non-finite frequency (no reading at all).
  EXPECT_EQ(score_of(d, "xiao", "小"), expected_score(1.0, 100));
  EXPECT_EQ(score_of(d, "shao", "少"), expected_score(1.0, 100));
  EXPECT_EQ(score_of(d, "duo", "多"), expected_score(1.0, 100));
  EXPECT_EQ(score_of(d, "kong", "空"), expected_score(1.0, 100));

  DictBuilder wide;
  wide.entries = {word("大", "da", 1e12), word("小", "xiao", 1)};
  // Here the largest frequency is the scale, so 大 scores ln 1 = 0. For 小, 1/1e12 falls under the
  // 1e-8 floor.
  const SystemDict w = load(build(std::move(wide)));
  EXPECT_EQ(score_of(w, "da", "大"), 0);
  EXPECT_EQ(score_of(w, "xiao", "小"), -4716);  // ln(1e-8) x 256, the lowest produced
}

TEST(DictBuilder, RepeatedKeyKeepsLargerFrequencyAndBadRowsAreDropped) {
  DictBuilder b;
  b.entries = {word("中", "zhong", 100), word("中", "zhong", 400), word("中", "zhong", 200),
               word("钟", "zhong", 100),
               RawWordEntry{"", ids("zhong"), 10},            // empty text
               RawWordEntry{"无", {}, 10},                     // no syllables
               RawWordEntry{"长", std::vector<SyllableId>(17, 1), 10},
               RawWordEntry{"\xFF\xFE", ids("a"), 10},        // not UTF-8
               RawWordEntry{std::string(65536, 'x'), ids("a"), 10},
               RawWordEntry{std::string(65535, 'y'), ids("a"), 10}};
  BuildReport report;
  // The three 中/zhong rows merge into one keeping 400. Five rows are dropped: empty text, no
  // syllables, 17 syllables, bytes that are not UTF-8, and a 65536-byte text. The 65535-byte text
  // is kept, which leaves 3 entries.
  const SystemDict d = load(build(std::move(b), &report));
  EXPECT_EQ(report.entries_dropped, 5u);
  EXPECT_EQ(d.entry_count(), 3u);
  EXPECT_EQ(score_of(d, "zhong", "中"), 0);
  // 100 against the largest, 400: ln 0.25 × 256 = -354.9, so -355.
  EXPECT_EQ(score_of(d, "zhong", "钟"), expected_score(100, 400));
  // Syllable id 1 is the reading "a" used for the kept 65535-byte text.
  const auto a = d.lookup_single(1, 10);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text.size(), 65535u);  // the longest storable text
}

TEST(DictBuilder, CorpusFrequenciesRescaleShortWordsAndScaleTheRest) {
  DictBuilder b;
  b.entries = {word("长", "chang", 30), word("长", "zhang", 10), word("中国人", "zhong guo ren", 100),
               word("好", "hao", 50)};
  b.word_freqs = {{"长", 1000}, {"中国人", 5000}, {"坏", std::numeric_limits<double>::infinity()}};
  // The corpus entry for 坏 has no row in entries, so its infinite frequency never reaches the
  // scale.
  const SystemDict d = load(build(std::move(b)));
  // 长 shares 1000 among its readings 3:1; 中国人 (3 syllables) and 好 (not
  // in the corpus) are scaled by 5000 / 100 x 0.08.
  const double scale = 750;
  // 1000 is split 30:10 between the readings of 长: 750 and 250. As the largest, 750 becomes the
  // scale; 250/750 gives ln(1/3) × 256 = -281.
  EXPECT_EQ(score_of(d, "chang", "长"), 0);
  EXPECT_EQ(score_of(d, "zhang", "长"), expected_score(250, scale));
  EXPECT_EQ(score_of(d, "zhong guo ren", "中国人"), expected_score(400, scale));
  EXPECT_EQ(score_of(d, "hao", "好"), expected_score(200, scale));
}

TEST(DictBuilder, SecondaryListOnlyRaisesWithoutCorpus) {
  DictBuilder b;
  b.entries = {word("大", "da", 1000), word("中", "zhong", 100), word("钟", "zhong", 100)};
  b.extra_entries = {word("中", "zhong", 50), word("钟", "zhong", 500), word("终", "zhong", 0.5),
                     word("终", "zhong", 20)};
  // With no corpus, an extra row can only raise a frequency or add a word. 中 keeps 100 over 50, 钟
  // rises to 500, 终 takes the larger of its own two rows, 20, and 大 sets the scale at 1000.
  const SystemDict d = load(build(std::move(b)));
  EXPECT_EQ(score_of(d, "zhong", "中"), expected_score(100, 1000));
  EXPECT_EQ(score_of(d, "zhong", "钟"), expected_score(500, 1000));
  EXPECT_EQ(score_of(d, "zhong", "终"), expected_score(20, 1000));
}

TEST(DictBuilder, SecondaryListWithCorpusIsBlendedLowAndSkipsKnownSingleReadings) {
  DictBuilder b;
  b.entries = {word("中", "zhong", 100), word("中国", "zhong guo", 10)};
  b.word_freqs = {{"中", 2000}, {"中国", 1000}};
  b.extra_entries = {word("中", "zhong", 9999),  // known one-syllable reading: dropped
                     word("钟", "zhong", 5000), word("中国", "zhong guo", 10000), word("种果", "zhong guo", 2)};
  BuildReport report;
  // Only the extra 中 row is dropped: its text already has a one-syllable reading in entries.
  const SystemDict d = load(build(std::move(b), &report));
  EXPECT_EQ(report.extra_dropped, 1u);
  // After rescaling, 中 = 2000 and 中国 = 1000; factor = 2000 / 10000 x 0.02.
  const double factor = 2000.0 / 10000.0 * 0.02;
  EXPECT_EQ(score_of(d, "zhong", "中"), 0);
  // 5000 × 0.004 = 20, and 20/2000 gives ln 0.01 × 256 = -1179.
  EXPECT_EQ(score_of(d, "zhong", "钟"), expected_score(5000 * factor, 2000));
  EXPECT_EQ(score_of(d, "zhong guo", "中国"), expected_score(1000, 2000));  // 10000 x factor = 40 is lower
  // 2 × 0.004 = 0.008 is below 1 and so counts as 1.
  EXPECT_EQ(score_of(d, "zhong guo", "种果"), expected_score(1, 2000));
}

TEST(DictBuilder, EntryOrderAndSingleSyllableSlots) {
  DictBuilder b;
  b.entries = {word("乙", "yi", 10), word("一", "yi", 100), word("以", "yi", 10), word("啊", "a", 5),
               word("中国", "zhong guo", 10), word("中", "zhong", 10), word("阿姨", "a yi", 3),
               RawWordEntry{"远", {600}, 10}};
  // The id 600 row has no text or pinyin lookup of its own; it is built from a raw syllable id.
  const SystemDict d = load(build(std::move(b)));
  std::vector<std::string> order;
  for (std::uint32_t i = 0; i < d.entry_count(); ++i) order.emplace_back(d.get_entry(i)->text);
  // Single syllables first by id (a=1, zhong=283, yi=400, 600), then score
  // descending, then text bytes; then the multi-syllable entries.
  EXPECT_EQ(order, (std::vector<std::string>{"啊", "中", "一", "乙", "以", "远", "阿姨", "中国"}));
  // Id 600 has no slot and cannot be found by syllable.
  EXPECT_TRUE(d.lookup_single(600, 10).empty());
  EXPECT_EQ(texts(d.lookup_single(ids("yi")[0], 10)), (std::vector<std::string>{"一", "乙", "以"}));
}

TEST(DictBuilder, LongPhrasesAreIndexedByPhraseButNotByInitials) {
  const std::string nine = "ba ba ba ba ba ba ba ba ba";
  const std::string eight = "ba ba ba ba ba ba ba ba";
  const std::string sixteen = nine + " ba ba ba ba ba ba ba";
  DictBuilder b;
  // 16 syllables are accepted while the 17 of the test above are dropped.
  b.entries = {word("九", nine, 10), word("八", eight, 10), word("十六", sixteen, 10)};
  const SystemDict d = load(build(std::move(b)));
  // All three lengths get a phrase index record. Only the 8-syllable one gets an initials record,
  // since initials keys take at most 8 letters here.
  EXPECT_EQ(d.header().phrase_index_count, 3u);
  EXPECT_EQ(texts(d.lookup_exact(ids(nine), 5)), std::vector<std::string>{"九"});
  EXPECT_EQ(texts(d.lookup_exact(ids(sixteen), 5)), std::vector<std::string>{"十六"});
  EXPECT_EQ(texts(d.lookup_initials("bbbbbbbb", 5)), std::vector<std::string>{"八"});
  EXPECT_TRUE(d.lookup_initials("bbbbbbbbb", 5).empty());
  EXPECT_EQ(d.header().initials_count, 1u);
}

TEST(DictBuilder, InitialsKeepTheSixteenBestOfAKey) {
  DictBuilder b;
  const auto syl = syllable::prefixes_of("zh");  // 20 syllables zh..
  ASSERT_EQ(syl.size(), 20u);
  for (std::size_t i = 0; i < syl.size(); ++i) {
    // Each word pairs a different zh syllable with shi, so all twenty share the initials key "zs".
    // Frequencies run 100..119.
    b.entries.push_back(RawWordEntry{"词" + std::to_string(i), {syl[i], ids("shi")[0]}, double(100 + i)});
  }
  const SystemDict d = load(build(std::move(b)));
  EXPECT_EQ(d.header().initials_count, 16u);
  const auto hits = d.lookup_initials("zs", 100);
  ASSERT_EQ(hits.size(), 16u);
  // Only the 16 highest frequencies, 119 down to 104, keep a record, which gives 词19 through 词4 in
  // score order.
  EXPECT_EQ(hits.front().text, "词19");
  EXPECT_EQ(hits.back().text, "词4");
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_GE(hits[i - 1].score, hits[i].score);
}

TEST(DictBuilder, BigramWeightsRoundMergeAndDrop) {
  struct Case {
    std::vector<double> weights;
    std::int16_t stored;
  };
  // Repeats merge to the most negative weight when any is negative, and otherwise to the largest.
  // Rounding is half away from zero. Weights are clamped to [-16384, 32767]. A weight that rounds
  // to 0, or is infinite, stores no pair. NaN rows are ignored.
  const std::vector<Case> cases = {
      {{10, -5}, -5},  {{-5, 10}, -5},   {{10, 40}, 40},    {{40, 10}, 40},          {{-5, 40}, -5},
      {{40, -5}, -5},  {{-5, -9, -7}, -9}, {{2.5}, 3},      {{-2.5}, -3},            {{99999}, 32767},
      {{-99999}, -16384}, {{0.4}, 0},    {{10, 0.4}, 10},
      {{std::numeric_limits<double>::infinity()}, 0}, {{std::numeric_limits<double>::quiet_NaN(), 7}, 7},
  };
  for (const auto& c : cases) {
    DictBuilder b;
    for (double w : c.weights) b.bigrams.push_back({"你", "好", w});
    // Pairs with an empty side are always dropped, so the count is 1 only when the 你/好 weight is
    // kept.
    b.bigrams.push_back({"", "好", 100});
    b.bigrams.push_back({"你", "", 100});
    const SystemDict d = load(build(std::move(b)));
    EXPECT_EQ(d.bigram_bonus("你", "好"), c.stored) << c.weights.size() << " first " << c.weights[0];
    // A dropped pair reads as 0 from bigram_bonus, the same as an absent one.
    EXPECT_EQ(d.bigram_count(), c.stored == 0 ? 0u : 1u);
  }
}

TEST(DictBuilder, TextsAreStoredOnceInTheStringPool) {
  DictBuilder b;
  b.entries = {word("后", "hou", 10), word("后", "hou", 10), word("后来", "hou lai", 5), word("来", "lai", 3)};
  b.s2t_phrases = {{"后来", "後來"}, {"来后", "后"}};
  const SystemDict d = load(build(std::move(b)));
  // 后 + 后来 + 来 + 後來 + 来后 (the target 后 is shared).
  EXPECT_EQ(d.header().string_pool_len, std::string("后后来来後來来后").size());
  EXPECT_EQ(d.convert_s2t("来后"), "后");
}

TEST(DictBuilder, ConversionPairsWithEmptyOrOverlongTextsAreDropped) {
  DictBuilder b;
  // Dropped: an empty source, an empty target, and a 65536-byte source; 65535 is the longest
  // length kept elsewhere.
  b.s2t_phrases = {{"", "x"}, {"ab", ""}, {std::string(65536, 'a'), "x"}, {"后来", "後來"}};
  BuildReport report;
  const SystemDict d = load(build(std::move(b), &report));
  EXPECT_EQ(report.s2t_phrases_dropped, 3u);
  EXPECT_EQ(d.header().s2t_phrase_count, 1u);
}

TEST(DictBuilder, IdentityPhraseProtectsFromCharacterTable) {
  DictBuilder b;
  b.s2t_chars = {{U'后', U'後'}, {U'里', U'裏'}};
  b.s2t_phrases = {{"皇后", "皇后"}, {"公里", "公里"}};
  const SystemDict d = load(build(std::move(b)));
  // A phrase mapped to itself matches first, as the longest phrase, so its characters never reach
  // the character table.
  EXPECT_EQ(d.convert_s2t("皇后在公里外"), "皇后在公里外");
  EXPECT_EQ(d.convert_s2t("后来这里"), "後来这裏");
}

// A rich input: duplicate keys, several readings per text, a phrase-hash
// collision, bigram duplicates of both signs, conversion tables.
DictBuilder rich_input(std::mt19937& rng) {
  DictBuilder b;
  std::uniform_int_distribution<int> syl(1, kSyllableCount);
  std::uniform_int_distribution<int> len(1, 5);
  std::uniform_int_distribution<int> freq(1, 500);
  std::uniform_int_distribution<int> pick(0, 150);
  auto text_of = [](int i) { return std::string("词") + std::to_string(i); };
  for (int i = 0; i < 1500; ++i) {
    // The two entries in one pass share the syllables, so the same reading gets several texts;
    // texts repeat across passes too, from only 151 names.
    std::vector<SyllableId> s(len(rng));
    for (auto& x : s) x = static_cast<SyllableId>(syl(rng));
    b.entries.push_back({text_of(pick(rng)), s, double(freq(rng))});
    b.entries.push_back({text_of(pick(rng)), s, double(freq(rng))});  // same reading, other text
    b.extra_entries.push_back({text_of(pick(rng)), s, double(freq(rng))});
  }
  // Same text, colliding syllables (equal first syllable, length and hash), equal score.
  b.entries.push_back({"撞", {1, 409, 267, 178}, 77});
  b.entries.push_back({"撞", {1, 85, 157, 307}, 77});
  for (int i = 0; i < 3000; ++i) {
    // freq − 250 spans -249..250, so weights of both signs and 0 occur, and pairs repeat.
    b.bigrams.push_back({text_of(pick(rng)), text_of(pick(rng)), double(freq(rng) - 250)});
  }
  for (int i = 0; i < 100; ++i) b.word_freqs[text_of(i)] = freq(rng) * 10.0;
  // 50 consecutive ideographs map to the code point 1000 above each.
  for (char32_t c = U'一'; c < U'一' + 50; ++c) b.s2t_chars[c] = c + 1000;
  for (int i = 0; i < 50; ++i) b.s2t_phrases[text_of(i) + "x"] = text_of(i + 1);
  return b;
}

TEST(DictBuilder, OutputDoesNotDependOnRowOrder) {
  std::mt19937 rng(12345);
  const DictBuilder base = rich_input(rng);
  // Copies base so that base stays intact for each shuffled round.
  const auto reference = build(DictBuilder(base));
  ASSERT_EQ(format::phrase_hash(std::vector<SyllableId>{1, 409, 267, 178}),
            format::phrase_hash(std::vector<SyllableId>{1, 85, 157, 307}));
  for (int round = 0; round < 5; ++round) {
    DictBuilder shuffled = base;
    std::shuffle(shuffled.entries.begin(), shuffled.entries.end(), rng);
    std::shuffle(shuffled.extra_entries.begin(), shuffled.extra_entries.end(), rng);
    std::shuffle(shuffled.bigrams.begin(), shuffled.bigrams.end(), rng);
    // The build must be byte-for-byte the same whatever the order of rows within each list.
    EXPECT_TRUE(build(std::move(shuffled)) == reference) << "round " << round;
  }
  // And the rich dictionary answers as built.
  const SystemDict d = load(reference);
  // lookup_exact_into compares every syllable after the hash match, so each colliding reading
  // finds only its own 撞.
  EXPECT_EQ(texts(d.lookup_exact(std::vector<SyllableId>{1, 85, 157, 307}, 5)), std::vector<std::string>{"撞"});
  EXPECT_EQ(texts(d.lookup_exact(std::vector<SyllableId>{1, 409, 267, 178}, 5)), std::vector<std::string>{"撞"});
}

TEST(BuilderHelpers, ScoreAndWeightConversions) {
  EXPECT_EQ(builder::score_of(100, 100), 0);
  // The ratio is cut to 1.0, so frequencies above the scale score 0.
  EXPECT_EQ(builder::score_of(1e9, 100), 0);  // cut to 1.0
  EXPECT_EQ(builder::score_of(0, 100), -4716);
  // NaN scores as low as 0, the 1e-8 floor.
  EXPECT_EQ(builder::score_of(std::numeric_limits<double>::quiet_NaN(), 100), -4716);
  EXPECT_EQ(builder::bigram_weight(-0.5), -1);  // half away from zero
  EXPECT_EQ(builder::bigram_weight(0.49), 0);
  // An infinite weight gives no value at all, which is why such pairs are dropped in the merge
  // test.
  EXPECT_FALSE(builder::bigram_weight(-std::numeric_limits<double>::infinity()));
}

}  // namespace
}  // namespace vorn
