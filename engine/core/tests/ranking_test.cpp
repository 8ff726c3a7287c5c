// Candidate assembly and ranking: the candidate sources, the filter walk,
// traditional conversion, the placement rules and the English candidates.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/utf8.h"
#include "core/ranking.h"
#include "core/tests/decoder_test_util.h"

namespace vorn {
namespace {

using testing::base_builder;
using testing::base_dict;
using testing::entry_score;
using testing::find;
using testing::ids;
using testing::index_of;
using testing::kNow;
using testing::make_word;
using testing::texts;

// Runs the full decoder on a fresh LatticeDecoder with no context text and the fixed test clock
// kNow, so results depend only on the composition, dictionary, lexicon and config.
DecodeResult decode(std::string_view composition, const SystemDict& dict, const UserLexicon& lex,
                    const EngineConfig& cfg = EngineConfig{}, std::optional<std::string_view> context = std::nullopt) {
  LatticeDecoder d;
  return d.decode({composition, context, dict, lex, cfg, kNow, false, 0});
}

// Only text, kind, consumed and score are set; other fields keep their defaults, so source_text,
// syllables and spans start empty and the ranking tests can check what rank_and_filter fills in.
Candidate cand(std::string text, CandidateKind kind, std::size_t consumed, std::int32_t score) {
  Candidate c;
  c.text = std::move(text);
  c.kind = kind;
  c.consumed = consumed;
  c.score = score;
  return c;
}

// ---- Sources --------------------------------------------------------------------

TEST(Assembly, CustomPhrasesScoreByRankAndMatchTheLoweredInput) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  // Rank 0 scores 5000 and rank 3 scores 4940, 20 less per rank. The phrase coded "NiHao" is never
  // offered, because the typed input is lowered to nihao before lookup while stored codes are
  // matched as written.
  lex.set_custom_phrases({{"nihao", "你好呀", 0}, {"nihao", "NH", 3}, {"NiHao", "大写码", 0}});
  for (const char* input : {"nihao", "NiHao"}) {
    EngineConfig cfg;
    // Keeps the camel-case English candidate for NiHao out of the list, since the checks here look
    // only at the custom phrases.
    cfg.auto_english_camelcase = false;
    const DecodeResult r = decode(input, dict, lex, cfg);
    const Candidate* first = find(r.candidates, "你好呀");
    ASSERT_NE(first, nullptr) << input;
    EXPECT_EQ(first->score, 5000);
    EXPECT_EQ(first->kind, CandidateKind::CustomPhrase);
    EXPECT_EQ(first->comment, "短语");
    // A custom phrase consumes the whole five-byte input and carries no syllables or spans.
    EXPECT_EQ(first->consumed, 5u);
    EXPECT_TRUE(first->syllables.empty());
    EXPECT_TRUE(first->spans.empty());
    const Candidate* third = find(r.candidates, "NH");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->score, 4940);
    EXPECT_EQ(find(r.candidates, "大写码"), nullptr) << input;  // codes are exact
  }
}

TEST(Assembly, MacrosOnlyWhenEnabled) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  const DecodeResult on = decode("rq", dict, lex);
  // kNow falls on 2023-11-14, so the rq macro yields this date and its ISO form.
  const Candidate* date = find(on.candidates, "2023年11月14日");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->kind, CandidateKind::Macro);
  EXPECT_NE(find(on.candidates, "2023-11-14"), nullptr);
  EngineConfig off;
  off.enable_macros = false;
  const DecodeResult r = decode("rq", dict, lex, off);
  EXPECT_EQ(std::count_if(r.candidates.begin(), r.candidates.end(),
                          [](const Candidate& c) { return c.kind == CandidateKind::Macro; }),
            0);
}

// Skips the lattice search: a test fills paths and words itself, and collect() runs only
// ranking::collect over them, with the lattice built from the same composition. The default config
// turns abbreviations and macros off so that only the supplied paths and words become candidates;
// the lexicon stays empty.
struct Assembly {
  explicit Assembly(std::string_view composition, EngineConfig config = no_abbrev())
      : composition(composition),
        lattice(lattice::build_syllable_lattice(composition, PinyinSchema::FullPinyin, FuzzyFlags{})),
        dict(base_dict()),
        cfg(std::move(config)) {}

  static EngineConfig no_abbrev() {
    EngineConfig c;
    c.enable_abbrev_pinyin = false;
    c.enable_macros = false;
    return c;
  }

  // The request is rebuilt on each call from the current fields, so changes made to lex or cfg
  // after construction are seen.
  std::vector<Candidate> collect() const {
    const DecodeRequest request{composition, std::nullopt, dict, lex, cfg, kNow, false, 0};
    const ranking::AssemblyContext ctx{request, composition, lattice, paths, words};
    return ranking::collect(ctx);
  }

  std::string composition;
  SyllableLattice lattice;
  SystemDict dict;
  UserLexicon lex;
  EngineConfig cfg;
  std::vector<BeamPath> paths;
  std::vector<WordEdge> words;
};

