// Session functions through the shared library: the conversion of the
// session's answer into a VornKeyResult, the lifetimes of lent texts, the
// key normalisation, peeking, and the engine-wide toggles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dict/user_lexicon.h"
#include "ffi_test_util.h"

namespace vorn::ffi_test {
namespace {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("user").c_str());
    ASSERT_NE(engine, nullptr);
    session = vorn_session_new(engine);
    ASSERT_NE(session, nullptr);
  }
  void TearDown() override {
    vorn_session_free(session);
    vorn_engine_free(engine);
  }

  VornKeyResult key(const VornKeyEvent& e) {
    VornKeyResult r{};
    EXPECT_TRUE(vorn_session_process_key(session, &e, &r));
    return r;
  }
  VornKeyResult type(std::string_view letters) {
    VornKeyResult r{};
    for (char c : letters) r = key(keys.ch(c));
    return r;
  }

  TempDir dir;
  VornEngine* engine = nullptr;
  VornSession* session = nullptr;
  Keys keys;
};

TEST_F(SessionTest, ResultCarriesCompositionCandidatesAndFlags) {
  VornKeyResult r = type("nihao");
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.has_commit, 0);
  EXPECT_EQ(r.commit_text, nullptr);
  EXPECT_STREQ(r.preedit_text, "ni'hao");
  EXPECT_EQ(r.preedit_caret_utf16, 6u);
  ASSERT_NE(r.candidates, nullptr);
  ASSERT_GE(r.candidate_count, 1u);
  EXPECT_STREQ(r.candidates[0].text, "你好");
  EXPECT_STREQ(r.candidates[0].comment, "");
  EXPECT_EQ(r.highlighted_index, 0u);
  EXPECT_EQ(r.page_index, 0u);
  EXPECT_GE(r.total_pages, 1u);
  EXPECT_EQ(r.has_prev_page, 0);
  EXPECT_EQ(r.ascii_mode, 0);
  EXPECT_EQ(r.english_punct, 0);
  EXPECT_EQ(r.traditional, 0);
  EXPECT_EQ(r.hud_badge, nullptr);
  EXPECT_GE(vorn_session_total_candidates(session), r.candidate_count);

  // Space commits the first candidate and empties everything.
  r = key(keys.space());
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.has_commit, 1);
  EXPECT_STREQ(r.commit_text, "你好");
  EXPECT_STREQ(r.preedit_text, "");
  EXPECT_EQ(r.preedit_caret_utf16, 0u);
  EXPECT_EQ(r.candidates, nullptr);
  EXPECT_EQ(r.candidate_count, 0u);
  EXPECT_EQ(r.total_pages, 0u);
  EXPECT_EQ(r.has_prev_page, 0);
  EXPECT_EQ(r.has_next_page, 0);
  EXPECT_EQ(vorn_session_total_candidates(session), 0u);
}

TEST_F(SessionTest, PagesThroughTwelveCandidates) {
  ASSERT_TRUE(vorn_engine_set_config_json(engine, "{\"page_size\":5}"));
  VornKeyResult r = type("shi");
  const std::uint32_t total = vorn_session_total_candidates(session);
  ASSERT_GE(total, 12u);
  EXPECT_EQ(r.candidate_count, 5u);
  EXPECT_EQ(r.total_pages, (total + 4) / 5);
  EXPECT_EQ(r.has_next_page, 1);
  ASSERT_TRUE(vorn_session_step_page(session, true, &r));
  EXPECT_EQ(r.page_index, 1u);
  EXPECT_EQ(r.has_prev_page, 1);
  EXPECT_STREQ(r.candidates[0].text, kShiChars[5].data());
  // "3" on the second page picks global index 7.
  r = key(keys.ch('3'));
  EXPECT_EQ(r.has_commit, 1);
  EXPECT_STREQ(r.commit_text, kShiChars[7].data());
}

