// The session's key rules: Caps Lock, the lone Shift tap, the toggles, the
// composing and not-composing tables, caret movement, activation.
#include <gtest/gtest.h>

#include <climits>

#include "session_test_util.h"

namespace vorn {
namespace {

using namespace session_test;
using K = KeyEventKind;
using M = Modifiers;

class SessionKeys : public ::testing::Test {
 protected:
  std::shared_ptr<VornEngineCore> core = fixture_core();
  InputSession s{core};
  Keys k;
};

// ---- Lone Shift tap.

struct ShiftCase {
  const char* name;
  std::int64_t held_ms;  // release time minus press time
  Modifiers press_mods;
  Modifiers release_mods;
  bool key_between;
  bool toggles;
};

TEST_F(SessionKeys, LoneShiftTapTogglesWithin300Ms) {
  const ShiftCase cases[] = {
      {"300 ms", 300, M::SHIFT, M::NONE, false, true},
      {"301 ms", 301, M::SHIFT, M::NONE, false, false},
      {"0 ms", 0, M::SHIFT, M::NONE, false, true},
      {"release stamped before press", -50, M::SHIFT, M::NONE, false, true},
      {"control at press", 100, M::SHIFT | M::CONTROL, M::NONE, false, false},
      {"control at release", 100, M::SHIFT, M::CONTROL, false, false},
      {"key down in between", 100, M::SHIFT, M::NONE, true, false},
  };
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    InputSession t{core};
    KeyEvent press = k.flags(K::Shift, c.press_mods);
    EXPECT_FALSE(t.process_key(press).consumed);
    if (c.key_between) {
      EXPECT_FALSE(t.process_key(k.ch(U'1')).consumed);
    }
    KeyEvent release = k.flags(K::Shift, c.release_mods);
    release.timestamp_ms = static_cast<std::uint64_t>(static_cast<std::int64_t>(press.timestamp_ms) + c.held_ms);
    KeyOutcome o = t.process_key(release);
    EXPECT_EQ(t.english_mode(), c.toggles);
    EXPECT_EQ(o.consumed, c.toggles);
    if (c.toggles) {
      EXPECT_EQ(o.badge, "英");
      EXPECT_TRUE(o.english_mode);
    } else {
      EXPECT_FALSE(o.badge.has_value());
    }
  }
}

TEST_F(SessionKeys, RightShiftTapAndKeyUpKeepPending) {
  s.process_key(k.flags(K::RightShift, M::SHIFT));
  // A key up of another key does not cancel the tap.
  EXPECT_FALSE(s.process_key(k.up(K::Char)).consumed);
  EXPECT_TRUE(s.shift_pending());
  KeyOutcome o = s.process_key(k.flags(K::RightShift, M::NONE));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.badge, "英");
  // A flags change of another key in between cancels it.
  s.process_key(k.flags(K::Shift, M::SHIFT));
  s.process_key(k.flags(K::Control, M::SHIFT | M::CONTROL));
  EXPECT_FALSE(s.shift_pending());
  EXPECT_FALSE(s.process_key(k.flags(K::Shift, M::NONE)).consumed);
  EXPECT_TRUE(s.english_mode());
}

TEST_F(SessionKeys, ShiftToggleActions) {
  struct Case {
    ShiftToggleAction action;
    std::optional<std::string> commit;
  };
  const Case cases[] = {
      {ShiftToggleAction::CommitRawAscii, "nihao"},
      {ShiftToggleAction::CommitCandidate, "你好"},
      {ShiftToggleAction::DiscardPreedit, std::nullopt},
  };
  for (const Case& c : cases) {
    EngineConfig cfg;
    cfg.shift_toggle_action = c.action;
    auto own = fixture_core(cfg);
    InputSession t{own};
    type(t, k, "nihao");
    ASSERT_EQ(texts(t).front(), "你好");
    KeyOutcome o = t.toggle_input_mode();
    EXPECT_EQ(o.commit, c.commit);
    EXPECT_EQ(o.badge, "英");
    EXPECT_FALSE(t.is_composing());
    EXPECT_EQ(o.preedit, "");
    // In English mode nothing is pending and keys pass through.
    EXPECT_FALSE(t.process_key(k.ch(U'a')).consumed);
    KeyOutcome back = t.toggle_input_mode();
    EXPECT_EQ(back.badge, "中");
    EXPECT_FALSE(back.commit.has_value());
  }
}