// A path of a single word gives no sentence, so the 你好 path is skipped and two of the three paths
// survive. Each sentence scores path score + 9000 + 2200 per consumed byte, plus 300 for the first
// sentence made and -120 for the second: -1000 + 9000 + 11000 + 300 = 19300, and -2000 + 9000 +
// 11000 - 120 = 17880. Syllables and spans are joined from the words, and the typo on 好 marks the
// sentence as corrected with the 纠错 comment.
TEST(Assembly, SentencesSkipOneWordPathsAndTakeTheRankBonus) {
  Assembly a("nihao");
  WordEdge ni = make_word("你", 0, 2, 0);
  ni.syllables[0] = ids("ni")[0];
  ni.spans[0] = {0, 2};
  WordEdge hao = make_word("好", 2, 5, 0);
  hao.syllables[0] = ids("hao")[0];
  hao.spans[0] = {2, 5};
  hao.typo = 1;
  WordEdge whole = make_word("你好", 0, 5, 0, 2);
  a.paths = {BeamPath{{ni, hao}, -1000}, BeamPath{{whole}, -500}, BeamPath{{ni, make_word("号", 2, 5, 0)}, -2000}};
  const auto out = a.collect();
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].text, "你好");
  EXPECT_EQ(out[0].kind, CandidateKind::Sentence);
  EXPECT_EQ(out[0].score, -1000 + 9000 + 2200 * 5 + 300);
  EXPECT_EQ(out[0].consumed, 5u);
  EXPECT_EQ(out[0].syllables, ids("ni hao"));
  EXPECT_EQ(out[0].spans, (std::vector<ByteSpan>{{0, 2}, {2, 5}}));
  EXPECT_EQ(out[0].typo_corrected, 1);
  EXPECT_EQ(out[0].comment, "纠错");
  EXPECT_EQ(out[1].text, "你号");
  EXPECT_EQ(out[1].score, -2000 + 9000 + 2200 * 5 - 120);  // the second sentence made
  EXPECT_EQ(out[1].comment, "");
}

// Only words starting at byte 0 become candidates; 国 at byte 5 does not. A word ending at 11, the
// input length, gets 2200 per byte + 9000 - 880 + 180 per syllable + 400. The incomplete
// three-syllable word takes -250 instead of +400, while the incomplete two-syllable word keeps
// +400. Words ending earlier get none of these extra terms: 中国 is 17600 + 360 - 50 = 17910. The
// expected totals show make_word's last argument is the syllable count and the one before it the
// word score.
TEST(Assembly, WordsFromTheFirstPosition) {
  Assembly a("zhongguoren");
  struct Case {
    WordEdge word;
    bool candidate;
    CandidateKind kind;
    std::int32_t score;
  };
  WordEdge user = make_word("中国人", 0, 11, -100, 3);
  user.from_user = 1;
  WordEdge incomplete_long = make_word("中国仁", 0, 11, -100, 3);
  incomplete_long.incomplete = 1;
  WordEdge incomplete_short = make_word("中果", 0, 11, -100, 2);
  incomplete_short.incomplete = 1;
  WordEdge typo = make_word("钟", 0, 5, -10, 1);
  typo.typo = 1;
  // The kind follows the word: from_user makes a UserWord, one syllable a SystemChar, and more
  // syllables a SystemWord. A typo word keeps its kind but takes the 纠错 comment.
  const Case cases[] = {
      {user, true, CandidateKind::UserWord, 2200 * 11 + 9000 - 880 + 400 + 180 * 3 - 100},
      {incomplete_long, true, CandidateKind::SystemWord, 2200 * 11 + 9000 - 880 - 250 + 180 * 3 - 100},
      {incomplete_short, true, CandidateKind::SystemWord, 2200 * 11 + 9000 - 880 + 400 + 180 * 2 - 100},
      {make_word("中国", 0, 8, -50, 2), true, CandidateKind::SystemWord, 2200 * 8 + 180 * 2 - 50},
      {make_word("中", 0, 5, -20, 1), true, CandidateKind::SystemChar, 2200 * 5 + 180 - 20},
      {typo, true, CandidateKind::SystemChar, 2200 * 5 + 180 - 10},
      {make_word("国", 5, 8, 0, 1), false, CandidateKind::SystemChar, 0},
  };
  for (const Case& c : cases) a.words.push_back(c.word);
  const auto out = a.collect();
  for (const Case& c : cases) {
    const Candidate* got = find(out, c.word.text);
    ASSERT_EQ(got != nullptr, c.candidate) << c.word.text;
    if (got == nullptr) continue;
    EXPECT_EQ(got->kind, c.kind) << c.word.text;
    EXPECT_EQ(got->score, c.score) << c.word.text;
    EXPECT_EQ(got->consumed, c.word.end) << c.word.text;
    EXPECT_EQ(got->typo_corrected, c.word.typo) << c.word.text;
    EXPECT_EQ(got->comment, c.word.typo ? "纠错" : "") << c.word.text;
  }
  // Order before ranking: reaching the end first, then more syllables, then score.
  EXPECT_EQ(texts(out), (std::vector<std::string>{"中国人", "中国仁", "中果", "中国", "钟", "中"}));

  Assembly many("zhong");
  // collect cuts 130 entries with falling scores to 120, while rank_and_filter later applies its
  // own cap of 64.
  for (int i = 0; i < 130; ++i) many.words.push_back(make_word("中", 0, 5, -i, 1));
  EXPECT_EQ(many.collect().size(), 120u);
}

