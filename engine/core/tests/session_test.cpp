// The session's state, pages, preedit, choosing, learning and the keypad
// filter, over a small dictionary built in the test.
#include <gtest/gtest.h>

#include <set>

#include "core/session_internal.h"
#include "session_test_util.h"

namespace vorn {
namespace {

using namespace session_test;
using K = KeyEventKind;

class SessionState : public ::testing::Test {
 protected:
  std::shared_ptr<VornEngineCore> core = fixture_core();
  InputSession s{core};
  Keys k;
};

TEST(SessionPageSize, LimitedToFiveToNine) {
  EXPECT_EQ(session::page_size_of(0), 5u);
  EXPECT_EQ(session::page_size_of(3), 5u);
  EXPECT_EQ(session::page_size_of(7), 7u);
  EXPECT_EQ(session::page_size_of(12), 9u);
  EXPECT_EQ(session::page_size_of(UINT64_MAX), 9u);
}

TEST_F(SessionState, PagingAcross23CandidatesOf7) {
  type(s, k, "shi");
  ASSERT_EQ(s.candidate_count(), 23u) << ::testing::PrintToString(texts(s));
  KeyOutcome o = s.build_outcome(false, std::nullopt, std::nullopt);
  EXPECT_EQ(o.total_pages, 4u);
  EXPECT_EQ(o.page_index, 0u);
  EXPECT_FALSE(o.has_prev_page);
  EXPECT_TRUE(o.has_next_page);
  ASSERT_EQ(o.candidates.size(), 7u);
  EXPECT_EQ(o.candidates[3].index_in_page, 3u);
  EXPECT_EQ(o.candidates[3].text, s.candidates()[3].text);

  for (int i = 0; i < 15; ++i) s.process_key(k.down(K::Down));
  o = s.build_outcome(false, std::nullopt, std::nullopt);
  EXPECT_EQ(o.page_index, 2u);
  EXPECT_EQ(o.highlighted_in_page, 1u);
  ASSERT_EQ(o.candidates.size(), 7u);
  EXPECT_EQ(o.candidates.front().text, s.candidates()[14].text);
  EXPECT_EQ(o.candidates.back().text, s.candidates()[20].text);

  o = s.process_key(k.ch(U'='));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(s.highlight(), 21u);
  EXPECT_EQ(o.page_index, 3u);
  EXPECT_EQ(o.candidates.size(), 2u);
  EXPECT_FALSE(o.has_next_page);
  o = s.process_key(k.down(K::PageDown));
  EXPECT_EQ(s.highlight(), 21u);
  s.process_key(k.down(K::Down));
  s.step_page(true);  // at the last page: back to its top
  EXPECT_EQ(s.highlight(), 21u);
  s.process_key(k.ch(U'['));
  EXPECT_EQ(s.highlight(), 14u);
  s.process_key(k.down(K::PageUp));
  s.process_key(k.ch(U'-'));
  EXPECT_EQ(s.highlight(), 0u);
  s.process_key(k.down(K::Down));
  o = s.step_page(false);
  EXPECT_EQ(s.highlight(), 0u);
  EXPECT_TRUE(o.consumed);

  // Digit 3 on the second page chooses global index 9.
  s.step_page(true);
  const std::string ninth = s.candidates()[9].text;
  EXPECT_EQ(s.process_key(k.ch(U'3')).commit, ninth);
}

TEST_F(SessionState, PageSizeFromConfiguration) {
  for (auto [configured, used] : {std::pair<std::uint64_t, std::size_t>{3, 5}, {12, 9}}) {
    EngineConfig cfg;
    cfg.page_size = configured;
    InputSession t{fixture_core(cfg)};
    KeyOutcome o = type(t, k, "shi");
    EXPECT_EQ(o.candidates.size(), used);
    EXPECT_EQ(o.total_pages, (23 + used - 1) / used);
  }
}

TEST_F(SessionState, PagingWithoutCandidatesIsNotConsumed) {
  EXPECT_FALSE(s.step_page(true).consumed);
  type(s, k, "i");  // no syllable starts with i
  ASSERT_EQ(s.candidate_count(), 0u);
  EXPECT_FALSE(s.process_key(k.down(K::PageDown)).consumed);
  // Selecting without candidates is consumed and changes nothing.
  KeyOutcome o = s.select_candidate_global(0);
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(s.raw_composition(), "i");
}

TEST_F(SessionState, SelectingPastThePageDoesNothing) {
  type(s, k, "shi");
  // Index 7 of a page of 7 would be the first candidate of the next page,
  // which the user has not seen.
  KeyOutcome o = s.select_candidate_in_page(7);
  EXPECT_TRUE(o.consumed);
  EXPECT_FALSE(o.commit.has_value());
  EXPECT_EQ(s.raw_composition(), "shi");
  EXPECT_FALSE(s.select_candidate_in_page(UINT64_MAX).commit.has_value());
  // On the last page (2 candidates), index 2 does nothing either.
  s.step_page(true);
  s.step_page(true);
  s.step_page(true);
  EXPECT_FALSE(s.select_candidate_in_page(2).commit.has_value());
  const std::string last = s.candidates()[22].text;
  EXPECT_EQ(s.select_candidate_in_page(1).commit, last);
}

TEST_F(SessionState, CandidatesRange) {
  type(s, k, "shi");
  EXPECT_EQ(s.candidates_range(0, 0).size(), 0u);
  EXPECT_EQ(s.candidates_range(23, 1).size(), 0u);
  EXPECT_EQ(s.candidates_range(UINT64_MAX, UINT64_MAX).size(), 0u);
  auto r = s.candidates_range(20, UINT64_MAX);
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].text, s.candidates()[20].text);
  EXPECT_EQ(s.candidates_range(5, 4).size(), 4u);
}