// ---- Caps Lock.

TEST_F(SessionKeys, CapsLockCommitsCompositionAsTyped) {
  type(s, k, "nihao");
  KeyOutcome o = s.process_key(k.flags(K::CapsLock, M::CAPS_LOCK));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.commit, "nihao");
  EXPECT_EQ(o.badge, "大写");
  EXPECT_FALSE(s.is_composing());
  EXPECT_TRUE(s.caps_lock());

  // Turned on with nothing composed: badge, not consumed.
  InputSession t{core};
  o = t.process_key(k.flags(K::CapsLock, M::CAPS_LOCK));
  EXPECT_FALSE(o.consumed);
  EXPECT_FALSE(o.commit.has_value());
  EXPECT_EQ(o.badge, "大写");
  // Turned off: the mode badge, not consumed.
  o = t.process_key(k.flags(K::CapsLock, M::NONE));
  EXPECT_FALSE(o.consumed);
  EXPECT_EQ(o.badge, "中");
  EXPECT_FALSE(t.caps_lock());
  // Key down without the bit inverts; key up changes nothing.
  EXPECT_EQ(t.process_key(k.down(K::CapsLock)).badge, "大写");
  EXPECT_TRUE(t.caps_lock());
  EXPECT_FALSE(t.process_key(k.up(K::CapsLock)).badge.has_value());
  EXPECT_TRUE(t.caps_lock());
  EXPECT_EQ(t.process_key(k.down(K::CapsLock)).badge, "中");
  EXPECT_FALSE(t.caps_lock());
}

TEST_F(SessionKeys, LetterWithCapsLockCommitsPendingAndUpperCase) {
  type(s, k, "ni");
  KeyOutcome o = s.process_key(k.ch(U'a', M::CAPS_LOCK));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.commit, "niA");
  EXPECT_FALSE(s.is_composing());
  // With Shift the letter stays as it came.
  type(s, k, "ni");
  EXPECT_EQ(s.process_key(k.ch(U'a', M::CAPS_LOCK | M::SHIFT)).commit, "nia");
  // Nothing composed: the key goes to the client; a digit arms after_digit.
  o = s.process_key(k.ch(U'7', M::CAPS_LOCK));
  EXPECT_FALSE(o.consumed);
  EXPECT_TRUE(s.punctuation_state().after_digit);
  s.process_key(k.ch(U'x', M::CAPS_LOCK));
  EXPECT_FALSE(s.punctuation_state().after_digit);
}

TEST_F(SessionKeys, CapsLockFromModifierEventWhileComposingCommitsText) {
  // Caps Lock switched on while Shift goes down: the flags event of Shift
  // carries the bit. The composition is committed, not lost.
  type(s, k, "nihao");
  KeyOutcome o = s.process_key(k.flags(K::Shift, M::SHIFT | M::CAPS_LOCK));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.commit, "nihao");
  EXPECT_EQ(o.badge, "大写");
  EXPECT_FALSE(s.is_composing());
  EXPECT_TRUE(s.caps_lock());

  // Not composing: the tap handling goes on, nothing is consumed.
  InputSession t{core};
  o = t.process_key(k.flags(K::Shift, M::SHIFT | M::CAPS_LOCK));
  EXPECT_FALSE(o.consumed);
  EXPECT_TRUE(t.caps_lock());
  EXPECT_TRUE(t.shift_pending());
  // A non-modifier key's flags event with the bit cleared gives the badge.
  o = t.process_key(k.flags(K::Other, M::NONE));
  EXPECT_EQ(o.badge, "中");
  EXPECT_FALSE(t.caps_lock());
  EXPECT_FALSE(t.shift_pending());
}

// ---- Toggles seen by every session.