// A single letter matches learned words by their initial: 拟 (ni) is offered, while 你好 needs the
// two initials nh. The candidate spans the one typed byte, has no syllables, and scores its
// lexicon score plus 11400.
TEST(Assembly, OneLetterInitials) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  lex.record_commit("拟", ids("ni"), "", kNow);
  lex.record_commit("你好", ids("ni hao"), "", kNow);
  const DecodeResult r = decode("n", dict, lex);
  const Candidate* c = find(r.candidates, "拟");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, CandidateKind::UserWord);
  EXPECT_EQ(c->consumed, 1u);
  EXPECT_EQ(c->spans, (std::vector<ByteSpan>{{0, 1}}));
  EXPECT_TRUE(c->syllables.empty());
  EXPECT_EQ(c->score, lex.lookup_initials("n", kNow, 8).at(0).score + 11400);
  EXPECT_EQ(find(r.candidates, "你好"), nullptr);  // initials nh, not n

  EngineConfig off;
  off.enable_abbrev_pinyin = false;
  // With abbreviated pinyin off, the one-letter lookup is gone as well.
  EXPECT_EQ(find(decode("n", dict, lex, off).candidates, "拟"), nullptr);
}

// Dictionary matches by initials score the entry score + 1100 per typed letter + 2600, and they
// keep the entry's syllables. Lexicon matches take + 1500 instead of + 2600 and have no syllables.
// Both count as Abbreviation and consume all four letters.
TEST(Assembly, AbbreviationsFromTheDictionaryAndTheLexicon) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  const DecodeResult r = decode("bjdx", dict, lex);
  ASSERT_FALSE(r.candidates.empty());
  const Candidate& c = r.candidates[0];
  EXPECT_EQ(c.text, "北京大学");
  EXPECT_EQ(c.kind, CandidateKind::Abbreviation);
  EXPECT_EQ(c.consumed, 4u);
  EXPECT_EQ(c.score, entry_score(dict, "北京大学", "bei jing da xue") + 1100 * 4 + 2600);
  EXPECT_EQ(c.syllables, ids("bei jing da xue"));
  EXPECT_TRUE(c.spans.empty());
  EXPECT_EQ(c.comment, "");

  lex.record_commit("毕竟答谢", ids("bi jing da xie"), "", kNow);
  const DecodeResult learned = decode("bjdx", dict, lex);
  const Candidate* user = find(learned.candidates, "毕竟答谢");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->kind, CandidateKind::Abbreviation);
  EXPECT_EQ(user->score, lex.lookup_initials("bjdx", kNow, 5).at(0).score + 4400 + 1500);
  EXPECT_TRUE(user->syllables.empty());

  // A suppressed dictionary word is not offered by its initials either.
  lex.suppress_word("北京大学");
  EXPECT_EQ(find(decode("bjdx", dict, lex).candidates, "北京大学"), nullptr);
}

// zhongg reads as the full syllable zhong followed by the initial g, so an entry matches only if
// its first syllable is zhong: 中国 passes and 战国 (zhan) does not. Its bonus is 1100 * 6 bytes + 350
// + 2600; the 350 does not appear in the all-initials bjdx score above.
TEST(Assembly, FullSyllablesMustAgreeWithTheEntry) {
  Assembly a("zhongg", EngineConfig{});
  const auto out = a.collect();
  // zhong + g reads as z g with zhong fixed: 中国 agrees, 战国 does not.
  const Candidate* zg = find(out, "中国", CandidateKind::Abbreviation);
  ASSERT_NE(zg, nullptr);
  EXPECT_EQ(zg->score, entry_score(a.dict, "中国", "zhong guo") + 1100 * 6 + 350 + 2600);
  EXPECT_EQ(find(out, "战国", CandidateKind::Abbreviation), nullptr);
  // By initials alone 战国 would match.
  Assembly b("zg", EngineConfig{});
  EXPECT_NE(find(b.collect(), "战国", CandidateKind::Abbreviation), nullptr);
}

// One letter gives no abbreviations, and neither does an input longer than ten bytes.
// Full-syllable steps appear for zhongguo but not once the input reaches nine bytes, where only
// initials are tried.
TEST(Assembly, AbbreviationInputLength) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  struct Case {
    const char* input;
    bool abbreviations;
    bool full_steps;
  };
  const Case cases[] = {
      {"b", false, false},           {"bj", true, false},        {"zhongguo", true, true},
      {"zhongguoa", true, false},    {"bjdxbjdxbj", true, false},  // 9 and 10 letters: initials only
      {"bjdxbjdxbjd", false, false},  // more than 10: none
  };
  for (const Case& c : cases) {
    const SyllableLattice lat = lattice::build_syllable_lattice(c.input, PinyinSchema::FullPinyin, FuzzyFlags{});
    const auto steps = decoder::abbrev_steps(lat);
    const bool any_full = std::any_of(steps.begin(), steps.end(), [](const auto& list) {
      return std::any_of(list.begin(), list.end(), [](const AbbrevStep& s) { return s.full != 0; });
    });
    EXPECT_EQ(any_full, c.full_steps) << c.input;
    Assembly a(c.input, EngineConfig{});
    const auto out = a.collect();
    const bool any_abbrev = std::any_of(out.begin(), out.end(),
                                        [](const Candidate& k) { return k.kind == CandidateKind::Abbreviation; });
    if (!c.abbreviations) {
      EXPECT_FALSE(any_abbrev) << c.input;
    }
  }
  // With zh as one letter, ten and eleven bytes both read as at most eight
  // initials. A learned word for every reading: found for ten bytes, never
  // for eleven.
  for (const char* input : {"zhzhzhzhzh", "zhzhzhzhzhz"}) {
    Assembly a(input, EngineConfig{});
    const auto matches = decoder::abbrev_dfs(decoder::abbrev_steps(a.lattice), {}, a.lattice.input_len);
    ASSERT_FALSE(matches.empty()) << input;
    for (const AbbrevMatch& m : matches) {
      std::string key;
      for (char letter : m.letters) key += letter == 'z' ? "zi " : "he ";
      a.lex.record_commit("词" + m.letters, ids(key), "", kNow);
    }
    const auto out = a.collect();
    const bool found = std::any_of(out.begin(), out.end(),
                                   [](const Candidate& k) { return k.kind == CandidateKind::Abbreviation; });
    EXPECT_EQ(found, std::string_view(input).size() == 10) << input;
  }
}