TEST_F(SessionTest, SelectionAndDeletionOutOfRange) {
  type("ni");
  VornKeyResult r{};
  ASSERT_TRUE(vorn_session_select_candidate_at(session, 1000, &r));
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.has_commit, 0);
  EXPECT_EQ(r.commit_text, nullptr);
  EXPECT_STREQ(r.preedit_text, "ni");
  ASSERT_TRUE(vorn_session_suppress_candidate_at(session, 1000, &r));
  EXPECT_EQ(r.consumed, 0);
  EXPECT_EQ(r.hud_badge, nullptr);
  // In range, the deleted word's badge names it and the word is gone.
  ASSERT_TRUE(vorn_session_suppress_candidate_at(session, 0, &r));
  EXPECT_EQ(r.consumed, 1);
  EXPECT_STREQ(r.hud_badge, "已删:你");
  ASSERT_GT(r.candidate_count, 0u);
  EXPECT_STRNE(r.candidates[0].text, "你");
  EXPECT_NE(take(vorn_engine_get_stats_json(engine)).find("\"suppressedWords\":1"), std::string::npos);
}

// Result texts stay valid through every call that fills no result; a peek's
// pairs stay valid through calls that do. Under AddressSanitizer a text
// freed too early is reported as soon as it is read here.
TEST_F(SessionTest, LentTextsLiveAsLongAsPromised) {
  VornKeyResult first = type("nihao");
  const ResultCopy first_copy = copy_result(first);
  ASSERT_FALSE(first_copy.candidates.empty());

  std::uint32_t n = 0;
  const VornCandidatePair* peek = vorn_session_peek_candidates(session, 0, 3, &n);
  ASSERT_NE(peek, nullptr);
  ASSERT_GE(n, 1u);
  std::vector<std::string> peek_copy;
  for (std::uint32_t i = 0; i < n; ++i) peek_copy.emplace_back(peek[i].text);

  // Calls that fill no result leave `first` alone.
  EXPECT_EQ(vorn_session_total_candidates(session), vorn_session_total_candidates(session));
  EXPECT_EQ(take(vorn_session_get_t9_syllables_json(session)), "[]");
  VornKeyResult refused{};
  EXPECT_FALSE(vorn_session_process_key(session, nullptr, &refused));
  char* stats = vorn_engine_get_stats_json(engine);
  vorn_string_free(stats);
  const ResultCopy again = copy_result(first);
  EXPECT_EQ(again.preedit, first_copy.preedit);
  EXPECT_EQ(again.candidates, first_copy.candidates);
  EXPECT_EQ(again.comments, first_copy.comments);

  // Calls that fill results leave the peek alone ...
  VornKeyResult second = key(keys.backspace());
  second = key(keys.ch('o'));
  ASSERT_TRUE(vorn_session_step_page(session, true, &second));
  ASSERT_TRUE(vorn_session_toggle_punctuation(session, &second));
  for (std::uint32_t i = 0; i < n; ++i) EXPECT_EQ(peek[i].text, peek_copy[i]) << i;

  // ... and a peek leaves the latest result alone.
  const ResultCopy second_copy = copy_result(second);
  std::uint32_t m = 0;
  ASSERT_NE(vorn_session_peek_candidates(session, 1, 2, &m), nullptr);
  const ResultCopy second_again = copy_result(second);
  EXPECT_EQ(second_again.preedit, second_copy.preedit);
  EXPECT_EQ(second_again.candidates, second_copy.candidates);
  EXPECT_EQ(second_again.badge, "英标点");

  // Deactivation hands over the pending letters as an owned string and leaves
  // the last result readable.
  EXPECT_EQ(take(vorn_session_deactivate(session)), "nihao");
  EXPECT_EQ(copy_result(second).preedit, second_copy.preedit);
  EXPECT_EQ(vorn_session_deactivate(session), nullptr) << "nothing pending";
}

