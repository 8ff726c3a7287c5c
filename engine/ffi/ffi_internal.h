// The C interface's handles and the helpers its exported functions share:
// the session's text pools, the conversion of a session outcome into a
// VornKeyResult, owned strings, text arguments and the JSON answers.
//
// Nothing here is exported: the shared library is built with hidden
// visibility and exports only the functions of vorn_engine.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/candidate.h"
#include "core/engine_core.h"
#include "core/keymap.h"
#include "core/session.h"
#include "vorn_engine.h"

// An engine handle: one shared reference to the engine core.
struct VornEngine {
  std::shared_ptr<vorn::VornEngineCore> core;
};

namespace vorn::ffi {

// NUL-terminated texts packed back to back in one buffer. Texts are added
// first (by offset) and addressed only once the pool stops growing, so no
// pointer handed out is ever moved by a later addition.
class TextPool {
 public:
  // Forgets every text and frees the buffer: a pointer lent before is then
  // a dangling one, which AddressSanitizer reports if a caller reads it.
  void release() {
    std::string().swap(bytes_);
    count_ = 0;
  }
  // Copies `text` with every NUL byte removed, then a terminating NUL;
  // returns the copy's offset.
  std::size_t add(std::string_view text);
  // The text at an offset `add` returned, valid until the next add or clear.
  const char* at(std::size_t offset) const { return bytes_.data() + offset; }
  std::size_t count() const { return count_; }
  void reserve(std::size_t bytes) { bytes_.reserve(bytes); }

 private:
  std::string bytes_;
  std::size_t count_ = 0;
};

// One set of texts and candidate pairs lent to the caller.
struct LentTexts {
  TextPool texts;
  std::vector<VornCandidatePair> pairs;
  std::vector<std::pair<std::size_t, std::size_t>> pair_offsets;  // scratch: text, comment

  void release() {
    texts.release();
    std::vector<VornCandidatePair>().swap(pairs);
    pair_offsets.clear();
  }
  void reserve(std::size_t texts_hint, std::size_t pairs_hint);
  // Copies each {text, comment} into the pool and builds the pair array.
  template <typename Range>
  void add_pairs(const Range& candidates) {
    for (const auto& c : candidates) {
      const std::size_t t = texts.add(c.text);
      const std::size_t k = texts.add(c.comment);
      pair_offsets.emplace_back(t, k);
    }
  }
  // Resolves the pair offsets into pointers; call once every text is added.
  void resolve_pairs();
};

// Double-buffered lent texts: a new answer is built in the spare set, and
// only when it is complete does it replace the current one. A failure while
// building (out of memory) therefore leaves the previous answer's texts
// valid and the caller's structure untouched.
class LentTextsSwap {
 public:
  LentTextsSwap(std::size_t texts_hint, std::size_t pairs_hint);
  // The spare set, emptied and sized by the hints, to build the next answer in.
  LentTexts& begin_next();
  // Makes the spare set current and frees the previous texts.
  void commit() noexcept;
  const LentTexts& current() const { return sets_[active_]; }

 private:
  LentTexts sets_[2];
  int active_ = 0;
  std::size_t texts_hint_;
  std::size_t pairs_hint_;
};

// Runs `f` and returns its result, or `fallback` when it throws: no C++
// exception ever leaves an exported function.
template <typename R, typename F>
R guarded(R fallback, F&& f) noexcept {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    return fallback;
  }
}
template <typename F>
void guarded_void(F&& f) noexcept {
  try {
    std::forward<F>(f)();
  } catch (...) {
  }
}

// Text of a C string argument: nullopt for NULL or text that is not UTF-8.
std::optional<std::string_view> text_arg(const char* s);

// `text` as an owned NUL-terminated heap string for vorn_string_free; NULL
// when it holds a NUL byte or memory runs out.
char* into_c_string(std::string_view text);

// The C key event's fields, as the key normalisation takes them.
RawKeyEvent raw_key_event(const VornKeyEvent& event);

// Appends `text` as a JSON string (UTF-8 kept, control characters escaped).
void append_json_string(std::string& out, std::string_view text);
// The numbers turned into JSON by vorn_engine_get_stats_json.
std::string stats_json(const EngineStats& stats);
// A JSON array of strings.
std::string string_array_json(std::span<const std::string> items);

// The import of a word list into the engine's user lexicon; the import
// result JSON.
std::string import_file(VornEngineCore& core, std::string_view path, std::uint64_t timestamp_ms);

}  // namespace vorn::ffi

// A session handle: the input session with the texts lent by its last result
// and by its last peek.
struct VornSession {
  explicit VornSession(std::shared_ptr<vorn::VornEngineCore> core);

  // Converts an outcome into `out`: the new texts replace the previous
  // result's, which become invalid. On failure (out of memory) nothing is
  // written and the previous texts stay valid.
  void fill_result(const vorn::KeyOutcome& outcome, VornKeyResult* out);

  vorn::InputSession session;
  vorn::ffi::LentTextsSwap result;
  vorn::ffi::LentTextsSwap peek;
};