// xian splits three ways, each ending at byte 4: xia + n, xi + an, and xi + a + n. Each pair ties
// a letter index to the full syllable used there, and letters without a pair are plain initials.
// The expected order is the order in which the search emits them, with xia tried before xi.
TEST(AbbrevDfs, MatchesInSearchOrder) {
  const SyllableLattice lat = lattice::build_syllable_lattice("xian", PinyinSchema::FullPinyin, FuzzyFlags{});
  const auto steps = decoder::abbrev_steps(lat);
  const auto matches = decoder::abbrev_dfs(steps, lat.apostrophes, lat.input_len);
  const SyllableId xi = ids("xi")[0], xia = ids("xia")[0], an = ids("an")[0];
  const std::vector<AbbrevMatch> expected = {
      {"xn", {{0, xia}}, 4},
      {"xa", {{0, xi}, {1, an}}, 4},
      {"xan", {{0, xi}}, 4},
  };
  EXPECT_EQ(matches, expected);
}

// abbrev_matches and abbrev_matches_into must both equal abbrev_dfs over abbrev_steps. The second
// pass walks the cases backwards, so the reused scratch goes from many matches to few and back
// again. The span it returns must hold only the current search's matches.
TEST(AbbrevDfs, OneListOfStepsFindsWhatPerPositionListsFind) {
  struct Case {
    const char* input;
    bool matches;
  };
  const Case cases[] = {{"", false},        {"b", false},          {"bj", true},       {"xian", true},
                        {"b'j", true},      {"zhongguo", true},    {"zhzhzhzhzh", true}, {"nihaoma'", false},
                        {"bjdxbjdx", true}, {"bjdxbjdxbj", false}};
  // One scratch kept across the cases, there and back (more matches, then
  // fewer, than the search before), answers as a new one does.
  decoder::AbbrevScratch kept;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < std::size(cases); ++k) {
      const Case& c = cases[pass == 0 ? k : std::size(cases) - 1 - k];
      SCOPED_TRACE(c.input);
      const SyllableLattice lat = lattice::build_syllable_lattice(c.input, PinyinSchema::FullPinyin, FuzzyFlags{});
      const auto expected = decoder::abbrev_dfs(decoder::abbrev_steps(lat), lat.apostrophes, lat.input_len);
      EXPECT_EQ(decoder::abbrev_matches(lat), expected);
      const std::span<const AbbrevMatch> again = decoder::abbrev_matches_into(lat, kept);
      EXPECT_EQ(std::vector<AbbrevMatch>(again.begin(), again.end()), expected);
      EXPECT_EQ(!expected.empty(), c.matches);
    }
  }
}

// The apostrophe adds no letter but moves the end past it, to byte 3.
TEST(AbbrevDfs, ApostrophesAreSkippedAndTheSearchIsBounded) {
  const SyllableLattice quoted = lattice::build_syllable_lattice("b'j", PinyinSchema::FullPinyin, FuzzyFlags{});
  const auto m = decoder::abbrev_dfs(decoder::abbrev_steps(quoted), quoted.apostrophes, quoted.input_len);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].letters, "bj");
  EXPECT_EQ(m[0].end, 3u);

  // Each position offers three letters: the search stops at 16 matches, 8 letters.
  std::vector<std::vector<AbbrevStep>> steps(10);
  // Every position offers a, b and c, each step leading to the next position, so eight positions
  // have 3^8 = 6561 readings; the search keeps the first 16 in letter order and stops. Ten
  // positions give nothing at all, because a reading must reach the end and ten letters exceed the
  // eight allowed.
  for (std::size_t p = 0; p < steps.size(); ++p) {
    for (std::uint8_t letter : {'a', 'b', 'c'}) steps[p].push_back(AbbrevStep{0, letter, 0, p + 1});
  }
  EXPECT_TRUE(decoder::abbrev_dfs(steps, {}, 10).empty());  // ten letters never fit
  const auto eight = decoder::abbrev_dfs(std::span(steps).first(8), {}, 8);
  EXPECT_EQ(eight.size(), 16u);
  for (const AbbrevMatch& a : eight) EXPECT_EQ(a.letters.size(), 8u);
  EXPECT_EQ(eight[0].letters, "aaaaaaaa");
  EXPECT_EQ(eight[1].letters, "aaaaaaab");
  EXPECT_TRUE(decoder::abbrev_dfs(std::span(steps).first(1), {}, 1).empty());  // one letter is no abbreviation
}

// ---- Ranking and filtering ---------------------------------------------------------