TEST_F(SessionTest, PeekRanges) {
  type("shi");
  const std::uint32_t total = vorn_session_total_candidates(session);
  ASSERT_GE(total, 12u);
  std::uint32_t n = 99;
  EXPECT_EQ(vorn_session_peek_candidates(session, total, 4, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(vorn_session_peek_candidates(session, 0xFFFFFFFFu, 0xFFFFFFFFu, &n), nullptr);
  EXPECT_EQ(n, 0u);
  const VornCandidatePair* rest = vorn_session_peek_candidates(session, total - 2, 50, &n);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(n, 2u);
  const VornCandidatePair* all = vorn_session_peek_candidates(session, 0, 0xFFFFFFFFu, &n);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(n, total);
  EXPECT_STREQ(all[0].text, kShiChars[0].data());
  EXPECT_STREQ(all[1].text, kShiChars[1].data());
}

TEST_F(SessionTest, KeyEventsOfEveryPlatform) {
  // Windows: virtual key 78 ("N") without a character types "n"; 73 with
  // "I" types the character.
  VornKeyResult r = key(keys.make(78, 0, VORN_PHASE_KEY_DOWN, 0, VORN_PLATFORM_WINDOWS));
  EXPECT_STREQ(r.preedit_text, "n");
  r = key(keys.make(73, 'i', VORN_PHASE_KEY_DOWN, 0, VORN_PLATFORM_WINDOWS));
  EXPECT_STREQ(r.preedit_text, "ni");
  // A key up is not consumed.
  r = key(keys.make(73, 'i', VORN_PHASE_KEY_UP, 0, VORN_PLATFORM_WINDOWS));
  EXPECT_EQ(r.consumed, 0);
  // Normalised numbers: 6 is Space, committing.
  r = key(keys.make(VORN_KEY_SPACE, 0, VORN_PHASE_KEY_DOWN, 0, VORN_PLATFORM_NORMALIZED));
  EXPECT_STREQ(r.commit_text, "你");

  // macOS Return with upper bits set in the key code commits the raw text.
  type("ma");
  r = key(keys.make(0xABCD0024u, '\r'));
  EXPECT_EQ(r.has_commit, 1);
  EXPECT_STREQ(r.commit_text, "ma");

  // OpenHarmony: 2054 is Enter; an unknown platform byte reads as macOS.
  type("wo");
  r = key(keys.make(2054, 0, VORN_PHASE_KEY_DOWN, 0, VORN_PLATFORM_OPENHARMONY));
  EXPECT_STREQ(r.commit_text, "wo");
  type("wo");
  r = key(keys.make(0x35, 0x1B, VORN_PHASE_KEY_DOWN, 0, 200));
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.has_commit, 0);
  EXPECT_STREQ(r.preedit_text, "") << "Escape cancels";

  // Control with a letter goes to the client; all 32 modifier bits read as
  // the five flags (Control among them).
  r = key(keys.make(0, 'a', VORN_PHASE_KEY_DOWN, 0xFFFFFFFFu));
  EXPECT_EQ(r.consumed, 0);
  // A surrogate character on an unnamed key carries no character.
  r = key(keys.make(0x0A, 0xD800));
  EXPECT_EQ(r.consumed, 0);
  EXPECT_STREQ(r.preedit_text, "");
}

// A macOS function key carries a private-use character (F5: U+F708). It
// must never reach the text: consumed without effect while composing, left
// to the client otherwise.
TEST_F(SessionTest, MacOSFunctionKeysTypeNothing) {
  const VornKeyEvent f5 = keys.make(0x60, 0xF708);
  type("nihao");
  VornKeyResult r = key(f5);
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.has_commit, 0);
  EXPECT_STREQ(r.preedit_text, "ni'hao");
  r = key(keys.space());
  EXPECT_STREQ(r.commit_text, "你好");

  type("v1");
  r = key(f5);
  EXPECT_EQ(r.consumed, 1);
  EXPECT_STREQ(r.preedit_text, "v1") << "nor does it enter a V-mode composition";
  key(keys.escape());

  r = key(f5);
  EXPECT_EQ(r.consumed, 0);
  EXPECT_EQ(r.has_commit, 0);
}