TEST_F(SessionKeys, CharsetAndPunctuationTogglesAreEngineWide) {
  InputSession other{core};
  KeyOutcome o = s.process_key(k.ch(U'F', M::CONTROL | M::SHIFT));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.badge, "繁");
  EXPECT_EQ(other.build_outcome(false, std::nullopt, std::nullopt).charset, 1);
  type(other, k, "wo");
  type(other, k, "men");
  EXPECT_EQ(texts(other).front(), "我們");

  o = s.process_key(k.ch(U'.', M::CONTROL));
  EXPECT_EQ(o.badge, "英标点");
  EXPECT_EQ(other.process_key(k.down(K::Tab)).punctuation_mode, 1);
  // Ctrl+Shift+. is neither toggle and passes through.
  EXPECT_FALSE(s.process_key(k.ch(U'.', M::CONTROL | M::SHIFT)).consumed);

  EXPECT_EQ(s.toggle_charset().badge, "简");
  EXPECT_EQ(s.toggle_punctuation_mode().badge, "中标点");
  EXPECT_EQ(core->config_copy().charset, CharsetMode::Simplified);
}

// ---- Not composing.

TEST_F(SessionKeys, NotComposingTable) {
  struct Case {
    const char* name;
    PunctuationMode mode;
    char32_t c;
    bool consumed;
    std::optional<std::string> commit;
  };
  const Case cases[] = {
      {"period chinese", PunctuationMode::Chinese, U'.', true, "。"},
      {"comma chinese", PunctuationMode::Chinese, U',', true, "，"},
      {"period english", PunctuationMode::English, U'.', false, std::nullopt},
      {"unmapped at sign", PunctuationMode::Chinese, U'@', false, std::nullopt},
      {"digit", PunctuationMode::Chinese, U'5', false, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EngineConfig cfg;
    cfg.punctuation_mode = c.mode;
    auto own = fixture_core(cfg);
    InputSession t{own};
    KeyOutcome o = t.process_key(k.ch(c.c));
    EXPECT_EQ(o.consumed, c.consumed);
    EXPECT_EQ(o.commit, c.commit);
    EXPECT_FALSE(t.is_composing());
  }
  // After a digit, "." stays ASCII once (smart numeric punctuation).
  EXPECT_FALSE(s.process_key(k.ch(U'3')).consumed);
  EXPECT_FALSE(s.process_key(k.ch(U'.')).consumed);
  EXPECT_EQ(s.process_key(k.ch(U'.')).commit, "。");
  // A non-character key clears the digit state.
  s.process_key(k.ch(U'3'));
  s.process_key(k.down(K::Left));
  EXPECT_EQ(s.process_key(k.ch(U'.')).commit, "。");
  // Modifier chords and English mode pass through.
  EXPECT_FALSE(s.process_key(k.ch(U'a', M::META)).consumed);
  EXPECT_FALSE(s.is_composing());
}

TEST_F(SessionKeys, SemicolonAndKeypadDigitsStartCompositionsOnlyWhereTheyCompose) {
  EngineConfig sogou;
  sogou.pinyin_schema = PinyinSchema::Sogou;
  InputSession t{fixture_core(sogou)};
  EXPECT_TRUE(t.process_key(k.ch(U';')).consumed);
  EXPECT_EQ(t.raw_composition(), ";");
  // Full pinyin: ";" is punctuation.
  EXPECT_EQ(s.process_key(k.ch(U';')).commit, "；");
  s.set_keypad_mode(true);
  EXPECT_TRUE(s.process_key(k.ch(U'6')).consumed);
  EXPECT_EQ(s.raw_composition(), "6");
}

// ---- Composing.

TEST_F(SessionKeys, DigitsChooseOnThePage) {
  type(s, k, "ni");
  ASSERT_GE(s.candidate_count(), 2u);
  const std::string second = s.candidates()[1].text;
  KeyOutcome o = s.process_key(k.ch(U'2'));
  EXPECT_EQ(o.commit, second);
  EXPECT_FALSE(s.is_composing());
  // "8" with a page of 7 is consumed and does nothing.
  type(s, k, "shi");
  o = s.process_key(k.ch(U'8'));
  EXPECT_TRUE(o.consumed);
  EXPECT_FALSE(o.commit.has_value());
  EXPECT_EQ(s.raw_composition(), "shi");
  // "1" takes the first of the page.
  o = s.process_key(k.ch(U'1'));
  EXPECT_EQ(o.commit, "是");
}

// In V mode "-" is subtraction, a sign or a date separator, so it composes;
// the other paging keys still page there, and "-" pages elsewhere.
TEST_F(SessionKeys, MinusComposesInVModeWhileOtherPagingKeysPage) {
  type(s, k, "v2024-1-5");
  ASSERT_TRUE(s.is_v_mode_active());
  EXPECT_EQ(s.raw_composition(), "v2024-1-5");
  EXPECT_NE(index_of(s, "2024年1月5日"), -1);
  s.process_key(k.down(K::Escape));

  type(s, k, "v-3+10");
  ASSERT_GT(s.candidate_count(), 0u);
  EXPECT_EQ(s.candidates()[0].text, "7");
  for (char32_t key : {U'[', U']', U'='}) {
    EXPECT_TRUE(s.process_key(k.ch(key)).consumed);
    EXPECT_EQ(s.raw_composition(), "v-3+10") << static_cast<char>(key);
  }
  s.process_key(k.down(K::Escape));

  type(s, k, "shi");
  ASSERT_FALSE(s.is_v_mode_active());
  ASSERT_EQ(s.process_key(k.ch(U']')).page_index, 1u);
  EXPECT_EQ(s.process_key(k.ch(U'-')).page_index, 0u);
  EXPECT_EQ(s.raw_composition(), "shi");
}

TEST_F(SessionKeys, HighlightAndCaretKeys) {
  type(s, k, "ni");
  EXPECT_EQ(s.process_key(k.down(K::Up)).highlighted_in_page, 0u);
  EXPECT_EQ(s.process_key(k.down(K::Tab)).highlighted_in_page, 1u);
  EXPECT_EQ(s.process_key(k.down(K::Down)).highlighted_in_page, 2u);
  EXPECT_EQ(s.process_key(k.down(K::Left)).highlighted_in_page, 1u);
  EXPECT_EQ(s.process_key(k.down(K::Right)).highlighted_in_page, 2u);
  const std::size_t n = s.candidate_count();
  for (std::size_t i = 0; i < n + 3; ++i) s.process_key(k.down(K::Down));
  EXPECT_EQ(s.highlight(), n - 1);
  // Space chooses the highlighted candidate.
  const std::string last = s.candidates()[n - 1].text;
  EXPECT_EQ(s.process_key(k.down(K::Space)).commit, last);

  type(s, k, "nihao");
  EXPECT_EQ(s.process_key(k.down(K::Home)).caret, 0u);
  EXPECT_EQ(s.caret(), 0u);
  KeyOutcome o = s.process_key(k.down(K::End));
  EXPECT_EQ(s.caret(), 5u);
  EXPECT_EQ(o.caret, 6u);  // "ni'hao"
  // Option+Left moves one character; other Option keys pass through.
  EXPECT_TRUE(s.process_key(k.down(K::Left, M::ALT)).consumed);
  EXPECT_EQ(s.caret(), 4u);
  EXPECT_TRUE(s.process_key(k.down(K::Right, M::ALT)).consumed);
  EXPECT_EQ(s.caret(), 5u);
  EXPECT_FALSE(s.process_key(k.ch(U'x', M::ALT)).consumed);
  EXPECT_EQ(s.raw_composition(), "nihao");
  // Modifier keys and unknown keys are swallowed while composing.
  EXPECT_TRUE(s.process_key(k.down(K::Other)).consumed);
  EXPECT_TRUE(s.process_key(k.down(K::Meta)).consumed);
}

TEST_F(SessionKeys, ArrowsMoveBySyllableInPreeditCaretMode) {
  EngineConfig cfg;
  cfg.arrow_keys_mode = ArrowKeysMode::PreeditCaret;
  InputSession t{fixture_core(cfg)};
  type(t, k, "nihaoma");
  EXPECT_EQ(t.syllable_caret_stops(false), (std::vector<std::size_t>{0, 2, 5, 7}));
  EXPECT_EQ(t.syllable_caret_stops(true), (std::vector<std::size_t>{0, 7}));
  t.process_key(k.down(K::Left));
  EXPECT_EQ(t.caret(), 5u);
  t.process_key(k.down(K::Left));
  EXPECT_EQ(t.caret(), 2u);
  t.process_key(k.down(K::Right));
  EXPECT_EQ(t.caret(), 5u);
  EXPECT_EQ(t.highlight(), 0u);
  // Fewer than three stops: one character.
  t.move_caret_syllable_left(true);
  EXPECT_EQ(t.caret(), 4u);
}

TEST_F(SessionKeys, EnterEscapeDelete) {
  type(s, k, "nihao");
  KeyOutcome o = s.process_key(k.down(K::Enter));
  EXPECT_EQ(o.commit, "nihao");
  EXPECT_TRUE(o.consumed);
  EXPECT_FALSE(s.is_composing());

  type(s, k, "nihao");
  o = s.process_key(k.down(K::Escape));
  EXPECT_TRUE(o.consumed);
  EXPECT_FALSE(o.commit.has_value());
  EXPECT_FALSE(s.is_composing());

  type(s, k, "nihao");
  s.process_key(k.down(K::Home));
  s.process_key(k.down(K::Delete));
  EXPECT_EQ(s.raw_composition(), "ihao");
  EXPECT_EQ(s.caret(), 0u);
  for (int i = 0; i < 4; ++i) s.process_key(k.down(K::Delete));
  EXPECT_FALSE(s.is_composing());
  EXPECT_EQ(s.candidate_count(), 0u);
}

TEST_F(SessionKeys, EnterLearnsOfferedEnglishWord) {
  EngineConfig cfg;
  auto own = fixture_core(cfg);
  InputSession t{own};
  type(t, k, "Hello");
  ASSERT_EQ(t.candidates().front().kind, CandidateKind::English);
  t.process_key(k.down(K::Enter));
  auto entry = own->with_lexicon_read([](const UserLexicon& lex) { return lex.english_entry("hello"); });
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->word, "Hello");
  // Letters with no English candidate are not learned.
  type(t, k, "nihao");
  t.process_key(k.down(K::Enter));
  EXPECT_FALSE(own->with_lexicon_read([](const UserLexicon& lex) { return lex.english_entry("nihao"); }));
}