// ---- Preedit.

TEST(SessionPreedit, ApostrophesBetweenSyllables) {
  struct Case {
    const char* raw;
    std::vector<ByteSpan> spans;
    std::size_t caret;
    const char* text;
    std::size_t caret_utf16;
  };
  const Case cases[] = {
      {"nihao", {{0, 2}, {2, 5}}, 5, "ni'hao", 6},
      {"nihao", {{0, 2}, {2, 5}}, 2, "ni'hao", 3},  // after the separator
      {"nihao", {{0, 2}, {2, 5}}, 3, "ni'hao", 4},
      {"xi'an", {{0, 2}, {3, 5}}, 5, "xi'an", 5},
      {"xi'an", {{0, 2}, {3, 5}}, 2, "xi'an", 2},  // on the dropped apostrophe
      {"xi'an", {{0, 2}, {3, 5}}, 3, "xi'an", 3},
      {"nihao'", {{0, 2}, {2, 5}}, 6, "ni'hao'", 7},  // a trailing apostrophe stays
      {"nihaom", {{0, 2}, {2, 5}}, 6, "ni'hao'm", 8},
      {"ni''hao", {{0, 2}, {4, 7}}, 4, "ni''hao", 4},
      {"ni'hao", {{0, 2}}, 6, "ni'hao", 6},  // a tail with its own apostrophe
      {"nihao", {{2, 5}, {0, 2}}, 3, "nihao", 3},  // out of order: as typed
      {"nihao", {{0, 2}, {2, 9}}, 1, "nihao", 1},  // past the end: as typed
  };
  for (const Case& c : cases) {
    session::PreeditPart p = session::format_raw_part(c.raw, c.spans, c.caret, true);
    EXPECT_EQ(p.text, c.text) << c.raw << " caret " << c.caret;
    EXPECT_EQ(p.caret_utf16, c.caret_utf16) << c.raw << " caret " << c.caret;
  }
  // A span boundary inside a character shows the text as typed.
  session::PreeditPart p = session::format_raw_part("a中b", std::vector<ByteSpan>{{0, 2}, {2, 5}}, 5, true);
  EXPECT_EQ(p.text, "a中b");
  EXPECT_EQ(p.caret_utf16, 3u);
}

