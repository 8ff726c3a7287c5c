// Every function of the C interface with NULL handles, NULL texts and text
// that is not UTF-8, as one table: nothing happens, false, NULL, 0 or
// nothing comes back, and a result structure is left exactly as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ffi_test_util.h"

namespace vorn::ffi_test {
namespace {

constexpr const char* kBadUtf8 = "ni\xC3\x28hao";  // a broken two-byte sequence
// The result is filled with this byte, so any write to it by a refused call shows up as a changed
// byte.
constexpr unsigned char kSentinel = 0xA5;

// Each case gets a new temporary directory, an engine, a session from that engine, a
// sentinel-filled result and a typed 'n' ready to send.
struct Env {
  TempDir dir;
  VornEngine* engine = nullptr;
  VornSession* session = nullptr;
  VornKeyResult result;
  VornKeyEvent event;
  Keys keys;

  Env() {
    engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("user").c_str());
    session = vorn_session_new(engine);
    // memset covers every byte of the structure, padding included, which is what result_untouched
    // compares.
    std::memset(&result, kSentinel, sizeof result);
    event = keys.ch('n');
  }
  // The session is freed before the engine it was created from.
  ~Env() {
    vorn_session_free(session);
    vorn_engine_free(engine);
  }
  bool result_untouched() const {
    const auto* p = reinterpret_cast<const unsigned char*>(&result);
    for (std::size_t i = 0; i < sizeof result; ++i) {
      if (p[i] != kSentinel) return false;
    }
    return true;
  }
  std::string config() { return take(vorn_engine_get_config_json(engine)); }
};

// name labels the test instance and is also what PrintTo shows; check runs the calls against a
// fresh Env.
struct Case {
  const char* name;
  std::function<void(Env&)> check;
};

// A function-local static builds the table once, on first use. The instantiation below reads it
// during static initialization, so it does not depend on the order in which globals are
// initialized.
const std::vector<Case>& cases() {
  static const std::vector<Case> table = {
      // ---- Engine functions.
      {"engine_new", [](Env& e) {
         const std::string dict = tiny_dict_path();
         const std::string dir = e.dir.str("other");
         EXPECT_EQ(vorn_engine_new(nullptr, dir.c_str()), nullptr);
         EXPECT_EQ(vorn_engine_new(dict.c_str(), nullptr), nullptr);
         EXPECT_EQ(vorn_engine_new(kBadUtf8, dir.c_str()), nullptr);
         EXPECT_EQ(vorn_engine_new(dict.c_str(), (dir + kBadUtf8).c_str()), nullptr);
         // A refused creation must not leave the "other" directory behind.
         EXPECT_FALSE(fs::exists(dir)) << "a refused creation made the user directory";
       }},
      {"engine_creation_error", [](Env& e) {
         // After a success there is no error; after a NULL argument, one.
         EXPECT_EQ(vorn_engine_creation_error(), nullptr);
         // A NULL dictionary path is reported as text that is not valid UTF-8.
         EXPECT_EQ(vorn_engine_new(nullptr, e.dir.str("other").c_str()), nullptr);
         const std::string why = take(vorn_engine_creation_error());
         EXPECT_NE(why.find("not valid UTF-8"), std::string::npos) << why;
       }},
      {"engine_get_load_warnings", [](Env& e) {
         EXPECT_EQ(vorn_engine_get_load_warnings(nullptr), nullptr);
         // A fresh engine with no settings files gives an empty string, not NULL.
         EXPECT_EQ(take(vorn_engine_get_load_warnings(e.engine)), "");
       }},
      {"engine_free", [](Env&) { vorn_engine_free(nullptr); }},
      {"engine_get_config_json", [](Env&) { EXPECT_EQ(vorn_engine_get_config_json(nullptr), nullptr); }},
      {"engine_set_config_json", [](Env& e) {
         const std::string before = e.config();
         EXPECT_FALSE(vorn_engine_set_config_json(nullptr, "{}"));
         EXPECT_FALSE(vorn_engine_set_config_json(e.engine, nullptr));
         // One invalid byte in any value refuses the whole text, so page_size 7 is not applied
         // either.
         EXPECT_FALSE(vorn_engine_set_config_json(e.engine, "{\"page_size\":7,\"x\":\"\xFF\"}"));
         EXPECT_EQ(e.config(), before);
       }},
      {"engine_get_stats_json", [](Env&) { EXPECT_EQ(vorn_engine_get_stats_json(nullptr), nullptr); }},
      {"engine_import_file", [](Env& e) {
         const std::string path = e.dir.str("words.txt");
         write_file(path, "你好\tni hao\t5\n");
         EXPECT_EQ(vorn_engine_import_file(nullptr, path.c_str(), 1), nullptr);
         EXPECT_EQ(vorn_engine_import_file(e.engine, nullptr, 1), nullptr);
         // A path with bad bytes appended is refused before any reading, so userWords stays 0.
         EXPECT_EQ(vorn_engine_import_file(e.engine, (path + kBadUtf8).c_str(), 1), nullptr);
         EXPECT_NE(take(vorn_engine_get_stats_json(e.engine)).find("\"userWords\":0"), std::string::npos);
       }},
      {"engine_export_user_tsv", [](Env&) { EXPECT_EQ(vorn_engine_export_user_tsv(nullptr), nullptr); }},
      {"engine_flush_user_dict", [](Env&) { EXPECT_FALSE(vorn_engine_flush_user_dict(nullptr)); }},
      {"engine_reset_user_dict", [](Env&) { EXPECT_FALSE(vorn_engine_reset_user_dict(nullptr)); }},
      {"engine_reload_custom_phrases", [](Env& e) {
         EXPECT_FALSE(vorn_engine_reload_custom_phrases(nullptr, "nh\t你好\n"));
         EXPECT_FALSE(vorn_engine_reload_custom_phrases(e.engine, nullptr));
         EXPECT_FALSE(vorn_engine_reload_custom_phrases(e.engine, "nh\t\xFF\n"));
         // None of the refused reloads changed the phrase set, so customPhrases stays 0.
         EXPECT_NE(take(vorn_engine_get_stats_json(e.engine)).find("\"customPhrases\":0"), std::string::npos);
       }},
      // ---- Session functions.
      {"session_new", [](Env&) { EXPECT_EQ(vorn_session_new(nullptr), nullptr); }},
      {"session_free", [](Env&) { vorn_session_free(nullptr); }},
      {"session_activate", [](Env& e) {
         EXPECT_FALSE(vorn_session_activate(nullptr, "com.example", &e.result));
         EXPECT_FALSE(vorn_session_activate(e.session, "com.example", nullptr));
         EXPECT_TRUE(e.result_untouched());
         // The two exceptions: a missing or broken identifier is the empty one.
         VornKeyResult r{};
         EXPECT_TRUE(vorn_session_activate(e.session, nullptr, &r));
         // A NULL identifier still activates the session, with empty preedit text.
         EXPECT_STREQ(r.preedit_text, "");
         EXPECT_TRUE(vorn_session_activate(e.session, kBadUtf8, &r));
         EXPECT_EQ(r.consumed, 0);
       }},
      {"session_deactivate", [](Env&) { EXPECT_EQ(vorn_session_deactivate(nullptr), nullptr); }},
      {"session_reset", [](Env&) { vorn_session_reset(nullptr); }},
      {"session_process_key", [](Env& e) {
         EXPECT_FALSE(vorn_session_process_key(nullptr, &e.event, &e.result));
         EXPECT_FALSE(vorn_session_process_key(e.session, nullptr, &e.result));
         EXPECT_FALSE(vorn_session_process_key(e.session, &e.event, nullptr));
         EXPECT_TRUE(e.result_untouched());
         // A total of 0 shows that the refused 'n' never reached the session.
         EXPECT_EQ(vorn_session_total_candidates(e.session), 0u) << "a refused key was handled";
       }},
      {"session_select_candidate", [](Env& e) {
         EXPECT_FALSE(vorn_session_select_candidate(nullptr, 0, &e.result));
         EXPECT_FALSE(vorn_session_select_candidate(e.session, 0, nullptr));
         EXPECT_TRUE(e.result_untouched());
       }},
      {"session_select_candidate_at", [](Env& e) {
         EXPECT_FALSE(vorn_session_select_candidate_at(nullptr, 0, &e.result));
         EXPECT_FALSE(vorn_session_select_candidate_at(e.session, 0, nullptr));
         EXPECT_TRUE(e.result_untouched());
       }},
      {"session_suppress_candidate_at", [](Env& e) {
         EXPECT_FALSE(vorn_session_suppress_candidate_at(nullptr, 0, &e.result));
         EXPECT_FALSE(vorn_session_suppress_candidate_at(e.session, 0, nullptr));
         EXPECT_TRUE(e.result_untouched());
       }},
      {"session_step_page", [](Env& e) {
         EXPECT_FALSE(vorn_session_step_page(nullptr, true, &e.result));
         EXPECT_FALSE(vorn_session_step_page(e.session, true, nullptr));
         EXPECT_TRUE(e.result_untouched());
       }},
      {"session_move_caret", [](Env& e) {
         EXPECT_FALSE(vorn_session_move_caret(nullptr, -1, false, &e.result));
         EXPECT_FALSE(vorn_session_move_caret(e.session, -1, false, nullptr));
         EXPECT_TRUE(e.result_untouched());
       }},
      {"session_toggle_input_mode", [](Env& e) {
         EXPECT_FALSE(vorn_session_toggle_input_mode(nullptr, &e.result));
         EXPECT_FALSE(vorn_session_toggle_input_mode(e.session, nullptr));
         EXPECT_TRUE(e.result_untouched());
         VornKeyResult r{};
         ASSERT_TRUE(vorn_session_process_key(e.session, &e.event, &r));
         // A typed 'n' after the refused toggles still reports ascii_mode 0.
         EXPECT_EQ(r.ascii_mode, 0) << "a refused toggle switched the mode";
       }},
      {"session_toggle_charset", [](Env& e) {
         const std::string before = e.config();
         EXPECT_FALSE(vorn_session_toggle_charset(nullptr, &e.result));
         EXPECT_FALSE(vorn_session_toggle_charset(e.session, nullptr));
         EXPECT_TRUE(e.result_untouched());
         // Toggles on the session would show in the engine's settings text, so an unchanged text
         // shows that nothing was toggled.
         EXPECT_EQ(e.config(), before);
       }},
      {"session_toggle_punctuation", [](Env& e) {
         const std::string before = e.config();
         EXPECT_FALSE(vorn_session_toggle_punctuation(nullptr, &e.result));
         EXPECT_FALSE(vorn_session_toggle_punctuation(e.session, nullptr));
         EXPECT_TRUE(e.result_untouched());
         EXPECT_EQ(e.config(), before);
       }},
      {"session_set_t9", [](Env&) { vorn_session_set_t9(nullptr, true); }},
      {"session_get_t9_syllables_json",
       [](Env&) { EXPECT_EQ(vorn_session_get_t9_syllables_json(nullptr), nullptr); }},
      {"session_filter_t9_syllable", [](Env& e) {
         EXPECT_FALSE(vorn_session_filter_t9_syllable(nullptr, "ni", &e.result));
         EXPECT_FALSE(vorn_session_filter_t9_syllable(e.session, "ni", nullptr));
         EXPECT_TRUE(e.result_untouched());
         // The exception: a missing or broken syllable removes the filter.
         VornKeyResult r{};
         EXPECT_TRUE(vorn_session_filter_t9_syllable(e.session, nullptr, &r));
         EXPECT_TRUE(vorn_session_filter_t9_syllable(e.session, kBadUtf8, &r));
       }},
      {"session_peek_candidates", [](Env& e) {
         // n starts at 77 so the check shows the call writes 0 when it refuses.
         std::uint32_t n = 77;
         EXPECT_EQ(vorn_session_peek_candidates(nullptr, 0, 5, &n), nullptr);
         EXPECT_EQ(n, 0u);
         VornKeyResult r{};
         ASSERT_TRUE(vorn_session_process_key(e.session, &e.event, &r));
         VornKeyEvent i = e.keys.ch('i');
         ASSERT_TRUE(vorn_session_process_key(e.session, &i, &r));
         n = 77;
         // Asking for zero pairs gives NULL and a count of 0, even though typing "ni" produced
         // candidates.
         EXPECT_EQ(vorn_session_peek_candidates(e.session, 0, 0, &n), nullptr);
         EXPECT_EQ(n, 0u);
         // No count pointer: the pairs still come back.
         EXPECT_NE(vorn_session_peek_candidates(e.session, 0, 5, nullptr), nullptr);
       }},
      {"session_total_candidates", [](Env&) { EXPECT_EQ(vorn_session_total_candidates(nullptr), 0u); }},
      {"string_free", [](Env&) { vorn_string_free(nullptr); }},
  };
  return table;
}

// gtest finds PrintTo by argument-dependent lookup in this namespace and prints the case name
// instead of the object's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class NullArguments : public ::testing::TestWithParam<Case> {};

// Each case gets its own Env, so a case that changes the engine or session leaves the other cases
// unaffected.
TEST_P(NullArguments, DoNothingAndReturnTheEmptyAnswer) {
  Env env;
  ASSERT_NE(env.engine, nullptr);
  ASSERT_NE(env.session, nullptr);
  GetParam().check(env);
}

// Test names come from each row's name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryFunction, NullArguments, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The table names every exported function: 32 rows, one per function.
TEST(NullArguments, TableCoversEveryFunction) { EXPECT_EQ(cases().size(), 32u); }

}  // namespace
}  // namespace vorn::ffi_test