TEST_F(SessionKeys, BackspaceEditsAndUnlocksSegments) {
  type(s, k, "nihaoma");
  // Lock 你好, leaving "ma".
  ASSERT_GE(index_of(s, "你好"), 0);
  s.commit_candidate_at(static_cast<std::uint64_t>(index_of(s, "你好")));
  ASSERT_EQ(s.locked_segments().size(), 1u);
  EXPECT_EQ(s.raw_composition(), "ma");
  s.process_key(k.down(K::Backspace));
  EXPECT_EQ(s.raw_composition(), "m");
  // Emptying the raw part unlocks the segment: its letters come back.
  s.process_key(k.down(K::Backspace));
  EXPECT_TRUE(s.locked_segments().empty());
  EXPECT_EQ(s.raw_composition(), "nihao");
  EXPECT_EQ(s.caret(), 5u);
  EXPECT_GT(s.candidate_count(), 0u);

  // Backspace at caret 0 puts the segment's letters in front.
  InputSession t{core};
  type(t, k, "nihaoma");
  t.commit_candidate_at(static_cast<std::uint64_t>(index_of(t, "你好")));
  t.process_key(k.down(K::Home));
  t.process_key(k.down(K::Backspace));
  EXPECT_TRUE(t.locked_segments().empty());
  EXPECT_EQ(t.raw_composition(), "nihaoma");
  EXPECT_EQ(t.caret(), 5u);

  // Backspace of the last letter ends the composition.
  InputSession u{core};
  type(u, k, "n");
  KeyOutcome o = u.process_key(k.down(K::Backspace));
  EXPECT_TRUE(o.consumed);
  EXPECT_FALSE(u.is_composing());
  EXPECT_EQ(o.total_pages, 0u);
}