TEST_F(SessionState, PreeditFromDecodedSpans) {
  KeyOutcome o = type(s, k, "nihao");
  EXPECT_EQ(o.preedit, "ni'hao");
  EXPECT_EQ(o.caret, 6u);
  o = type(s, k, "'");
  EXPECT_EQ(o.preedit, "ni'hao'");
  s.process_key(k.down(K::Escape));
  o = type(s, k, "xi'an");
  EXPECT_EQ(o.preedit, "xi'an");
  EXPECT_EQ(texts(s).front(), "西安");
  // V mode shows the letters as typed.
  s.process_key(k.down(K::Escape));
  o = type(s, k, "v12");
  EXPECT_EQ(o.preedit, "v12");
  EXPECT_EQ(o.caret, 3u);
}

TEST_F(SessionState, LockedSegmentThenMoreLetters) {
  type(s, k, "nihaoma");
  KeyOutcome o = s.commit_candidate_at(static_cast<std::uint64_t>(index_of(s, "你好")));
  EXPECT_FALSE(o.commit.has_value());
  EXPECT_EQ(o.preedit, "你好 ma");
  EXPECT_EQ(o.caret, 5u);
  ASSERT_EQ(s.locked_segments().size(), 1u);
  EXPECT_EQ(s.locked_segments()[0].raw, "nihao");
  EXPECT_EQ(s.locked_segments()[0].syllables, ids("ni hao"));
  // More letters go in at the caret, which stays at the end of the preedit.
  o = type(s, k, "wo");
  EXPECT_EQ(s.raw_composition(), "mawo");
  EXPECT_EQ(o.preedit, "你好 ma'wo");
  EXPECT_EQ(o.caret, 8u);
  s.process_key(k.down(K::Home));
  o = s.build_outcome(true, std::nullopt, std::nullopt);
  EXPECT_EQ(o.caret, 3u);  // after the prefix and its space
}

// V mode belongs to the start of a composition: a "v" left after a locked
// segment is read as letters, as the key rules read it, never as V mode
// (whose passthrough would drop the "v").
TEST_F(SessionState, VAfterALockedSegmentIsNoVMode) {
  type(s, k, "women'va");
  ASSERT_NE(index_of(s, "我们"), -1);
  s.commit_candidate_at(static_cast<std::uint64_t>(index_of(s, "我们")));
  ASSERT_EQ(s.raw_composition(), "va");
  EXPECT_FALSE(s.is_v_mode_active());
  for (const Candidate& c : s.candidates()) EXPECT_NE(c.kind, CandidateKind::VMode) << c.text;
  const KeyOutcome o = s.process_key(k.down(K::Space));
  EXPECT_EQ(o.commit, "我们va");
}

// Deleting the "v" of a V-mode composition leaves text that is no pinyin:
// it is offered as typed, first, and never read as syllables (normalising
// would drop the digits or characters and match anything).
TEST_F(SessionState, TextLeftByAVModeCompositionIsOfferedAsTyped) {
  struct Case {
    std::u32string typed;  // after "v"; then Home, Delete
    std::u32string insert;  // typed at the caret afterwards
    std::string commit;
  };
  const Case cases[] = {
      {U"12", U"", "12"},
      {U"你好", U"a", "a你好"},
      {U"ni3", U"", "ni3"},
  };
  for (const Case& c : cases) {
    s.process_key(k.ch(U'v'));
    for (char32_t ch : c.typed) s.process_key(k.ch(ch));
    s.process_key(k.down(K::Home));
    s.process_key(k.down(K::Delete));
    for (char32_t ch : c.insert) s.process_key(k.ch(ch));
    ASSERT_FALSE(s.is_v_mode_active());
    ASSERT_GT(s.candidate_count(), 0u) << c.commit;
    EXPECT_EQ(s.candidates()[0].text, c.commit);
    for (const Candidate& cand : s.candidates().subspan(1)) {
      EXPECT_LT(cand.consumed, s.raw_composition().size()) << cand.text << " reads the whole text";
    }
    EXPECT_EQ(s.process_key(k.down(K::Space)).commit, c.commit);
    EXPECT_FALSE(s.is_composing());
  }
}