TEST(RankAndFilter, OrderTiesDuplicatesSuppressionAndCap) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  lex.suppress_word("删掉");
  std::vector<Candidate> all = {
      cand("乙", CandidateKind::SystemChar, 2, 100), cand("甲", CandidateKind::SystemChar, 5, 100),
      cand("丙", CandidateKind::SystemChar, 2, 100), cand("你好", CandidateKind::Sentence, 5, 50),
      cand("你好", CandidateKind::SystemWord, 5, 300), cand("删掉", CandidateKind::SystemWord, 5, 999),
  };
  const auto out = ranking::rank_and_filter(all, dict, lex, CharsetMode::Simplified);
  EXPECT_EQ(texts(out), (std::vector<std::string>{"你好", "甲", "乙", "丙"}));
  EXPECT_EQ(out[0].kind, CandidateKind::SystemWord);  // the better-scored duplicate wins
  EXPECT_TRUE(out[0].source_text.empty());

  std::vector<Candidate> many;
  for (int i = 0; i < 100; ++i) many.push_back(cand("词" + std::to_string(i), CandidateKind::SystemWord, 1, i));
  // Only the 64 best of the 100 candidates remain.
  EXPECT_EQ(ranking::rank_and_filter(many, dict, lex, CharsetMode::Simplified).size(), 64u);
}

TEST(RankAndFilter, TraditionalConversion) {
  DictBuilder b = base_builder();
  // The e to E mapping reveals which kinds are converted: only the CustomPhrase hey becomes hEy,
  // while the English, Macro (despite its 年) and VMode texts keep their characters.
  b.s2t_chars.emplace(U'e', U'E');   // shows which kinds are converted
  b.s2t_chars.emplace(U'年', U'秊');
  const SystemDict dict = testing::load(std::move(b));
  UserLexicon lex;
  std::vector<Candidate> all = {
      cand("台", CandidateKind::SystemChar, 3, 500),     cand("臺", CandidateKind::SystemChar, 3, 400),
      cand("发展", CandidateKind::SystemWord, 6, 300),   cand("hello", CandidateKind::English, 5, 200),
      cand("2025年", CandidateKind::Macro, 2, 150),      cand("1e3", CandidateKind::VMode, 4, 120),
      cand("hey", CandidateKind::CustomPhrase, 3, 100),
  };
  const auto out = ranking::rank_and_filter(all, dict, lex, CharsetMode::Traditional);
  // 台 and 臺 have one traditional form: one candidate is left.
  EXPECT_EQ(texts(out), (std::vector<std::string>{"臺", "發展", "hello", "2025年", "1e3", "hEy"}));
  // The surviving 臺 is the one converted from 台 at 500, so its source_text records the simplified
  // text. unconverted_text returns source_text when it is set and text otherwise, as hello shows.
  EXPECT_EQ(out[0].source_text, "台");
  EXPECT_EQ(out[0].unconverted_text(), "台");
  EXPECT_EQ(out[1].source_text, "发展");
  EXPECT_TRUE(out[2].source_text.empty());
  EXPECT_EQ(out[2].unconverted_text(), "hello");

  // In simplified mode nothing is converted, so 台 and 臺 stay distinct and both are kept.
  const auto simple = ranking::rank_and_filter(all, dict, lex, CharsetMode::Simplified);
  EXPECT_EQ(texts(simple), (std::vector<std::string>{"台", "臺", "发展", "hello", "2025年", "1e3", "hey"}));
}

// Conversions are remembered per dictionary: the same text converted over
// another dictionary, in turn on one thread, takes that one's tables.
TEST(RankAndFilter, TraditionalConversionFollowsTheDictionary) {
  const SystemDict with_tables = base_dict();
  DictBuilder b = base_builder();
  b.s2t_chars.clear();
  b.s2t_phrases.clear();
  const SystemDict without = testing::load(std::move(b));
  const UserLexicon lex;
  const std::vector<Candidate> all = {cand("发展", CandidateKind::SystemWord, 6, 300)};
  // Two rounds alternate the dictionaries, so a conversion remembered for one is looked up again
  // while the other is current.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(texts(ranking::rank_and_filter(all, with_tables, lex, CharsetMode::Traditional)),
              (std::vector<std::string>{"發展"}));
    EXPECT_EQ(texts(ranking::rank_and_filter(all, without, lex, CharsetMode::Traditional)),
              (std::vector<std::string>{"发展"}));
  }
}

// The memory is told a dictionary by its contents: a dictionary opened
// again over the same contents finds it, one of other contents opened in
// the same place after the first was freed does not.
TEST(RankAndFilter, TraditionalConversionOfADictionaryOpenedAgain) {
  const UserLexicon lex;
  const std::vector<Candidate> all = {cand("发展", CandidateKind::SystemWord, 6, 300)};
  auto without_tables = [] {
    DictBuilder b = base_builder();
    b.s2t_chars.clear();
    b.s2t_phrases.clear();
    return std::make_unique<SystemDict>(testing::load(std::move(b)));
  };
  for (int round = 0; round < 3; ++round) {
    auto with_tables = std::make_unique<SystemDict>(base_dict());
    EXPECT_EQ(texts(ranking::rank_and_filter(all, *with_tables, lex, CharsetMode::Traditional)),
              (std::vector<std::string>{"發展"}));
    // The dictionary is freed before the next one is made, so the next may occupy the same place,
    // which is the case the comment above describes.
    with_tables.reset();
    auto without = without_tables();
    EXPECT_EQ(texts(ranking::rank_and_filter(all, *without, lex, CharsetMode::Traditional)),
              (std::vector<std::string>{"发展"}));
    without.reset();
    const SystemDict again = base_dict();
    EXPECT_EQ(texts(ranking::rank_and_filter(all, again, lex, CharsetMode::Traditional)),
              (std::vector<std::string>{"發展"}));
  }
}