TEST_F(SessionKeys, RejectedFirstCandidateIsDemotedOnRetyping) {
  type(s, k, "ni");
  ASSERT_EQ(texts(s).front(), "你");
  s.process_key(k.down(K::Escape));
  type(s, k, "ni");
  EXPECT_NE(texts(s).front(), "你");
  EXPECT_EQ(texts(s)[1], "你");
  // Choosing it clears the rejection.
  s.commit_candidate_at(1);
  type(s, k, "ni");
  EXPECT_EQ(texts(s).front(), "你");

  // Backspace emptying a one-letter composition rejects its first candidate.
  InputSession t{core};
  type(t, k, "n");
  ASSERT_FALSE(t.candidates().empty());
  const std::string first = t.candidates().front().text;
  t.process_key(k.down(K::Backspace));
  EXPECT_EQ(core->rejected_texts("n", k.now), std::vector<std::string>{first});
}

TEST_F(SessionKeys, ControlBackspaceDeletesHighlightedCandidate) {
  type(s, k, "ni");
  s.process_key(k.down(K::Down));
  const std::string victim = s.candidates()[1].text;
  KeyOutcome o = s.process_key(k.down(K::Backspace, M::CONTROL));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.badge, "已删:" + victim);
  EXPECT_EQ(index_of(s, victim), -1);
  EXPECT_TRUE(core->with_lexicon_read([&](const UserLexicon& lex) { return lex.is_suppressed(victim); }));
  EXPECT_EQ(s.raw_composition(), "ni");

  // No candidate under the highlight: falls through, not consumed.
  InputSession t{core};
  type(t, k, "i");
  ASSERT_EQ(t.candidate_count(), 0u);
  o = t.process_key(k.down(K::Backspace, M::CONTROL));
  EXPECT_FALSE(o.consumed);
  EXPECT_EQ(t.raw_composition(), "i");
}

