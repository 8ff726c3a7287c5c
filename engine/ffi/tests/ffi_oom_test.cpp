// No C++ exception leaves the C interface, even when memory runs out: each
// function is called with the n-th allocation of the calling thread failing,
// for every n until the call gets through. A failed call answers false or
// NULL, leaves the caller's result structure as it was and the previous
// result's texts readable, and the handles keep working afterwards.
//
// The global operator new of this test program fails on request; the shared
// library's allocations go through it as well. Left out are the calls whose
// work builds JSON values with the JSON library (reading and writing the
// settings, the user lexicon's log records and snapshot, so also import,
// flush and committing a candidate): its values allocate inside their
// destructors, where a failure ends the process whatever the caller does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include "ffi_test_util.h"

// AddressSanitizer brings its own allocator, which a replaced operator new
// would only partly take over; these tests run in the other builds.
#if defined(__SANITIZE_ADDRESS__)
#define VORN_OOM_TESTS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_OOM_TESTS 0
#endif
#endif
#ifndef VORN_OOM_TESTS
#define VORN_OOM_TESTS 1
#endif

namespace {

thread_local long g_fail_countdown = 0;  // 0: never fail
thread_local bool g_failed = false;

[[maybe_unused]] void* allocate(std::size_t size) {
  if (g_fail_countdown > 0 && --g_fail_countdown == 0) {
    g_failed = true;
    throw std::bad_alloc();
  }
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace

#if VORN_OOM_TESTS
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace vorn::ffi_test {
namespace {

constexpr long kMaxAttempts = 20000;

// Calls `call` with the n-th allocation failing, n = 1, 2, ... until a call
// needs fewer allocations than that. `check` runs after each call, with
// allocations working again, told whether one failed. Returns the number of
// calls that saw a failed allocation.
long exhaust(const char* what, const std::function<void()>& call,
             const std::function<void(bool failed)>& check = {}) {
  long failures = 0;
  for (long n = 1; n <= kMaxAttempts; ++n) {
    g_failed = false;
    g_fail_countdown = n;
    bool escaped = false;
    try {
      call();
    } catch (...) {
      escaped = true;
    }
    g_fail_countdown = 0;
    if (escaped) {
      ADD_FAILURE() << what << ": an exception left the C interface at allocation " << n;
      return failures;
    }
    const bool failed = g_failed;
    if (check) check(failed);
    if (!failed) return failures;
    ++failures;
  }
  ADD_FAILURE() << what << ": still failing after " << kMaxAttempts << " allocations";
  return failures;
}

TEST(OutOfMemory, EngineFunctionsFailCleanly) {
  if (!VORN_OOM_TESTS) GTEST_SKIP() << "the allocator cannot be replaced under AddressSanitizer";
  TempDir dir;
  const std::string user = dir.str("user");
  const std::string dict = tiny_dict_path();
  EXPECT_GT(exhaust("vorn_engine_new", [&] { vorn_engine_free(vorn_engine_new(dict.c_str(), user.c_str())); }), 0);

  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), user.c_str());
  ASSERT_NE(engine, nullptr);
  const std::string words = dir.str("words.txt");
  write_file(words, "测试\tce shi\t5\n词语\tci yu\t10\n");
  take(vorn_engine_import_file(engine, words.c_str(), 1));

  EXPECT_GT(exhaust("get_stats_json", [&] { vorn_string_free(vorn_engine_get_stats_json(engine)); }), 0);
  EXPECT_GT(exhaust("export_user_tsv", [&] { vorn_string_free(vorn_engine_export_user_tsv(engine)); }), 0);
  EXPECT_GT(exhaust("reload_custom_phrases", [&] { vorn_engine_reload_custom_phrases(engine, "dz\t地址\n"); }), 0);

  // Still whole: the phrases took, the words are there.
  EXPECT_NE(take(vorn_engine_get_stats_json(engine)).find("\"customPhrases\":1"), std::string::npos);
  EXPECT_NE(take(vorn_engine_export_user_tsv(engine)).find("词语\tci yu"), std::string::npos);
  vorn_engine_free(engine);
}

TEST(OutOfMemory, SessionCallsKeepThePreviousResult) {
  if (!VORN_OOM_TESTS) GTEST_SKIP() << "the allocator cannot be replaced under AddressSanitizer";
  TempDir dir;
  VornEngine* engine = vorn_engine_new(tiny_dict_path().c_str(), dir.str("user").c_str());
  ASSERT_NE(engine, nullptr);
  VornSession* session = nullptr;
  exhaust("session_new", [&] {
    vorn_session_free(session);
    session = vorn_session_new(engine);
  });
  ASSERT_NE(session, nullptr);

  Keys keys;
  VornKeyResult previous{};
  for (char c : std::string_view("nih")) {
    VornKeyEvent e = keys.ch(c);
    ASSERT_TRUE(vorn_session_process_key(session, &e, &previous));
  }
  ResultCopy previous_copy = copy_result(previous);

  // One call under failing allocations: on false the structure is untouched
  // and the last result filled still reads the same; a success becomes the
  // last result.
  auto attempt = [&](const char* what, const std::function<bool(VornKeyResult*)>& call) {
    VornKeyResult out;
    bool ok = false;
    exhaust(
        what,
        [&] {
          std::memset(&out, 0x5A, sizeof out);
          ok = call(&out);
        },
        [&](bool) {
          if (ok) {
            ASSERT_NE(out.preedit_text, nullptr) << what;
            previous = out;
            previous_copy = copy_result(out);
            return;
          }
          const auto* p = reinterpret_cast<const unsigned char*>(&out);
          for (std::size_t i = 0; i < sizeof out; ++i) ASSERT_EQ(p[i], 0x5A) << what << " wrote byte " << i;
          const ResultCopy now = copy_result(previous);
          EXPECT_EQ(now.preedit, previous_copy.preedit) << what;
          EXPECT_EQ(now.candidates, previous_copy.candidates) << what;
        });
  };
  VornKeyEvent a = keys.ch('a');
  attempt("process_key", [&](VornKeyResult* out) { return vorn_session_process_key(session, &a, out); });
  attempt("step_page", [&](VornKeyResult* out) { return vorn_session_step_page(session, true, out); });
  attempt("toggle_charset", [&](VornKeyResult* out) { return vorn_session_toggle_charset(session, out); });
  attempt("toggle_input_mode", [&](VornKeyResult* out) { return vorn_session_toggle_input_mode(session, out); });
  attempt("move_caret", [&](VornKeyResult* out) { return vorn_session_move_caret(session, -1, false, out); });
  attempt("activate", [&](VornKeyResult* out) { return vorn_session_activate(session, "com.example", out); });

  exhaust("peek", [&] {
    std::uint32_t n = 0;
    vorn_session_peek_candidates(session, 0, 10, &n);
  });
  exhaust("keypad_json", [&] { vorn_string_free(vorn_session_get_t9_syllables_json(session)); });
  exhaust("deactivate", [&] { vorn_string_free(vorn_session_deactivate(session)); });

  // The session still types and commits.
  VornKeyResult r{};
  for (char c : std::string_view("nihao")) {
    VornKeyEvent e = keys.ch(c);
    ASSERT_TRUE(vorn_session_process_key(session, &e, &r));
  }
  EXPECT_STREQ(r.preedit_text, "ni'hao");
  VornKeyEvent space = keys.space();
  ASSERT_TRUE(vorn_session_process_key(session, &space, &r));
  EXPECT_STREQ(r.commit_text, "你好");
  vorn_session_free(session);
  vorn_engine_free(engine);
}

}  // namespace
}  // namespace vorn::ffi_test