TEST(RankAndFilter, DeletedTextIsCaughtBeforeAndAfterConversion) {
  const SystemDict dict = base_dict();
  struct Case {
    const char* suppressed;
    CharsetMode charset;
    bool kept;
  };
  // In traditional mode suppression is checked against both the simplified and the shown text. In
  // simplified mode the traditional form is never produced, so suppressing it keeps the candidate.
  const Case cases[] = {
      {"發展", CharsetMode::Traditional, false},  // deleted as shown
      {"发展", CharsetMode::Traditional, false},  // deleted in simplified mode
      {"發展", CharsetMode::Simplified, true},    // the shown text differs
      {"发展", CharsetMode::Simplified, false},
  };
  for (const Case& c : cases) {
    UserLexicon lex;
    lex.suppress_word(c.suppressed);
    const auto out = ranking::rank_and_filter({cand("发展", CandidateKind::Sentence, 6, 1)}, dict, lex, c.charset);
    EXPECT_EQ(out.size(), c.kept ? 1u : 0u) << c.suppressed << " " << static_cast<int>(c.charset);
  }
}

TEST(Decode, TraditionalModeLearnsTheSimplifiedText) {
  const SystemDict dict = base_dict();
  UserLexicon lex;
  lex.suppress_word("發展");
  EngineConfig trad;
  trad.charset = CharsetMode::Traditional;
  EXPECT_EQ(find(decode("fazhan", dict, lex, trad).candidates, "發展"), nullptr);

  // Committing a traditional candidate learns its simplified form, which then
  // serves both character sets.
  UserLexicon fresh;
  const DecodeResult t = decode("fazhan", dict, fresh, trad);
  const Candidate* shown = find(t.candidates, "發展");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->unconverted_text(), "发展");
  // The commit stores unconverted_text, the simplified 发展, so the learned UserWord leads in
  // simplified mode and, converted again, in traditional mode.
  fresh.record_commit(shown->unconverted_text(), shown->syllables, "", kNow);
  const DecodeResult s = decode("fazhan", dict, fresh);
  ASSERT_FALSE(s.candidates.empty());
  EXPECT_EQ(s.candidates[0].text, "发展");
  EXPECT_EQ(s.candidates[0].kind, CandidateKind::UserWord);
  const DecodeResult again = decode("fazhan", dict, fresh, trad);
  ASSERT_FALSE(again.candidates.empty());
  EXPECT_EQ(again.candidates[0].text, "發展");
  EXPECT_EQ(again.candidates[0].kind, CandidateKind::UserWord);
}

// Several sources can produce 中国 for zhongguo, but after filtering it appears once; sorting and
// looking for adjacent equal texts shows that no text repeats.
TEST(Decode, LowerScoredDuplicateDisappears) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  const DecodeResult r = decode("zhongguo", dict, lex);
  const auto all = texts(r.candidates);
  EXPECT_EQ(std::count(all.begin(), all.end(), "中国"), 1);
  std::vector<std::string> sorted = all;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
  ASSERT_FALSE(r.candidates.empty());
  EXPECT_EQ(r.candidates[0].text, "中国");
  EXPECT_EQ(r.candidates[0].kind, CandidateKind::SystemWord);
}

// ---- Placement -----------------------------------------------------------------------

std::vector<Candidate> sentence_list(std::size_t user_words, std::size_t sentence_at) {
  // Fills sentence_at words, the first user_words of them learned, each consuming all 8 bytes with
  // scores falling from 1000. The sentence follows at index sentence_at with score 10, and a
  // two-byte character comes last.
  std::vector<Candidate> list;
  for (std::size_t i = 0; list.size() < sentence_at; ++i) {
    const bool user = i < user_words;
    list.push_back(cand("词" + std::to_string(i), user ? CandidateKind::UserWord : CandidateKind::SystemWord, 8,
                        1000 - static_cast<std::int32_t>(i)));
  }
  list.push_back(cand("句子", CandidateKind::Sentence, 8, 10));
  list.push_back(cand("尾", CandidateKind::SystemChar, 2, 5));
  return list;
}