TEST_F(SessionKeys, DeletingVModeCandidateIsRefused) {
  type(s, k, "v12");
  ASSERT_TRUE(s.is_v_mode_active());
  ASSERT_GT(s.candidate_count(), 0u);
  const std::string text = s.candidates().front().text;
  KeyOutcome o = s.process_key(k.down(K::Backspace, M::META));
  EXPECT_FALSE(o.consumed);
  EXPECT_FALSE(o.badge.has_value());
  EXPECT_FALSE(core->with_lexicon_read([&](const UserLexicon& lex) { return lex.is_suppressed(text); }));
  EXPECT_FALSE(s.suppress_candidate_global(0).consumed);
  EXPECT_EQ(core->stats().suppressed_words, 0u);
}

// ---- Punctuation while composing.

TEST_F(SessionKeys, PunctuationCommitsCandidateThenMark) {
  type(s, k, "nihao");
  KeyOutcome o = s.process_key(k.ch(U','));
  EXPECT_EQ(o.commit, "你好，");
  EXPECT_FALSE(s.is_composing());
  // "0" is committed as itself, after the candidate.
  type(s, k, "nihao");
  EXPECT_EQ(s.process_key(k.ch(U'0')).commit, "你好0");
  // English punctuation mode: the character itself.
  s.toggle_punctuation_mode();
  type(s, k, "nihao");
  EXPECT_EQ(s.process_key(k.ch(U'.')).commit, "你好.");
}

TEST_F(SessionKeys, PunctuationNeverOvertakesPendingText) {
  // The highlighted candidate covers only part of the letters: it is locked
  // and the rest goes out as typed, all before the mark.
  type(s, k, "nihaoma");
  const std::ptrdiff_t partial = index_of(s, "你好");
  ASSERT_GE(partial, 0);
  ASSERT_LT(static_cast<std::size_t>(partial), s.candidate_count());
  s.move_caret(0, false);
  while (s.highlight() < static_cast<std::size_t>(partial)) s.process_key(k.down(K::Down));
  KeyOutcome o = s.process_key(k.ch(U'.'));
  EXPECT_EQ(o.commit, "你好ma。");
  EXPECT_FALSE(s.is_composing());
  EXPECT_EQ(o.preedit, "");

  // No candidate at all: the letters as typed, then the mark.
  InputSession t{core};
  type(t, k, "i");
  ASSERT_EQ(t.candidate_count(), 0u);
  o = t.process_key(k.ch(U'?'));
  EXPECT_EQ(o.commit, "i？");
  EXPECT_FALSE(t.is_composing());
}

// ---- Length limit and caret bounds.