// ---- Committing and learning.

TEST_F(SessionState, FullCommitAfterLockedSegmentLearnsPartsAndPhrase) {
  type(s, k, "nihaoma");
  s.commit_candidate_at(static_cast<std::uint64_t>(index_of(s, "你好")));
  const std::ptrdiff_t ma = index_of(s, "吗");
  ASSERT_GE(ma, 0);
  KeyOutcome o = s.commit_candidate_at(static_cast<std::uint64_t>(ma));
  EXPECT_EQ(o.commit, "你好吗");
  EXPECT_FALSE(s.is_composing());
  EXPECT_EQ(s.previous_commit(), "吗");
  core->with_lexicon_read([](const UserLexicon& lex) {
    EXPECT_TRUE(lex.word_entry("你好", "ni hao").has_value());
    EXPECT_TRUE(lex.word_entry("吗", "ma").has_value());
    EXPECT_TRUE(lex.word_entry("你好吗", "ni hao ma").has_value());
    EXPECT_TRUE(lex.bigram_entry("你好", "吗").has_value());
    return 0;
  });

  // The committed sentence comes first the next time.
  type(s, k, "nihaoma");
  EXPECT_EQ(texts(s).front(), "你好吗");
}

TEST_F(SessionState, CommittedSentenceComesFirstNextTime) {
  type(s, k, "nihaoma");
  ASSERT_GE(s.candidate_count(), 2u);
  ASSERT_EQ(s.candidates()[1].kind, CandidateKind::Sentence);
  const std::string second = s.candidates()[1].text;
  ASSERT_NE(second, texts(s).front());
  EXPECT_EQ(s.process_key(k.ch(U'2')).commit, second);
  EXPECT_EQ(s.previous_commit(), second);
  type(s, k, "nihaoma");
  EXPECT_EQ(texts(s).front(), second);
  // A second session of the same engine sees it too.
  InputSession other{core};
  type(other, k, "nihaoma");
  EXPECT_EQ(texts(other).front(), second);
}

TEST_F(SessionState, CombinedPhraseOnlyUpToEightSyllables) {
  // Nine syllables: shi x 8 locked one by one, then one more.
  for (std::size_t total : {8u, 9u}) {
    InputSession t{fixture_core()};
    std::string letters;
    for (std::size_t i = 0; i < total; ++i) letters += "shi";
    type(t, k, letters);
    while (t.raw_composition().size() > 3) {
      const std::ptrdiff_t one = index_of(t, "是");
      ASSERT_GE(one, 0);
      t.commit_candidate_at(static_cast<std::uint64_t>(one));
    }
    ASSERT_EQ(t.locked_segments().size(), total - 1);
    KeyOutcome o = t.commit_candidate_at(static_cast<std::uint64_t>(index_of(t, "是")));
    std::string phrase;
    for (std::size_t i = 0; i < total; ++i) phrase += "是";
    EXPECT_EQ(o.commit, phrase);
    std::string key = "shi";
    for (std::size_t i = 1; i < total; ++i) key += " shi";
    const bool learned =
        t.core()->with_lexicon_read([&](const UserLexicon& lex) { return lex.word_entry(phrase, key).has_value(); });
    EXPECT_EQ(learned, total <= 8) << total;
  }
}