TEST_F(SessionTest, ShiftTapSwitchesInputMode) {
  type("ni");
  VornKeyResult r = key(keys.shift_flags(true));
  EXPECT_EQ(r.consumed, 0);
  r = key(keys.shift_flags(false));
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.ascii_mode, 1);
  EXPECT_STREQ(r.hud_badge, "英");
  EXPECT_STREQ(r.commit_text, "ni") << "the default action commits the letters";
  r = key(keys.ch('a'));
  EXPECT_EQ(r.consumed, 0) << "English mode passes keys through";
  key(keys.shift_flags(true));
  r = key(keys.shift_flags(false));
  EXPECT_EQ(r.ascii_mode, 0);
  EXPECT_STREQ(r.hud_badge, "中");
  // A Shift held past 300 ms is no tap.
  key(keys.shift_flags(true));
  keys.now += 400;
  r = key(keys.shift_flags(false));
  EXPECT_EQ(r.ascii_mode, 0);
  EXPECT_EQ(r.hud_badge, nullptr);
}

TEST_F(SessionTest, TogglesReachEverySessionAndTheSettings) {
  VornSession* other = vorn_session_new(engine);
  ASSERT_NE(other, nullptr);
  VornKeyResult r{};
  ASSERT_TRUE(vorn_session_toggle_charset(session, &r));
  EXPECT_EQ(r.traditional, 1);
  EXPECT_STREQ(r.hud_badge, "繁");
  ASSERT_TRUE(vorn_session_toggle_punctuation(session, &r));
  EXPECT_EQ(r.english_punct, 1);
  EXPECT_STREQ(r.hud_badge, "英标点");

  VornKeyEvent m = keys.ch('m');
  ASSERT_TRUE(vorn_session_process_key(other, &m, &r));
  EXPECT_EQ(r.traditional, 1);
  EXPECT_EQ(r.english_punct, 1);
  const std::string config = take(vorn_engine_get_config_json(engine));
  EXPECT_NE(config.find("\"charset\":\"traditional\""), std::string::npos) << config;
  EXPECT_NE(config.find("\"punctuation_mode\":\"english\""), std::string::npos) << config;

  // The input mode belongs to one session only.
  ASSERT_TRUE(vorn_session_toggle_input_mode(session, &r));
  EXPECT_EQ(r.ascii_mode, 1);
  VornKeyEvent a = keys.ch('a');
  ASSERT_TRUE(vorn_session_process_key(other, &a, &r));
  EXPECT_EQ(r.ascii_mode, 0);
  vorn_session_free(other);
}

TEST_F(SessionTest, CaretMovesAndActivationChoosesEnglish) {
  type("nihao");
  VornKeyResult r{};
  ASSERT_TRUE(vorn_session_move_caret(session, -1, true, &r));
  EXPECT_EQ(r.consumed, 1);
  EXPECT_EQ(r.preedit_caret_utf16, 3u) << "before the second syllable, after ni'";
  ASSERT_TRUE(vorn_session_move_caret(session, -100, false, &r));
  EXPECT_EQ(r.preedit_caret_utf16, 0u);

  ASSERT_TRUE(vorn_engine_set_config_json(engine, "{\"ascii_default_apps\":[\"com.apple.Terminal\"]}"));
  ASSERT_TRUE(vorn_session_activate(session, "com.apple.Terminal", &r));
  EXPECT_EQ(r.ascii_mode, 1);
  EXPECT_EQ(r.consumed, 0);
  EXPECT_STREQ(r.preedit_text, "") << "activation resets the composition";
  ASSERT_TRUE(vorn_session_activate(session, "com.example.Editor", &r));
  EXPECT_EQ(r.ascii_mode, 0);
}