// With page size 7 a late sentence moves to index 5, two before the page end; five learned words
// still allow that, but six push it to 7. A sentence already ahead of that target stays, as at
// index 3, while one behind a first candidate that does not consume the whole input goes to index
// 0. The page size is clamped to 5 through 9 first, so 3 gives index 3 and 20 gives index 7.
TEST(Placement, SentencesComeBackToTheFirstPage) {
  struct Case {
    const char* name;
    std::vector<Candidate> list;
    std::size_t page_size;
    std::ptrdiff_t expected;
  };
  std::vector<Candidate> partial_first = sentence_list(0, 8);
  partial_first[0].consumed = 3;
  const Case cases[] = {
      {"tenth, behind whole-input system words", sentence_list(0, 9), 7, 5},
      {"tenth, behind six learned words", sentence_list(6, 9), 7, 7},
      {"tenth, behind five learned words", sentence_list(5, 9), 7, 5},
      {"already at index 3", sentence_list(0, 3), 7, 3},
      {"at the page's last slot", sentence_list(0, 6), 7, 5},
      {"behind a partial candidate", partial_first, 7, 0},
      {"page size 3 counts as 5", sentence_list(0, 9), 3, 3},
      {"page size 20 counts as 9", sentence_list(0, 12), 20, 7},
  };
  for (Case c : cases) {
    EngineConfig cfg;
    cfg.page_size = c.page_size;
    const std::size_t before = c.list.size();
    // The last argument, 8, matches the bytes that every whole-input candidate here consumes.
    ranking::place_sentences(c.list, ranking::page_size_of(cfg), 8);
    EXPECT_EQ(index_of(c.list, "句子"), c.expected) << c.name;
    // Placing the sentence never adds or drops entries, and the tail character stays last.
    EXPECT_EQ(c.list.size(), before) << c.name;
    EXPECT_EQ(c.list.back().text, "尾") << c.name;
  }
}

// 字 at index 30 counts as a single character even though its kind is SystemWord, so the check goes
// by text length, while the one-letter English a does not count. finish moves 字 to index 6, the
// last slot of a 7-item page, shifts items 6 through 29 down by one, leaves everything after 30 in
// place, and cuts the list to 64.
TEST(Placement, SingleCharacterReachesTheFirstPage) {
  std::vector<Candidate> list;
  for (int i = 0; i < 70; ++i) {
    list.push_back(cand(i == 30 ? "字" : "词语" + std::to_string(i), CandidateKind::SystemWord, 4, 100 - i));
  }
  list[10] = cand("a", CandidateKind::English, 4, 90);  // English letters do not count
  auto moved = list;
  ranking::finish(moved, 7);
  ASSERT_EQ(moved.size(), 64u);
  EXPECT_EQ(moved[6].text, "字");
  EXPECT_EQ(moved[7].text, list[6].text);
  EXPECT_EQ(moved[31].text, list[31].text);

  auto has_single = list;
  // When a single character, here 一 at index 2, is already on the first page, nothing moves.
  has_single[2] = cand("一", CandidateKind::SystemChar, 1, 98);
  ranking::finish(has_single, 7);
  EXPECT_EQ(has_single[2].text, "一");
  EXPECT_EQ(has_single[6].text, list[6].text);

  // A list that fits the page is left alone.
  std::vector<Candidate> one_page(list.begin(), list.begin() + 7);
  ranking::finish(one_page, 7);
  EXPECT_EQ(texts(one_page), texts(std::vector<Candidate>(list.begin(), list.begin() + 7)));
}

// ---- English ------------------------------------------------------------------------

TEST(English, Candidates) {
  struct Case {
    const char* name;
    const char* composition;
    std::vector<Candidate> list;
    std::vector<const char*> learned;
    const char* suppressed;
    bool keypad;
    bool camel;
    std::vector<std::string> expected;  // texts after adding
  };
  const std::vector<Candidate> clean = {cand("啊吧", CandidateKind::SystemWord, 2, 100),
                                        cand("阿", CandidateKind::SystemChar, 1, 50)};
  const std::vector<Candidate> clean3 = {cand("好了", CandidateKind::SystemWord, 3, 100),
                                         cand("好", CandidateKind::SystemChar, 1, 50)};
  const std::vector<Candidate> clean5 = {cand("你好", CandidateKind::SystemWord, 5, 100),
                                         cand("你", CandidateKind::SystemChar, 2, 50)};
  std::vector<Candidate> corrected = {cand("和了", CandidateKind::SystemWord, 5, 100),
                                      cand("和", CandidateKind::SystemChar, 1, 50)};
  corrected[0].typo_corrected = 1;
  const std::vector<Candidate> partial = {cand("和", CandidateKind::SystemChar, 1, 100)};
  const std::vector<Candidate> hello_word = {cand("Hello", CandidateKind::SystemWord, 5, 100)};
  // With a clean top candidate, one that consumes the whole input without a typo, the typed text
  // appears only when a learned word has it as a prefix, and then it goes right after that
  // candidate, followed by the learned words. After a partial top candidate the typed text comes
  // first, and after a typo-corrected one it comes second. Camel-case input goes first when camel
  // case is enabled, and when nothing is clean it comes first even with camel case off. Keypad
  // input, one letter, non-letters and suppressed text add nothing, and a text already listed is
  // not repeated.
  const Case cases[] = {
      {"clean Chinese and nothing learned", "ab", clean, {}, nullptr, false, true, {"啊吧", "阿"}},
      {"no clean candidate", "ab", partial, {}, nullptr, false, true, {"ab", "和"}},
      {"typo-corrected whole input", "hello", corrected, {}, nullptr, false, true, {"和了", "hello", "和"}},
      {"learned word, clean Chinese", "ab", clean, {"ab"}, nullptr, false, true, {"啊吧", "ab", "阿"}},
      {"learned prefixes", "hel", clean3, {"hello", "help"}, nullptr, false, true,
       {"好了", "hel", "help", "hello", "好"}},
      {"camel case first", "Hello", clean5, {}, nullptr, false, true, {"Hello", "你好", "你"}},
      {"camel case off", "Hello", clean5, {}, nullptr, false, false, {"你好", "你"}},
      {"no clean candidate, camel case off", "Hello", clean, {}, nullptr, false, false, {"Hello", "啊吧", "阿"}},
      {"camel case text already listed", "Hello", hello_word, {}, nullptr, false, true, {"Hello"}},
      {"suppressed typed text", "ab", partial, {}, "ab", false, true, {"和"}},
      {"suppressed camel case text", "Hello", clean5, {}, "Hello", false, true, {"你好", "你"}},
      {"keypad", "64", partial, {}, nullptr, true, true, {"和"}},
      {"one letter", "a", partial, {}, nullptr, false, true, {"和"}},
      {"not only letters", "ni'hao", partial, {}, nullptr, false, true, {"和"}},
      {"empty list", "ab", {}, {}, nullptr, false, true, {"ab"}},
  };
  for (const Case& c : cases) {
    UserLexicon lex;
    for (const char* w : c.learned) lex.record_english_commit(w, kNow);
    if (c.suppressed) lex.suppress_word(c.suppressed);
    EngineConfig cfg;
    cfg.auto_english_camelcase = c.camel;
    std::vector<Candidate> list = c.list;
    const std::string lowered = text::ascii_lower(c.composition);
    ranking::add_english(list, c.composition, lowered, c.keypad, lex, cfg, kNow);
    EXPECT_EQ(texts(list), c.expected) << c.name;
    for (const Candidate& k : list) {
      if (k.kind == CandidateKind::English) {
        EXPECT_EQ(k.comment, "英文") << c.name;
        EXPECT_EQ(k.consumed, std::string_view(c.composition).size()) << c.name;
      }
    }
  }
}