TEST_F(SessionState, CombinedPhraseNeedsSyllablesInEveryPart) {
  // 你好 locked in front of a part without a reading (an English word, a
  // custom phrase): the parts are learned as they are, but the whole must
  // not be filed under the syllables of 你好 alone.
  struct Case {
    const char* letters;
    CandidateKind kind;
  };
  const Case cases[] = {
      {"nihaoHello", CandidateKind::English},
      {"nihaoqm", CandidateKind::CustomPhrase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    EngineConfig cfg;
    cfg.enable_typo_correction = false;  // keep the letters after "nihao" apart
    auto own = fixture_core(cfg);
    own->reload_custom_phrases_tsv("qm\t[签名]\t1\n");
    InputSession t{own};
    type(t, k, c.letters);
    const std::ptrdiff_t lead = index_of(t, "你好");
    ASSERT_GE(lead, 0) << ::testing::PrintToString(texts(t));
    t.commit_candidate_at(static_cast<std::uint64_t>(lead));
    auto cands = t.candidates();
    auto last = std::find_if(cands.begin(), cands.end(), [&](const Candidate& x) { return x.kind == c.kind; });
    ASSERT_NE(last, cands.end()) << ::testing::PrintToString(texts(t));
    ASSERT_EQ(last->consumed, t.raw_composition().size());
    const std::string phrase = "你好" + last->text;
    KeyOutcome o = t.commit_candidate_at(static_cast<std::uint64_t>(last - cands.begin()));
    EXPECT_EQ(o.commit, phrase);
    own->with_lexicon_read([&](const UserLexicon& lex) {
      EXPECT_TRUE(lex.word_entry("你好", "ni hao").has_value());
      EXPECT_FALSE(lex.word_entry(phrase, "ni hao").has_value());
      EXPECT_EQ(lex.stats().words, 1u);
      return 0;
    });
  }
}

TEST_F(SessionState, CombinedPhraseSkipsLearnedAbbreviationPart) {
  // A learned word found by its initials comes without syllables; chosen
  // after a locked 你好 it must not file the whole under "ni hao".
  EngineConfig cfg;
  cfg.enable_typo_correction = false;
  auto own = fixture_core(cfg);
  InputSession t{own};
  type(t, k, "nihaoma");
  ASSERT_EQ(t.process_key(k.down(K::Space)).commit, "你好吗");
  type(t, k, "nihaonhm");
  ASSERT_GE(index_of(t, "你好"), 0) << ::testing::PrintToString(texts(t));
  t.commit_candidate_at(static_cast<std::uint64_t>(index_of(t, "你好")));
  ASSERT_EQ(t.raw_composition(), "nhm");
  auto cands = t.candidates();
  auto abbrev = std::find_if(cands.begin(), cands.end(), [](const Candidate& c) {
    return c.kind == CandidateKind::Abbreviation && c.text == "你好吗";
  });
  ASSERT_NE(abbrev, cands.end()) << ::testing::PrintToString(texts(t));
  ASSERT_TRUE(abbrev->syllables.empty());
  EXPECT_EQ(t.commit_candidate_at(static_cast<std::uint64_t>(abbrev - cands.begin())).commit, "你好你好吗");
  own->with_lexicon_read([](const UserLexicon& lex) {
    EXPECT_EQ(lex.word_entry("你好", "ni hao")->count, 1u);
    EXPECT_FALSE(lex.word_entry("你好你好吗", "ni hao").has_value());
    return 0;
  });
}

TEST_F(SessionState, CommittingEnglishLearnsItAndBecomesContext) {
  type(s, k, "Hello");
  ASSERT_EQ(s.candidates().front().kind, CandidateKind::English);
  KeyOutcome o = s.process_key(k.down(K::Space));
  EXPECT_EQ(o.commit, "Hello");
  EXPECT_EQ(s.previous_commit(), "Hello");
  EXPECT_TRUE(core->with_lexicon_read([](const UserLexicon& lex) { return lex.english_entry("hello").has_value(); }));
}

TEST_F(SessionState, TraditionalCharsetLearnsAndDeletesUnconvertedText) {
  EngineConfig cfg;
  cfg.charset = CharsetMode::Traditional;
  auto own = fixture_core(cfg);
  InputSession t{own};
  type(t, k, "women");
  ASSERT_EQ(texts(t).front(), "我們");
  EXPECT_EQ(t.process_key(k.down(K::Space)).commit, "我們");
  EXPECT_EQ(t.previous_commit(), "我们");
  EXPECT_TRUE(own->with_lexicon_read([](const UserLexicon& lex) { return lex.word_entry("我们", "wo men"); }));

  type(t, k, "ma");
  const std::ptrdiff_t mother = index_of(t, "媽");
  ASSERT_GE(mother, 0);
  EXPECT_EQ(t.suppress_candidate_global(static_cast<std::uint64_t>(mother)).badge, "已删:媽");
  EXPECT_EQ(index_of(t, "媽"), -1);
  t.toggle_charset();
  EXPECT_EQ(index_of(t, "妈"), -1);  // hidden in both charsets
  EXPECT_GE(index_of(t, "马"), 0);
}

TEST_F(SessionState, CommitSetsAfterDigitFromCommittedText) {
  type(s, k, "v12");
  KeyOutcome o = s.process_key(k.down(K::Space));
  ASSERT_TRUE(o.commit.has_value());
  EXPECT_EQ(s.punctuation_state().after_digit, !o.commit->empty() && o.commit->back() >= '0' && o.commit->back() <= '9');
  type(s, k, "ni");
  s.process_key(k.down(K::Space));
  EXPECT_FALSE(s.punctuation_state().after_digit);
}

TEST_F(SessionState, SuppressOutOfRangeIsNotConsumed) {
  type(s, k, "ni");
  EXPECT_FALSE(s.suppress_candidate_global(99).consumed);
  KeyOutcome o = s.suppress_candidate_global(0);
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.badge, "已删:你");
  EXPECT_EQ(index_of(s, "你"), -1);
  // Committing the text again brings it back.
  s.process_key(k.down(K::Escape));
  type(s, k, "nihao");
  s.process_key(k.down(K::Escape));
  type(s, k, "ni");
  EXPECT_EQ(index_of(s, "你"), -1);
}