TEST_F(SessionTest, NumericKeypadThroughTheInterface) {
  vorn_session_set_t9(session, true);
  // 6 4 = "ni" on the keypad.
  VornKeyResult r = type("64");
  EXPECT_EQ(r.consumed, 1);
  const std::string syllables = take(vorn_session_get_t9_syllables_json(session));
  EXPECT_EQ(syllables.front(), '[');
  EXPECT_NE(syllables.find("\"ni\""), std::string::npos) << syllables;
  EXPECT_EQ(syllables.find(' '), std::string::npos) << "compact JSON";
  ASSERT_TRUE(vorn_session_filter_t9_syllable(session, "mi", &r));
  EXPECT_EQ(r.consumed, 1);
  ASSERT_TRUE(vorn_session_filter_t9_syllable(session, "ni", &r));
  ASSERT_GT(r.candidate_count, 0u);
  EXPECT_STREQ(r.candidates[0].text, "你");
  vorn_session_set_t9(session, false);
  EXPECT_EQ(vorn_session_total_candidates(session), 0u) << "switching resets the composition";
  EXPECT_EQ(take(vorn_session_get_t9_syllables_json(session)), "[]");
}

TEST_F(SessionTest, ResetDropsTheComposition) {
  type("nihao");
  vorn_session_reset(session);
  EXPECT_EQ(vorn_session_total_candidates(session), 0u);
  EXPECT_EQ(vorn_session_deactivate(session), nullptr);
}

TEST(SessionLifetime, SessionsOutliveTheEngineHandle) {
  TempDir dir;
  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("user").c_str());
  ASSERT_NE(engine, nullptr);
  VornSession* session = vorn_session_new(engine);
  ASSERT_NE(session, nullptr);
  vorn_engine_free(engine);
  Keys keys;
  VornKeyResult r{};
  for (char c : std::string_view("zhongguo")) {
    VornKeyEvent e = keys.ch(c);
    ASSERT_TRUE(vorn_session_process_key(session, &e, &r));
  }
  VornKeyEvent space = keys.space();
  ASSERT_TRUE(vorn_session_process_key(session, &space, &r));
  EXPECT_STREQ(r.commit_text, "中国");
  vorn_session_free(session);
}

// A learned word holding a NUL byte (written by an older or damaged lexicon)
// reaches the result without it, never cut short.
TEST(SessionText, NulBytesAreRemovedFromLentTexts) {
  TempDir dir;
  const fs::path user = dir.path() / "user";
  fs::create_directories(user);
  {
    auto lexicon = UserLexicon::open(user);
    ASSERT_TRUE(lexicon.ok());
    const std::string word("甲\0乙", sizeof("甲\0乙") - 1);
    ASSERT_EQ(word.size(), 7u);
    for (int i = 0; i < 20; ++i) lexicon->record_commit(word, ids("jia yi"), "", 1'700'000'000'000);
    ASSERT_TRUE(lexicon->compact().ok());
  }
  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), user.string().c_str());
  ASSERT_NE(engine, nullptr);
  VornSession* session = vorn_session_new(engine);
  Keys keys;
  VornKeyResult r{};
  for (char c : std::string_view("jiayi")) {
    VornKeyEvent e = keys.ch(c);
    ASSERT_TRUE(vorn_session_process_key(session, &e, &r));
  }
  ASSERT_GT(r.candidate_count, 0u);
  EXPECT_STREQ(r.candidates[0].text, "甲乙");
  std::uint32_t n = 0;
  const VornCandidatePair* all = vorn_session_peek_candidates(session, 0, 64, &n);
  ASSERT_GT(n, 0u);
  EXPECT_STREQ(all[0].text, "甲乙");
  VornKeyEvent space = keys.space();
  ASSERT_TRUE(vorn_session_process_key(session, &space, &r));
  EXPECT_STREQ(r.commit_text, "甲乙");
  vorn_session_free(session);
  vorn_engine_free(engine);
}

}  // namespace
}  // namespace vorn::ffi_test