TEST_F(SessionKeys, CompositionStopsGrowingAt256Bytes) {
  std::string many(300, 'a');
  KeyOutcome o = type(s, k, many);
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(s.raw_composition().size(), session::kMaxCompositionBytes);
  const std::string before = o.preedit;
  o = s.process_key(k.ch(U'b'));
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(o.preedit, before);
  EXPECT_EQ(s.raw_composition(), std::string(256, 'a'));
  // Locked letters count too: unlocking never exceeds the limit.
  InputSession t{core};
  type(t, k, "nihao" + std::string(251, 'a'));
  ASSERT_EQ(t.raw_composition().size(), 256u);
  // V mode: a multi-byte character that would cross the limit is refused.
  InputSession v{core};
  type(v, k, "v" + std::string(254, '1'));
  ASSERT_TRUE(v.is_v_mode_active());
  EXPECT_TRUE(v.process_key(k.ch(U'中')).consumed);
  EXPECT_EQ(v.raw_composition().size(), 255u);
}

TEST_F(SessionKeys, MoveCaretCountsIn64BitsAndStopsAtTheEnds) {
  type(s, k, "nihao");
  KeyOutcome o = s.move_caret(INT32_MIN, false);
  EXPECT_TRUE(o.consumed);
  EXPECT_EQ(s.caret(), 0u);
  s.move_caret(INT32_MAX, true);
  EXPECT_EQ(s.caret(), 5u);
  s.move_caret(-1, true);
  EXPECT_EQ(s.caret(), 2u);
  s.move_caret(2, false);
  EXPECT_EQ(s.caret(), 4u);

  // Empty raw composition: consumed only with a locked segment.
  InputSession t{core};
  EXPECT_FALSE(t.move_caret(3, false).consumed);
  type(t, k, "nihaoma");
  t.commit_candidate_at(static_cast<std::uint64_t>(index_of(t, "你好")));
  ASSERT_EQ(t.locked_segments().size(), 1u);
  // Delete at the start empties the raw part and keeps the segment.
  t.process_key(k.down(K::Home));
  t.process_key(k.down(K::Delete));
  t.process_key(k.down(K::Delete));
  ASSERT_TRUE(t.raw_composition().empty());
  ASSERT_TRUE(t.is_composing());
  EXPECT_TRUE(t.move_caret(0, false).consumed);
  EXPECT_TRUE(t.move_caret(INT32_MIN, true).consumed);
  EXPECT_EQ(t.caret(), 0u);
}

// ---- Activation.

TEST_F(SessionKeys, ActivationChoosesModeByClient) {
  EngineConfig cfg;
  cfg.ascii_default_apps = {"cmd.exe", "com.example.term"};
  auto own = fixture_core(cfg);
  InputSession t{own};
  struct Case {
    std::string_view client;
    bool english;
  };
  const Case cases[] = {
      {"C:\\Windows\\System32\\CMD.EXE", true},
      {"com.example.term", true},
      {"COM.EXAMPLE.TERM", true},  // the whole identifier is its last component
      {"com.example.editor", false},
      {"", false},
  };
  for (const Case& c : cases) {
    type(t, k, "ni");
    KeyOutcome o = t.on_activate(c.client);
    EXPECT_EQ(t.english_mode(), c.english) << c.client;
    EXPECT_FALSE(o.consumed);
    EXPECT_FALSE(o.commit.has_value());
    EXPECT_FALSE(o.badge.has_value());
    EXPECT_FALSE(t.is_composing());
    EXPECT_EQ(t.client_identifier(), c.client);
    if (t.english_mode()) t.toggle_input_mode();
  }
  // An empty entry matches only the empty identifier.
  cfg.ascii_default_apps = {""};
  InputSession u{fixture_core(cfg)};
  u.on_activate("");
  EXPECT_TRUE(u.english_mode());
  u.on_activate("x");
  EXPECT_FALSE(u.english_mode());
}

TEST_F(SessionKeys, DeactivationHandsBackPendingTextWithoutLearning) {
  EXPECT_FALSE(s.on_deactivate().has_value());
  type(s, k, "nihaoma");
  s.commit_candidate_at(static_cast<std::uint64_t>(index_of(s, "你好")));
  EXPECT_EQ(s.on_deactivate(), "你好ma");
  EXPECT_FALSE(s.is_composing());
  EXPECT_EQ(core->stats().user_words, 0u);
}

}  // namespace
}  // namespace vorn