// ---- Numeric keypad.

TEST_F(SessionState, KeypadSyllablesAndFilter) {
  s.set_keypad_mode(true);
  EXPECT_TRUE(s.keypad_syllables().empty());
  EXPECT_FALSE(s.filter_keypad_syllable("ni").consumed);
  type(s, k, "64");  // n/m/o + g/h/i
  ASSERT_GT(s.candidate_count(), 0u);
  const std::vector<std::string> sylls = s.keypad_syllables();
  ASSERT_FALSE(sylls.empty());
  EXPECT_NE(std::find(sylls.begin(), sylls.end(), "ni"), sylls.end());
  EXPECT_EQ(std::set<std::string>(sylls.begin(), sylls.end()).size(), sylls.size());

  const std::size_t before = s.candidate_count();
  KeyOutcome o = s.filter_keypad_syllable("  NI ");
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(s.keypad_filter(), "ni");
  EXPECT_EQ(s.candidate_count(), before);  // grouped, nothing removed
  ASSERT_FALSE(s.candidates().front().syllables.empty());
  EXPECT_EQ(syllable::text_of(s.candidates().front().syllables.front()), "ni");
  // The same choice again removes the filter; so does none.
  s.filter_keypad_syllable("ni");
  EXPECT_FALSE(s.keypad_filter().has_value());
  s.filter_keypad_syllable("mi");
  EXPECT_EQ(s.keypad_filter(), "mi");
  s.filter_keypad_syllable(std::nullopt);
  EXPECT_FALSE(s.keypad_filter().has_value());
  // "1" separates, once; another digit removes the filter.
  s.filter_keypad_syllable("ni");
  type(s, k, "1");
  EXPECT_EQ(s.raw_composition(), "64'");
  EXPECT_FALSE(s.keypad_filter().has_value());
  type(s, k, "1");
  EXPECT_EQ(s.raw_composition(), "64'");
  type(s, k, "426");
  EXPECT_EQ(s.raw_composition(), "64'426");
}

}  // namespace
}  // namespace vorn
