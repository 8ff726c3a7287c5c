// The exported session functions (vorn_session_*) and the conversion of a
// session outcome into a VornKeyResult.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/checked.h"
#include "ffi_internal.h"

using vorn::ffi::guarded;
using vorn::ffi::guarded_void;
using vorn::ffi::text_arg;

namespace {

// Starting sizes of the pools: texts and pairs of a result, of a peek.
constexpr std::size_t kResultTexts = 32;
constexpr std::size_t kResultPairs = 16;
// The peek pool is kept apart from the result pool, so a peek never replaces the texts and pairs
// that the last VornKeyResult points into.
constexpr std::size_t kPeekTexts = 64;
constexpr std::size_t kPeekPairs = 32;

// Keeps only the low 32 bits, with no capping: 0x1'0000'0005 becomes 5.
constexpr std::uint32_t low32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// Runs one session operation that answers with a result: true exactly when
// both pointers are set and the result was filled.
template <typename Op>
bool with_result(VornSession* session, VornKeyResult* out, Op&& op) {
  return guarded(false, [&] {
    // A null session or result returns false before op runs, so the session's state does not
    // change and *out is not written.
    if (session == nullptr || out == nullptr) return false;
    const vorn::KeyOutcome outcome = std::forward<Op>(op)(session->session);
    // After this call *out points into texts and pairs held by session->result, not into memory
    // the caller owns.
    session->fill_result(outcome, out);
    return true;
  });
}

}  // namespace

// The core is shared with the engine it came from and with every other session made from it; each
// pool starts at the sizes above.
VornSession::VornSession(std::shared_ptr<vorn::VornEngineCore> core)
    : session(std::move(core)), result(kResultTexts, kResultPairs), peek(kPeekTexts, kPeekPairs) {}

// Every text and pair of the outcome goes into the next slot of the result pool before any field
// of *out is written, so anything that throws while adding leaves the caller's structure as it
// was.
void VornSession::fill_result(const vorn::KeyOutcome& outcome, VornKeyResult* out) {
  vorn::ffi::LentTexts& next = result.begin_next();
  std::optional<std::size_t> commit;
  // The commit and the badge are added only when present; when absent, their pointer fields below
  // are set to null.
  if (outcome.commit) commit = next.texts.add(*outcome.commit);
  const std::size_t preedit = next.texts.add(outcome.preedit);
  std::optional<std::size_t> badge;
  if (outcome.badge) badge = next.texts.add(*outcome.badge);
  // resolve_pairs runs after every candidate is added and before pairs.data() is handed out below.
  next.add_pairs(outcome.candidates);
  next.resolve_pairs();

  // Everything below only stores numbers and pointers: it cannot fail. The
  // padding bytes of the caller's structure are not written.
  out->consumed = outcome.consumed ? 1 : 0;
  out->has_commit = commit ? 1 : 0;
  out->commit_text = commit ? next.texts.at(*commit) : nullptr;
  out->preedit_text = next.texts.at(preedit);
  out->preedit_caret_utf16 = outcome.caret;
  // When there are no candidates the pointer is null, not the data() of an empty vector.
  out->candidates = next.pairs.empty() ? nullptr : next.pairs.data();
  // The candidate count goes through saturating_cast, while the page fields below keep only their
  // low 32 bits.
  out->candidate_count = vorn::saturating_cast<std::uint32_t>(next.pairs.size());
  out->highlighted_index = low32(outcome.highlighted_in_page);
  out->page_index = low32(outcome.page_index);
  out->total_pages = low32(outcome.total_pages);
  out->has_prev_page = outcome.has_prev_page ? 1 : 0;
  out->has_next_page = outcome.has_next_page ? 1 : 0;
  // ascii_mode comes from english_mode; english_punct and traditional copy punctuation_mode and
  // charset as they are.
  out->ascii_mode = outcome.english_mode ? 1 : 0;
  out->english_punct = outcome.punctuation_mode;
  out->traditional = outcome.charset;
  out->hud_badge = badge ? next.texts.at(*badge) : nullptr;
  result.commit();
}

