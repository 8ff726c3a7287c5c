// Word enumeration, bigram hashes, the sentence search and the front of
// LatticeDecoder::decode, on small dictionaries built here.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/utf8.h"
#include "core/context_scorer.h"
#include "core/decoder.h"
#include "dict/format.h"
#include "core/tests/decoder_test_util.h"

namespace vorn {
namespace {

using testing::base_dict;
using testing::entry_score;
using testing::find;
using testing::Front;
using testing::ids;
using testing::kNow;
using testing::make_word;
using testing::path_text;
using testing::word;

std::uint32_t fnv(std::string_view s) { return hash::fnv1a32(s); }

// ---- Hashes -----------------------------------------------------------------

TEST(WordHashes, WholeFirstLastAndCount) {
  struct Case {
    std::string text;
    WordHashes expected;
  };
  const Case cases[] = {
      {"", {0, 0, 0, 0}},
      {"中", {fnv("中"), fnv("中"), fnv("中"), 1}},
      {"中国", {fnv("中国"), fnv("中"), fnv("国"), 2}},
      {"中国人", {fnv("中国人"), fnv("中"), fnv("人"), 3}},
      {"ab", {fnv("ab"), fnv("a"), fnv("b"), 2}},
      {std::string(300, 'a'), {fnv(std::string(300, 'a')), fnv("a"), fnv("a"), 255}},
  };
  for (const Case& c : cases) EXPECT_EQ(decoder::word_hashes(c.text), c.expected) << c.text;
  // FNV-1a 32 of "^" and "$" are the start and end markers of the bigram table.
  EXPECT_EQ(decoder::start_marker_hash(), fnv("^"));
  EXPECT_EQ(decoder::end_marker_hash(), fnv("$"));
  EXPECT_EQ(fnv(""), 0x811C9DC5u);
}

TEST(WordHashes, InvalidUtf8CountsBytesAndStaysInBounds) {
  const std::string bad = "\xE4\xB8";  // a truncated character
  const WordHashes h = decoder::word_hashes(bad);
  EXPECT_EQ(h.char_count, 2);
  EXPECT_EQ(h.first, fnv("\xE4"));
  EXPECT_EQ(h.last, fnv("\xB8"));
}

// ---- Front of the pipeline -----------------------------------------------------

TEST(Decode, EmptyCompositionGivesNothing) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  LatticeDecoder d;
  const DecodeResult r = d.decode({"", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  EXPECT_TRUE(r.candidates.empty());
  EXPECT_TRUE(r.spans.empty());
}

TEST(Decode, VModeComesFirstAndAlone) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  struct Case {
    const char* composition;
    bool v_mode_enabled;
    std::uint8_t schema;
    bool expect_v_mode;
  };
  const Case cases[] = {
      {"v1+2", true, 0, true},   {"V1+2", true, 0, true},  {"vab", true, 0, true},
      {"v", true, 0, false},      // one letter is never V mode
      {"v1+2", false, 0, false},  // switched off
      {"vni", true, 1, false},    // double pinyin decodes the letters as pinyin
  };
  for (const Case& c : cases) {
    EngineConfig cfg;
    cfg.enable_v_mode = c.v_mode_enabled;
    cfg.pinyin_schema = static_cast<PinyinSchema>(c.schema);
    LatticeDecoder d;
    const DecodeResult r = d.decode({c.composition, std::nullopt, dict, lex, cfg, kNow, false, 0});
    // V mode reads what follows the "v"; the text as typed (kept when it is
    // no pinyin) is no V-mode result.
    const bool any_v = std::any_of(r.candidates.begin(), r.candidates.end(), [&](const Candidate& k) {
      return k.kind == CandidateKind::VMode && k.text != c.composition;
    });
    const bool all_v = !r.candidates.empty() &&
                       std::all_of(r.candidates.begin(), r.candidates.end(),
                                   [](const Candidate& k) { return k.kind == CandidateKind::VMode; });
    EXPECT_EQ(any_v, c.expect_v_mode) << c.composition;
    if (c.expect_v_mode) {
      EXPECT_TRUE(all_v) << c.composition;
      EXPECT_TRUE(r.spans.empty());
    }
  }
  LatticeDecoder d;
  DecodeResult r = d.decode({"v1+2", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates[0].text, "3");
  // Without V mode the digits and signs are no pinyin: offered as typed.
  EngineConfig off;
  off.enable_v_mode = false;
  r = d.decode({"v1+2", std::nullopt, dict, lex, off, kNow, false, 0});
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates[0].text, "v1+2");
}

TEST(Decode, UpperCaseLettersDecodeAsLowerCase) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  LatticeDecoder d;
  EngineConfig cfg;
  cfg.auto_english_camelcase = false;
  const DecodeResult r = d.decode({"NiHao", std::nullopt, dict, lex, cfg, kNow, false, 0});
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates[0].text, "你好");
}

