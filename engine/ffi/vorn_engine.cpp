// The exported engine functions (vorn_engine_*) and vorn_string_free.
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "ffi_internal.h"
#include "pinyin/fuzzy.h"

using vorn::ffi::guarded;
using vorn::ffi::guarded_void;
using vorn::ffi::into_c_string;
using vorn::ffi::text_arg;

// The header's fuzzy-sound numbers are the engine's own.
static_assert(VORN_FUZZY_Z_ZH == vorn::FuzzyFlags::Z_ZH.bits);
// Each header fuzzy-sound constant must equal the engine's own bit, so flag masks pass through the
// C interface unconverted; a mismatch stops the build.
static_assert(VORN_FUZZY_C_CH == vorn::FuzzyFlags::C_CH.bits);
static_assert(VORN_FUZZY_S_SH == vorn::FuzzyFlags::S_SH.bits);
static_assert(VORN_FUZZY_N_L == vorn::FuzzyFlags::N_L.bits);
static_assert(VORN_FUZZY_F_H == vorn::FuzzyFlags::F_H.bits);
static_assert(VORN_FUZZY_R_L == vorn::FuzzyFlags::R_L.bits);
static_assert(VORN_FUZZY_K_G == vorn::FuzzyFlags::K_G.bits);
static_assert(VORN_FUZZY_AN_ANG == vorn::FuzzyFlags::AN_ANG.bits);
static_assert(VORN_FUZZY_EN_ENG == vorn::FuzzyFlags::EN_ENG.bits);
static_assert(VORN_FUZZY_IN_ING == vorn::FuzzyFlags::IN_ING.bits);
static_assert(VORN_FUZZY_IAN_IANG == vorn::FuzzyFlags::IAN_IANG.bits);
static_assert(VORN_FUZZY_UAN_UANG == vorn::FuzzyFlags::UAN_UANG.bits);
// The combined mask must also match, so a caller's VORN_FUZZY_ALL means exactly the engine's full
// set.
static_assert(VORN_FUZZY_ALL == vorn::FuzzyFlags::kAll);

namespace {

// Why the calling thread's last vorn_engine_new failed; empty after a success.
thread_local std::string t_creation_error;

}  // namespace

extern "C" {

// Returns a new handle or NULL; on NULL, errno holds the cause and vorn_engine_creation_error on
// the same thread returns the message.
VornEngine* vorn_engine_new(const char* dict_path, const char* user_dir) {
  // The cause, told by errno once everything built so far is released (a
  // destructor may set errno on its way).
  int cause = EINVAL;
  // Declared outside the guarded body so the message written inside can be copied into the
  // thread-local slot afterwards.
  std::string why;  // allocated only inside the guards
  VornEngine* engine = guarded<VornEngine*>(nullptr, [&]() -> VornEngine* {
    auto dict = text_arg(dict_path);
    auto dir = text_arg(user_dir);
    // Missing or non-UTF-8 arguments keep errno at the initial EINVAL.
    if (!dict || !dir) {
      why = "the dictionary path or the user directory is missing or not valid UTF-8";
      return nullptr;
    }
    auto core = vorn::VornEngineCore::create(*dict, *dir, &why);
    if (!core) {
      // A user directory already in use gives EWOULDBLOCK, so callers can tell it from other load
      // failures, which give EIO.
      cause = core.error().detail() == vorn::engine_core::kUserDirInUse ? EWOULDBLOCK : EIO;
      return nullptr;
    }
    return new VornEngine{std::move(core).value()};
  });
  // Runs on success too, so a stale message from an earlier failed call on this thread is cleared.
  guarded_void([&] {
    t_creation_error.clear();  // stays empty should the copy below fail
    // A NULL result with no message only happens when the body was cut short, so that case is
    // reported as out of memory.
    if (engine == nullptr) t_creation_error = why.empty() ? std::string("out of memory") : std::move(why);
  });
  if (engine == nullptr) errno = cause;
  return engine;
}

char* vorn_engine_creation_error(void) {
  return guarded<char*>(nullptr, [&]() -> char* {
    // After a successful vorn_engine_new the slot is empty, so this returns NULL rather than an
    // empty string.
    if (t_creation_error.empty()) return nullptr;
    return into_c_string(t_creation_error);
  });
}

char* vorn_engine_get_load_warnings(VornEngine* engine) {
  return guarded<char*>(nullptr, [&]() -> char* {
    if (engine == nullptr) return nullptr;
    std::string text;
    // Each warning gets its own trailing newline, so warnings "a" and "b" give "a\nb\n".
    for (const std::string& line : engine->core->load_warnings()) text += line + "\n";
    return into_c_string(text);
  });
}

// Freeing NULL does nothing.
void vorn_engine_free(VornEngine* engine) {
  if (engine == nullptr) return;
  // The final compaction's error is dropped; the handle goes either way.
  guarded_void([&] { (void)engine->core->shutdown(); });
  // Runs even when shutdown fails inside the guard, so the handle is always released.
  delete engine;
}

char* vorn_engine_get_config_json(VornEngine* engine) {
  return guarded<char*>(nullptr, [&]() -> char* {
    if (engine == nullptr) return nullptr;
    return into_c_string(engine->core->config_json());
  });
}

bool vorn_engine_set_config_json(VornEngine* engine, const char* json) {
  return guarded(false, [&] {
    auto text = text_arg(json);
    // A NULL engine and an unusable JSON text both answer false without touching the settings.
    if (engine == nullptr || !text) return false;
    return engine->core->set_config_json(*text);
  });
}

char* vorn_engine_get_stats_json(VornEngine* engine) {
  return guarded<char*>(nullptr, [&]() -> char* {
    if (engine == nullptr) return nullptr;
    return into_c_string(vorn::ffi::stats_json(engine->core->stats()));
  });
}

char* vorn_engine_import_file(VornEngine* engine, const char* path, uint64_t timestamp_ms) {
  return guarded<char*>(nullptr, [&]() -> char* {
    auto text = text_arg(path);
    if (engine == nullptr || !text) return nullptr;
    return into_c_string(vorn::ffi::import_file(*engine->core, *text, timestamp_ms));
  });
}

char* vorn_engine_export_user_tsv(VornEngine* engine) {
  return guarded<char*>(nullptr, [&]() -> char* {
    if (engine == nullptr) return nullptr;
    const std::string text =
        engine->core->with_lexicon_read([](const vorn::UserLexicon& lexicon) { return lexicon.export_tsv(); });
    return into_c_string(text);
  });
}

bool vorn_engine_flush_user_dict(VornEngine* engine) {
  return guarded(false, [&] {
    if (engine == nullptr) return false;
    return engine->core->with_lexicon_write([](vorn::UserLexicon& lexicon) { return lexicon.compact().ok(); });
  });
}

bool vorn_engine_reset_user_dict(VornEngine* engine) {
  return guarded(false, [&] {
    if (engine == nullptr) return false;
    return engine->core->with_lexicon_write([](vorn::UserLexicon& lexicon) { return lexicon.reset().ok(); });
  });
}

// Once both arguments are valid, the answer is true, because the reload reports no outcome.
bool vorn_engine_reload_custom_phrases(VornEngine* engine, const char* tsv_text) {
  return guarded(false, [&] {
    auto text = text_arg(tsv_text);
    if (engine == nullptr || !text) return false;
    engine->core->reload_custom_phrases_tsv(*text);
    return true;
  });
}

// Texts from these functions are released with std::free, so they must come from the C allocator;
// NULL is a no-op.
void vorn_string_free(char* text) { std::free(text); }

}  // extern "C"