extern "C" {

// Returns null for a null engine; otherwise a new session that the caller releases with
// vorn_session_free.
VornSession* vorn_session_new(VornEngine* engine) {
  return guarded<VornSession*>(nullptr, [&]() -> VornSession* {
    if (engine == nullptr) return nullptr;
    return new VornSession(engine->core);
  });
}

// Deleting null does nothing, so a null session may be passed here. The shared core stays alive as
// long as any session or engine holds it.
void vorn_session_free(VornSession* session) { delete session; }

bool vorn_session_activate(VornSession* session, const char* client_id, VornKeyResult* out) {
  // A missing or non-UTF-8 identifier is the empty one.
  const std::string_view id = text_arg(client_id).value_or(std::string_view());
  return with_result(session, out, [&](vorn::InputSession& s) { return s.on_activate(id); });
}

// Returns the text that was still pending when the session was left, made by into_c_string, or
// null when nothing was pending or the session is null.
char* vorn_session_deactivate(VornSession* session) {
  return guarded<char*>(nullptr, [&]() -> char* {
    if (session == nullptr) return nullptr;
    const std::optional<std::string> pending = session->session.on_deactivate();
    if (!pending) return nullptr;
    return vorn::ffi::into_c_string(*pending);
  });
}

void vorn_session_reset(VornSession* session) {
  guarded_void([&] {
    // A null session is ignored, and no result is filled.
    if (session != nullptr) session->session.reset_composition();
  });
}

bool vorn_session_process_key(VornSession* session, const VornKeyEvent* event, VornKeyResult* out) {
  // A null event returns false here, before with_result runs, and *out is not touched.
  if (event == nullptr) return false;
  return with_result(session, out, [&](vorn::InputSession& s) {
    return s.process_key(vorn::keymap::normalize_key_event(vorn::ffi::raw_key_event(*event)));
  });
}

// index_in_page counts within the page on show; the _at variants below take an index over all
// candidates.
bool vorn_session_select_candidate(VornSession* session, uint32_t index_in_page, VornKeyResult* out) {
  return with_result(session, out,
                     [&](vorn::InputSession& s) { return s.select_candidate_in_page(index_in_page); });
}

bool vorn_session_select_candidate_at(VornSession* session, uint32_t global_index, VornKeyResult* out) {
  return with_result(session, out, [&](vorn::InputSession& s) { return s.commit_candidate_at(global_index); });
}

bool vorn_session_suppress_candidate_at(VornSession* session, uint32_t global_index, VornKeyResult* out) {
  return with_result(session, out,
                     [&](vorn::InputSession& s) { return s.suppress_candidate_global(global_index); });
}

bool vorn_session_step_page(VornSession* session, bool forward, VornKeyResult* out) {
  return with_result(session, out, [&](vorn::InputSession& s) { return s.step_page(forward); });
}

bool vorn_session_move_caret(VornSession* session, int32_t delta, bool by_syllable, VornKeyResult* out) {
  return with_result(session, out, [&](vorn::InputSession& s) { return s.move_caret(delta, by_syllable); });
}

bool vorn_session_toggle_input_mode(VornSession* session, VornKeyResult* out) {
  return with_result(session, out, [](vorn::InputSession& s) { return s.toggle_input_mode(); });
}

bool vorn_session_toggle_charset(VornSession* session, VornKeyResult* out) {
  return with_result(session, out, [](vorn::InputSession& s) { return s.toggle_charset(); });
}

bool vorn_session_toggle_punctuation(VornSession* session, VornKeyResult* out) {
  return with_result(session, out, [](vorn::InputSession& s) { return s.toggle_punctuation_mode(); });
}

// Switches the keypad mode without filling a result; a null session is ignored.
void vorn_session_set_t9(VornSession* session, bool enabled) {
  guarded_void([&] {
    if (session != nullptr) session->session.set_keypad_mode(enabled);
  });
}

// The keypad's syllables as a JSON array of strings, or null for a null session.
char* vorn_session_get_t9_syllables_json(VornSession* session) {
  return guarded<char*>(nullptr, [&]() -> char* {
    if (session == nullptr) return nullptr;
    const std::vector<std::string> syllables = session->session.keypad_syllables();
    return vorn::ffi::into_c_string(vorn::ffi::string_array_json(syllables));
  });
}

bool vorn_session_filter_t9_syllable(VornSession* session, const char* syllable, VornKeyResult* out) {
  // A missing or non-UTF-8 syllable removes the filter.
  const std::optional<std::string_view> text = text_arg(syllable);
  return with_result(session, out, [&](vorn::InputSession& s) { return s.filter_keypad_syllable(text); });
}

const VornCandidatePair* vorn_session_peek_candidates(VornSession* session, uint32_t start, uint32_t count,
                                                      uint32_t* out_count) {
  // *out_count is set to 0 first, so every null return below leaves it at 0.
  if (out_count != nullptr) *out_count = 0;
  return guarded<const VornCandidatePair*>(nullptr, [&]() -> const VornCandidatePair* {
    // A zero count asks for nothing: null comes back and the peek pool is left as it was.
    if (session == nullptr || count == 0) return nullptr;
    vorn::ffi::LentTexts& next = session->peek.begin_next();
    next.add_pairs(session->session.candidates_range(start, count));
    next.resolve_pairs();
    session->peek.commit();
    // current() is read after commit, and the pointer returned points into the peek pool, not into
    // the pool that the fields of a VornKeyResult point into.
    const vorn::ffi::LentTexts& current = session->peek.current();
    if (current.pairs.empty()) return nullptr;
    // The count given back is the number of pairs actually kept, not the count that was asked for.
    if (out_count != nullptr) *out_count = vorn::saturating_cast<std::uint32_t>(current.pairs.size());
    return current.pairs.data();
  });
}

uint32_t vorn_session_total_candidates(VornSession* session) {
  // A null session gives 0, and the count is capped by saturating_cast.
  if (session == nullptr) return 0;
  return vorn::saturating_cast<std::uint32_t>(session->session.candidate_count());
}

}  // extern "C"