// The typed text scores 15000, and each learned word with the typed prefix scores its lexicon
// score + 13000. When the typed text is itself learned, it becomes one candidate at its lexicon
// score + 15000.
TEST(English, Scores) {
  UserLexicon lex;
  lex.record_english_commit("hello", kNow);
  lex.record_english_commit("help", kNow);
  const EngineConfig cfg;
  std::vector<Candidate> list = {cand("和", CandidateKind::SystemChar, 1, 100)};
  ranking::add_english(list, "hel", "hel", false, lex, cfg, kNow);
  ASSERT_EQ(texts(list), (std::vector<std::string>{"hel", "help", "hello", "和"}));
  EXPECT_EQ(list[0].score, 15000);
  EXPECT_EQ(list[1].score, lex.lookup_english_exact("help", kNow)->score + 13000);
  std::vector<Candidate> exact = {cand("和", CandidateKind::SystemChar, 1, 100)};
  ranking::add_english(exact, "help", "help", false, lex, cfg, kNow);
  ASSERT_FALSE(exact.empty());
  EXPECT_EQ(exact[0].text, "help");
  EXPECT_EQ(exact[0].score, lex.lookup_english_exact("help", kNow)->score + 15000);
  EXPECT_EQ(exact[0].kind, CandidateKind::English);

  // With English candidates switched off only camel case remains.
  EngineConfig off;
  off.enable_english_candidates = false;
  std::vector<Candidate> none = {cand("和", CandidateKind::SystemChar, 1, 100)};
  // help is lowercase, so no camel-case candidate exists either and the list is unchanged.
  ranking::add_english(none, "help", "help", false, lex, off, kNow);
  EXPECT_EQ(texts(none), (std::vector<std::string>{"和"}));
}

// In a full decode the camel-case text outranks 你好, and as English it is not converted in
// traditional mode.
TEST(Decode, CamelCaseTypedTextComesFirst) {
  const SystemDict dict = base_dict();
  const UserLexicon lex;
  const DecodeResult r = decode("NiHao", dict, lex);
  ASSERT_GE(r.candidates.size(), 2u);
  EXPECT_EQ(r.candidates[0].text, "NiHao");
  EXPECT_EQ(r.candidates[0].kind, CandidateKind::English);
  EXPECT_EQ(r.candidates[0].comment, "英文");
  EXPECT_EQ(r.candidates[1].text, "你好");

  EngineConfig trad;
  trad.charset = CharsetMode::Traditional;
  const DecodeResult t = decode("NiHao", dict, lex, trad);
  ASSERT_FALSE(t.candidates.empty());
  EXPECT_EQ(t.candidates[0].text, "NiHao");
}

TEST(Decode, CandidateListIsCappedAt64) {
  DictBuilder b;
  // Five word lengths of 24 + 4 x 12 words from the first position, and
  // three sentences.
  const char* tails[] = {"", "人", "人民", "人民感", "人民感觉"};
  const char* readings[] = {"shi", "shi ren", "shi ren min", "shi ren min gan", "shi ren min gan jue"};
  // Each length k takes its 40 leading characters from its own block of 64 code points starting at
  // U+4E00, so every text is distinct and deduplication cannot bring the list under the cap.
  for (int k = 0; k < 5; ++k) {
    for (int i = 0; i < 40; ++i) {
      b.entries.push_back(
          testing::word(utf8::encode(static_cast<char32_t>(0x4E00 + 64 * k + i)) + tails[k], readings[k], 1000 - i));
    }
  }
  const SystemDict dict = testing::load(std::move(b));
  const UserLexicon lex;
  const DecodeResult r = decode("shirenminganjue", dict, lex);
  EXPECT_EQ(r.candidates.size(), 64u);
}

}  // namespace
}  // namespace vorn