TEST(Decode, SpansAreThoseOfTheBestSentenceAcrossApostrophes) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  LatticeDecoder d;
  const DecodeResult r = d.decode({"xi'an", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates[0].text, "西安");
  const std::vector<ByteSpan> expected = {{0, 2}, {3, 5}};
  EXPECT_EQ(r.spans, expected);
  EXPECT_EQ(r.candidates[0].spans, expected);
}

// A trailing apostrophe ends the last syllable and nothing more: the words
// and sentences that cover the input, and their order, are those of the
// input without it, only covering the apostrophe too.
TEST(Decode, TrailingApostropheChangesNoWholeInputCandidate) {
  const SystemDict dict = base_dict({{"你好", "吗", 300}, {"$", "你好", 200}});
  const UserLexicon lex;
  LatticeDecoder d;
  for (const char* typed : {"nihao", "wo'ai", "zhongguo", "xi'an", "zhongguoren", "nihaoma", "beijingdaxue"}) {
    const std::string plain = typed;
    const DecodeResult bare = d.decode({plain, std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
    for (const std::string& marked : {plain + "'", plain + "''"}) {
      const DecodeResult r = d.decode({marked, std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
      EXPECT_EQ(testing::texts(r.candidates), testing::texts(bare.candidates)) << marked;
      ASSERT_EQ(r.candidates.size(), bare.candidates.size()) << marked;
      for (std::size_t i = 0; i < r.candidates.size(); ++i) {
        const std::size_t bare_end = bare.candidates[i].consumed;
        const std::size_t want = bare_end == plain.size() ? marked.size() : bare_end;
        EXPECT_EQ(r.candidates[i].consumed, want) << marked << " " << r.candidates[i].text;
      }
      EXPECT_EQ(r.spans, bare.spans) << marked;
    }
  }
}

TEST(Decode, ReusedDecoderGivesTheSameResult) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  lex.record_commit("中国", ids("zhong guo"), "", kNow);
  LatticeDecoder d;
  const DecodeResult first = d.decode({"zhongguoren", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  d.decode({"nihaoma", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  const DecodeResult again = d.decode({"zhongguoren", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  EXPECT_EQ(first.candidates, again.candidates);
  EXPECT_EQ(first.spans, again.spans);
}

SystemDict crowded_dict();

// One decoder typing on, with the lexicon and the dictionary changing between
// key presses: each answer is a fresh decoder's. The lists a path gets under
// a smaller limit ("bashi": 16 for shi) must not answer a larger one ("shi":
// 24); a word learned or deleted in between shows at once.
TEST(Decode, ReusedDecoderFollowsLexiconDictionaryAndLimits) {
  const SystemDict crowded = crowded_dict();
  const SystemDict base = base_dict();
  UserLexicon lex;
  LatticeDecoder reused;
  auto check = [&](std::string_view composition, const SystemDict& dict) {
    LatticeDecoder fresh;
    const DecodeRequest request{composition, std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0};
    const DecodeResult want = fresh.decode(request);
    const DecodeResult got = reused.decode(request);
    EXPECT_EQ(got.candidates, want.candidates) << composition;
    EXPECT_EQ(got.spans, want.spans) << composition;
    return want;
  };
  check("bashi", crowded);
  check("shi", crowded);
  check("bashi", crowded);
  check("shishi", crowded);
  lex.record_commit("实事", ids("shi shi"), "", kNow);
  EXPECT_NE(find(check("shishi", crowded).candidates, "实事"), nullptr);
  const std::string first_shi = check("shi", crowded).candidates.at(0).text;
  lex.suppress_word(first_shi);
  EXPECT_EQ(find(check("shi", crowded).candidates, first_shi), nullptr);
  EXPECT_NE(find(check("zhongguo", base).candidates, "中国"), nullptr);
  check("shi", crowded);
}

// A decoder an ended session gave back serves the next session: it is the
// one taken again, and it answers as a new decoder does, whatever the
// dictionary, lexicon and inputs it decoded before.
TEST(Decode, DecoderGivenBackAnswersAsNew) {
  const SystemDict crowded = crowded_dict();
  const SystemDict base = base_dict();
  UserLexicon lex;
  lex.record_commit("实事", ids("shi shi"), "", kNow);
  // More decoders than the process keeps, taken and given back: the pool
  // then holds every decoder it keeps, and the one taken next is one of
  // them.
  std::vector<std::unique_ptr<LatticeDecoder>> held;
  for (int i = 0; i < 4; ++i) held.push_back(LatticeDecoder::take());
  for (auto& d : held) LatticeDecoder::give_back(std::move(d));
  auto used = LatticeDecoder::take();
  for (std::string_view c : {"bashi", "shishi", "shi", "zhongguo"}) {
    (void)used->decode(DecodeRequest{c, "我", crowded, lex, EngineConfig{}, kNow, false, 0});
  }
  const LatticeDecoder* const address = used.get();
  LatticeDecoder::give_back(std::move(used));
  auto again = LatticeDecoder::take();
  EXPECT_EQ(again.get(), address);
  const UserLexicon empty;
  // Settings other than the ones it decoded with before, then those again.
  const EngineConfig plain;
  EngineConfig fuzzy;
  fuzzy.fuzzy_flags = 0xfff;
  for (const EngineConfig* config : {&std::as_const(fuzzy), &plain}) {
    for (const SystemDict* dict : {&base, &crowded}) {
      for (std::string_view c : {"shi", "zhongguo", "shishi", "bashi", "sisi"}) {
        const DecodeRequest request{c, std::nullopt, *dict, empty, *config, kNow, false, 0};
        const DecodeResult want = LatticeDecoder().decode(request);
        const DecodeResult got = again->decode(request);
        EXPECT_EQ(got.candidates, want.candidates) << c;
        EXPECT_EQ(got.spans, want.spans) << c;
      }
    }
  }
  LatticeDecoder::give_back(std::move(again));
  LatticeDecoder::give_back(nullptr);
}

// The pair memory answers as the dictionary in use does: present and absent
// pairs, more pairs than it holds, and after a change of dictionary (the
// same pairs weighing otherwise).
TEST(PairMemory, AnswersAsTheDictionaryInUse) {
  auto dict_with = [](int weight) {
    DictBuilder b = testing::base_builder();
    for (int i = 0; i < 200; ++i)
      for (int j = 0; j < 200; j += 3)
        b.bigrams.push_back({"p" + std::to_string(i), "c" + std::to_string(j), double(weight + (i + j) % 7)});
    return testing::load(std::move(b));
  };
  const SystemDict one = dict_with(100);
  const SystemDict two = dict_with(-300);
  decoder::PairMemory memory;
  for (const SystemDict* dict : {&one, &two, &one}) {
    memory.use(*dict);
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 200; ++i) {
        const std::uint32_t prev = format::text_hash("p" + std::to_string(i));
        const PairRun run = memory.run(prev);
        ASSERT_EQ(run.from, dict->pairs_from(prev).from);
        ASSERT_EQ(run.to, dict->pairs_from(prev).to);
        for (int j = 0; j < 200; ++j) {
          const std::uint32_t curr = format::text_hash("c" + std::to_string(j));
          const std::int32_t want = dict->bigram_bonus_hashed(prev, curr);
          ASSERT_EQ(memory.weight(run, curr), want) << i << " " << j;
          ASSERT_EQ(memory.weight(prev, curr), want) << i << " " << j;
        }
      }
    }
    EXPECT_TRUE(memory.run(format::text_hash("c0")).empty());
    EXPECT_EQ(memory.weight(0, format::text_hash("c0")), 0);
  }
}

// ---- Word enumeration -------------------------------------------------------------

TEST(EnumPaths, WordInBothSourcesGivesTwoEdgesTheUserOneWithAQuarter) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  lex.record_commit("你好", ids("ni hao"), "", kNow);
  const Front f("nihao", dict, lex);
  const std::int16_t learned = lex.lookup_exact(ids("ni hao"), kNow).at(0).score;
  const std::int16_t sys = entry_score(dict, "你好", "ni hao");

  std::vector<const WordEdge*> both;
  for (const WordEdge* w : f.words_at(0)) {
    if (w->text == "你好") both.push_back(w);
  }
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[0]->from_user, 1);  // learned words come first
  EXPECT_EQ(both[0]->score, learned + sys / 4 + 140 * 2);
  EXPECT_EQ(both[1]->from_user, 0);
  EXPECT_EQ(both[1]->score, sys + 140 * 2);
  for (const WordEdge* w : both) {
    EXPECT_EQ(w->start, 0);
    EXPECT_EQ(w->end, 5);
    EXPECT_EQ(w->syllable_count, 2);
    EXPECT_EQ(w->syllables[0], testing::id("ni"));
    EXPECT_EQ(w->syllables[1], testing::id("hao"));
    EXPECT_EQ(w->syllables[2], 0);
    EXPECT_EQ(w->spans[0], (ByteSpan{0, 2}));
    EXPECT_EQ(w->spans[1], (ByteSpan{2, 5}));
    EXPECT_EQ(w->char_count, 2);
  }
  // A learned word the dictionary lacks carries no quarter.
  lex.record_commit("拟好", ids("ni hao"), "", kNow);
  const Front g("nihao", dict, lex);
  const WordEdge* ni_hao = g.find_word("拟好", 0);
  ASSERT_NE(ni_hao, nullptr);
  std::int32_t learned_ni_hao = 0;
  for (const ScoredWord& w : lex.lookup_exact(ids("ni hao"), kNow)) {
    if (w.word == "拟好") learned_ni_hao = w.score;
  }
  EXPECT_EQ(ni_hao->score, learned_ni_hao + 280);
}

TEST(EnumPaths, SingleSyllableSystemWordsGetNoSyllableBonusButPayPenalties) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  // xi'an: "an" after the apostrophe carries no vowel-boundary cost; in xian it does.
  const Front plain("xian", dict, lex);
  const WordEdge* an = plain.find_word("安", 2);
  ASSERT_NE(an, nullptr);
  EXPECT_EQ(an->score, entry_score(dict, "安", "an") - 220);
  const WordEdge* xi_an = plain.find_word("西安", 0);
  ASSERT_NE(xi_an, nullptr);
  EXPECT_EQ(xi_an->score, entry_score(dict, "西安", "xi an") + 280 - 220);
  const WordEdge* xian = plain.find_word("先", 0);
  ASSERT_NE(xian, nullptr);
  EXPECT_EQ(xian->score, entry_score(dict, "先", "xian"));

  const Front apostrophe("xi'an", dict, lex);
  const WordEdge* quoted = apostrophe.find_word("西安", 0);
  ASSERT_NE(quoted, nullptr);
  EXPECT_EQ(quoted->score, entry_score(dict, "西安", "xi an") + 280);
  EXPECT_EQ(quoted->end, 5);
}

TEST(EnumPaths, IncompleteLastSyllable) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  struct Case {
    const char* composition;
    const char* text;
    std::size_t start;
    bool present;
    bool incomplete;
  };
  const Case cases[] = {
      {"zhongg", "中国", 0, true, true},        // second syllable incomplete, reaching the end
      {"nihaom", "你好吗", 0, true, true},      // third syllable: allowed from position 0
      {"wonihaom", "你好吗", 2, false, false},  // not from a later start
      {"wonihaom", "你好", 2, true, false},
      {"wonihaom", "吗", 7, true, true},        // a lone incomplete syllable anywhere
      {"nihaoma", "你好吗", 0, true, false},
      {"zhongg", "中", 0, true, false},
  };
  for (const Case& c : cases) {
    const Front f(c.composition, dict, lex);
    const WordEdge* w = f.find_word(c.text, c.start);
    EXPECT_EQ(w != nullptr, c.present) << c.composition << " " << c.text;
    if (w != nullptr && c.present) {
      EXPECT_EQ(w->incomplete, c.incomplete ? 1 : 0) << c.composition << " " << c.text;
    }
  }
}

TEST(EnumPaths, SuppressedSystemWordsAreSkipped) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  lex.suppress_word("你好");
  const Front f("nihao", dict, lex);
  EXPECT_EQ(f.find_word("你好", 0), nullptr);
  EXPECT_NE(f.find_word("你", 0), nullptr);
}

// A dictionary with many homophones to show the lookup limits.
SystemDict crowded_dict() {
  DictBuilder b;
  auto han = [](int i) { return utf8::encode(static_cast<char32_t>(0x4E00 + i)); };
  for (int i = 0; i < 30; ++i) {
    b.entries.push_back(word(han(i), "a", 1000 - i));
    b.entries.push_back(word(han(100 + i), "shi", 1000 - i));
    b.entries.push_back(word(han(200 + i) + han(300 + i), "shi shi", 1000 - i));
  }
  const char* s_syllables[] = {"sa", "sai", "san", "sang", "sao", "se", "sen", "si", "su", "suo"};
  int k = 0;
  for (const char* s : s_syllables) {
    for (int j = 0; j < 3; ++j, ++k) b.entries.push_back(word(han(400 + k), s, 10 + 7 * k));
  }
  b.entries.push_back(word("吧", "ba", 100));
  return testing::load(std::move(b));
}

TEST(EnumPaths, LookupLimits) {
  const SystemDict dict = crowded_dict();
  const UserLexicon lex;
  struct Case {
    const char* composition;
    std::size_t start;
    const char* pinyin;  // the path's syllables
    std::size_t expected;
  };
  const Case cases[] = {
      {"a", 0, "a", 10},             // one letter, start 0
      {"shi", 0, "shi", 24},         // one syllable at start 0
      {"bashi", 2, "shi", 16},       // one syllable elsewhere
      {"bas", 2, "suo", 2},          // one incomplete syllable elsewhere
      {"shishi", 0, "shi shi", 12},  // two syllables
      {"shish", 0, "shi shi", 4},    // two syllables, the last incomplete
  };
  for (const Case& c : cases) {
    const Front f(c.composition, dict, lex);
    const std::vector<SyllableId> want = ids(c.pinyin);
    std::size_t n = 0;
    for (const WordEdge* w : f.words_at(c.start)) {
      const auto got = w->syllable_list();
      if (std::equal(got.begin(), got.end(), want.begin(), want.end())) ++n;
    }
    EXPECT_EQ(n, c.expected) << c.composition << " " << c.pinyin;
  }
}

TEST(EnumPaths, LearnedWordsObeyTheLookupLimits) {
  const SystemDict dict = crowded_dict();
  UserLexicon lex;
  for (int i = 0; i < 30; ++i) {
    lex.record_commit(utf8::encode(static_cast<char32_t>(0x6000 + i)), ids("a"), "", kNow - 1000 * (30 - i));
  }
  const Front f("a", dict, lex);
  std::size_t learned = 0;
  std::int32_t weakest_learned = std::numeric_limits<std::int32_t>::max();
  for (const WordEdge* w : f.words_at(0)) {
    if (w->from_user == 0) continue;
    ++learned;
    weakest_learned = std::min(weakest_learned, w->score);
  }
  EXPECT_EQ(learned, 10u);  // one letter at the start: 10
  // The ten kept are the best: the most recent commits.
  std::vector<ScoredWord> all = lex.lookup_exact(ids("a"), kNow);
  ASSERT_EQ(all.size(), 30u);
  EXPECT_EQ(weakest_learned, all[9].score + 140);
}

TEST(EnumPaths, ManyIncompleteSinglesAfterTheFirstPositionKeepTheBestTwelve) {
  const SystemDict dict = crowded_dict();
  const UserLexicon lex;
  const Front f("bas", dict, lex);
  const auto at2 = f.words_at(2);
  // Eleven s- syllables (shi included) give two words each (22 > 16): the
  // best 12 stay, best first.
  ASSERT_EQ(at2.size(), 12u);
  for (std::size_t i = 1; i < at2.size(); ++i) EXPECT_GE(at2[i - 1]->score, at2[i]->score);
  for (const WordEdge* w : at2) EXPECT_EQ(w->incomplete, 1);
  // They are the highest-scoring of all: the weakest kept beats every dropped one.
  const std::int32_t weakest = at2.back()->score;
  std::size_t stronger = 0;
  for (SyllableId s : ids("sa sai san sang sao se sen si su suo shi")) {
    std::vector<DictEntryRef> e = dict.lookup_exact(std::vector<SyllableId>{s}, 2);
    for (const DictEntryRef& r : e) stronger += (r.score - 380) >= weakest ? 1 : 0;
  }
  EXPECT_EQ(stronger, 12u);
  // From position 0 nothing is trimmed.
  const Front g("sa", dict, lex);
  EXPECT_EQ(g.words_at(0).size(), 3u);
}

// "xianzai": 杂 (za, 4-6) ends where nothing reads on ("i"), and 爱 (ai, 5-7)
// starts where nothing leads: no sentence can hold them, so neither is
// looked up. The first position's words are all kept: they are candidates
// of their own.
TEST(EnumPaths, NoWordsWhereNoSentenceCanHoldThem) {
  DictBuilder b;
  b.entries = {word("西", "xi", 500),  word("安", "an", 400),   word("先", "xian", 600),
               word("在", "zai", 900), word("杂", "za", 300),   word("爱", "ai", 700),
               word("现在", "xian zai", 800), word("西安", "xi an", 450)};
  const SystemDict dict = testing::load(std::move(b));
  const UserLexicon lex;
  const SyllableLattice lattice = decoder::lattice_for("xianzai", EngineConfig{}, false);
  decoder::EdgeIndex index;
  index.build(lattice);
  EXPECT_EQ(index.reached, (std::vector<std::uint8_t>{1, 0, 1, 1, 1, 0, 1, 1}));  // xia reaches 3
  EXPECT_EQ(index.completes, (std::vector<std::uint8_t>{1, 0, 1, 0, 1, 1, 0, 1}));

  decoder::EnumScratch scratch;
  const std::span<const WordEdge> words = decoder::enum_all_paths({index, dict, lex, EngineConfig{}, kNow}, scratch);
  auto has = [&words](std::string_view text, std::uint16_t start) {
    return std::any_of(words.begin(), words.end(), [&](const WordEdge& w) { return w.text == text && w.start == start; });
  };
  EXPECT_TRUE(has("在", 4));
  EXPECT_TRUE(has("西", 0));
  EXPECT_TRUE(has("安", 2));
  EXPECT_FALSE(has("杂", 4));
  EXPECT_FALSE(has("爱", 5));

  LatticeDecoder d;
  const DecodeResult r = d.decode({"xianzai", std::nullopt, dict, lex, EngineConfig{}, kNow, false, 0});
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates.front().text, "现在");
}

TEST(EnumPaths, ExpansionsAreBounded) {
  // Twenty-five "a"s: every position starts a syllable, every path is long.
  const SystemDict dict = crowded_dict();
  const UserLexicon lex;
  const std::string input(25, 'a');
  const Front f(input, dict, lex);
  for (std::size_t p = 0; p < input.size(); ++p) {
    for (const WordEdge* w : f.words_at(p)) {
      EXPECT_LE(w->syllable_count, 5);
      EXPECT_LE(w->end, input.size());
    }
  }
  EXPECT_FALSE(f.paths.empty());
}

// ---- Sentence search ---------------------------------------------------------------

struct ChainWord {
  const char* text;
  std::uint16_t start;
  std::uint16_t end;
};

struct BeamCase {
  const char* name;
  std::vector<ChainWord> chain;  // one word per start: a single path
  std::vector<BigramRow> rows;
  std::optional<std::string> context;
  std::vector<std::pair<std::string, std::string>> learned_pairs;
  std::int32_t expected_bonus;  // path score + 880 per word
};

BeamPath run_chain(const BeamCase& c, const SystemDict& dict, const UserLexicon& lex) {
  std::vector<WordEdge> words;
  for (const ChainWord& w : c.chain) words.push_back(make_word(w.text, w.start, w.end, 0));
  const std::size_t len = c.chain.back().end;
  const std::optional<std::string_view> context =
      c.context ? std::optional<std::string_view>(*c.context) : std::nullopt;
  const EngineConfig cfg;
  const decoder::BeamContext ctx{len, {}, words, context, dict, lex, cfg, kNow};
  decoder::BeamScratch scratch;
  auto paths = decoder::beam_search(ctx, scratch);
  if (paths.size() != 1) throw std::runtime_error("expected one path");
  return paths[0];
}

TEST(BeamSearch, BigramTerms) {
  const std::vector<ChainWord> zg_ren = {{"中国", 0, 4}, {"人", 4, 6}};
  const std::vector<ChainWord> zg_ren_short = {{"中国", 0, 3}, {"人", 3, 5}};
  const std::vector<ChainWord> zh_guo_ren = {{"中", 0, 2}, {"国", 2, 4}, {"人", 4, 6}};
  const std::vector<ChainWord> wo_renmin = {{"我", 0, 2}, {"人民", 2, 6}};
  const std::vector<ChainWord> zg_renmin = {{"中国", 0, 4}, {"人民", 4, 8}};
  const BeamCase cases[] = {
      {"no rows", zg_ren, {}, {}, {}, 0},
      {"start row", zg_ren, {{"^", "中国", -300}}, {}, {}, -300},
      {"context replaces the start", zg_ren, {{"^", "中国", -300}, {"我", "中国", 500}}, "我", {}, 500},
      {"direct pair", zg_ren, {{"中国", "人", 800}}, {}, {}, 800},
      {"direct pair capped", zg_ren, {{"中国", "人", 3000}}, {}, {}, 1750},
      {"direct pair floored", zg_ren, {{"中国", "人", -3000}}, {}, {}, -1200},
      {"back-off on the last character", zg_ren, {{"国", "人", 160}}, {}, {}, 90},
      {"back-off capped", zg_ren, {{"国", "人", 1000}}, {}, {}, 420},
      {"no back-off at the start", zg_ren, {{"^", "中", 800}}, {}, {}, 0},
      {"back-off on the first character", wo_renmin, {{"我", "人", 320}}, {}, {}, 180},
      {"back-off of two negatives", zg_renmin, {{"国", "人民", -320}, {"中国", "人", -160}}, {}, {}, -90},
      {"end of input", zg_ren, {{"人", "$", 200}}, {}, {}, 100},
      {"end of input capped", zg_ren, {{"人", "$", 1000}}, {}, {}, 360},
      {"end of input floored", zg_ren, {{"人", "$", -2000}}, {}, {}, -900},
      {"no end bonus below six bytes", zg_ren_short, {{"人", "$", -2000}}, {}, {}, 0},
      {"two-word context", zh_guo_ren, {{"2:中|国", "人", 300}}, {}, {}, 300},
      {"two-word context adds to the pair", zh_guo_ren, {{"2:中|国", "人", 1000}, {"国", "人", 1000}}, {}, {}, 1750},
      {"no context after the start", zh_guo_ren, {{"2:^|中", "国", 300}, {"2:|中", "国", 300}}, {}, {}, 0},
      {"context from the committed text", zg_ren, {{"2:我|中国", "人", 300}}, "我", {}, 300},
      {"learned pair", zg_ren, {}, {}, {{"中国", "人"}}, 1515},
      {"learned pair with the committed text", zg_ren, {}, "我", {{"我", "中国"}}, 1515},
      {"no learned pair at the start", zg_ren, {}, {}, {{"", "中国"}, {"^", "中国"}}, 0},
  };
  for (const BeamCase& c : cases) {
    DictBuilder b;
    b.bigrams = c.rows;
    const SystemDict dict = testing::load(std::move(b));
    UserLexicon lex;
    for (const auto& [prev, curr] : c.learned_pairs) lex.apply_commit_bigram(prev, curr, kNow);
    const BeamPath p = run_chain(c, dict, lex);
    EXPECT_EQ(p.score + 880 * static_cast<std::int32_t>(c.chain.size()), c.expected_bonus) << c.name;
    EXPECT_EQ(p.words.size(), c.chain.size()) << c.name;
  }
}

TEST(BeamSearch, AtMostThreeDistinctSentences) {
  const SystemDict dict = testing::load(DictBuilder{});
  const UserLexicon lex;
  std::vector<WordEdge> words = {
      make_word("你", 0, 2, 0),    make_word("尼", 0, 2, -50), make_word("你好", 0, 4, -100, 2),
      make_word("好", 2, 4, 0),    make_word("号", 2, 4, -30),
  };
  const EngineConfig cfg;
  const decoder::BeamContext ctx{4, {}, words, std::nullopt, dict, lex, cfg, kNow};
  decoder::BeamScratch scratch;
  const auto paths = decoder::beam_search(ctx, scratch);
  ASSERT_EQ(paths.size(), 3u);
  // 你好 as one word (-980) beats the two-word reading of the same text
  // (-1760), which is dropped; a fourth distinct sentence (尼号) is not made.
  EXPECT_EQ(path_text(paths[0]), "你好");
  EXPECT_EQ(paths[0].words.size(), 1u);
  EXPECT_EQ(paths[0].score, -100 - 880);
  EXPECT_EQ(path_text(paths[1]), "你号");
  EXPECT_EQ(path_text(paths[2]), "尼好");
  std::set<std::string> distinct;
  for (const BeamPath& p : paths) distinct.insert(path_text(p));
  EXPECT_EQ(distinct.size(), 3u);
}

TEST(BeamSearch, BeamKeepsAtLeastThreeStatesAndBranchingLimitsContexts) {
  const SystemDict dict = testing::load(DictBuilder{});
  const UserLexicon lex;
  // Three three-character words, then one shared word and an end word: the
  // states after the shared word differ only in their path.
  std::vector<WordEdge> words = {
      make_word("甲乙丙", 0, 2, 0), make_word("丁戊己", 0, 2, -10), make_word("庚辛壬", 0, 2, -20),
      make_word("天", 2, 4, 0),     make_word("地", 4, 6, 0),
  };
  struct Case {
    std::uint64_t width;
    std::uint64_t branching;
    std::size_t sentences;
  };
  const Case cases[] = {
      {0, 3, 3}, {1, 3, 3}, {2, 3, 3}, {3, 3, 3},  // the beam never holds fewer than 3
      {8, 2, 2},                                   // two states per (last word, context)
      {8, 0, 1},                                   // 0 counts as 1
  };
  for (const Case& c : cases) {
    EngineConfig cfg;
    cfg.beam_width = c.width;
    cfg.beam_branching = c.branching;
    const decoder::BeamContext ctx{6, {}, words, std::nullopt, dict, lex, cfg, kNow};
    decoder::BeamScratch scratch;
    const auto paths = decoder::beam_search(ctx, scratch);
    EXPECT_EQ(paths.size(), c.sentences) << c.width << "/" << c.branching;
    if (!paths.empty()) {
      EXPECT_EQ(path_text(paths[0]), "甲乙丙天地");
    }
  }
}

TEST(BeamSearch, StatesCrossApostrophesAndIncompleteEndsGetNoEndBonus) {
  DictBuilder b;
  b.bigrams = {{"安", "$", -2000}, {"西", "$", -2000}};
  const SystemDict dict = testing::load(std::move(b));
  const UserLexicon lex;
  std::vector<WordEdge> words = {make_word("西西", 0, 2, 0), make_word("安安", 3, 7, 0)};
  const std::vector<std::uint16_t> apostrophes = {2};
  const EngineConfig cfg;
  decoder::BeamScratch scratch;
  const decoder::BeamContext ctx{7, apostrophes, words, std::nullopt, dict, lex, cfg, kNow};
  auto paths = decoder::beam_search(ctx, scratch);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(path_text(paths[0]), "西西安安");
  EXPECT_EQ(paths[0].score, -1760);  // no "$" row for 安安
  words[1] = make_word("安", 3, 7, 0);
  paths = decoder::beam_search(ctx, scratch);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].score, -1760 - 900);
  words[1].incomplete = 1;
  paths = decoder::beam_search(ctx, scratch);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].score, -1760);
}

TEST(BeamSearch, NoPathWhenTheEndIsUnreachable) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  EngineConfig no_typo;
  no_typo.enable_typo_correction = false;
  const Front f("zhongxq", dict, lex, no_typo);
  EXPECT_TRUE(f.paths.empty());
  const Front g("'", dict, lex);
  EXPECT_TRUE(g.paths.empty());
}

TEST(BeamSearch, DecodePrefersTheSentenceTheBigramsSupport) {
  const UserLexicon lex;
  // Without a pair 中国人 as one word wins; a strong pair for 中国 + 人 does not
  // change the word, but with the committed text 我 the start row matters.
  const SystemDict plain = base_dict();
  const Front f("zhongguoren", plain, lex);
  ASSERT_FALSE(f.paths.empty());
  EXPECT_EQ(path_text(f.paths[0]), "中国人");

  const SystemDict paired = base_dict({{"中", "过", 1700}, {"过", "人", 1700}});
  const Front g("zhongguoren", paired, lex);
  ASSERT_GE(g.paths.size(), 2u);
  EXPECT_EQ(path_text(g.paths[0]), "中过人");
}

}  // namespace
}  // namespace vorn
