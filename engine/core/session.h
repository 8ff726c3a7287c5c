// The input session: the per-client state machine that turns normalised key
// events into a composition, a candidate list with pages, and committed text.
//
// One session serves one client at a time and is used by one thread at a
// time. Everything it shares with the other sessions of its engine (the
// dictionary, the user lexicon, the configuration and the memory of rejected
// candidates) sits in the engine core, whose locks it takes one at a time and
// never across a decode.
//
// Positions inside the raw composition are byte offsets; the caret shown to
// the client is counted in UTF-16 code units of the preedit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/candidate.h"
#include "core/candidate_pager.h"
#include "core/composition.h"
#include "core/config.h"
#include "core/keymap.h"
#include "core/punctuation.h"
#include "pinyin/syllable.h"

namespace vorn {

class VornEngineCore;
class LatticeDecoder;

// One candidate of the page on show.
struct CandidateView {
  std::string text;
  std::string comment;
  std::uint64_t index_in_page = 0;  // 0 for the first candidate of the page
  bool operator==(const CandidateView&) const = default;
};

// What every session operation answers.
struct KeyOutcome {
  std::string preedit;                   // locked segments' texts, then the raw part
  std::vector<CandidateView> candidates;  // the current page
  std::optional<std::string> commit;      // text to insert into the client
  std::optional<std::string> badge;       // status badge text
  std::uint64_t highlighted_in_page = 0;
  std::uint64_t page_index = 0;   // 0-based
  std::uint64_t total_pages = 0;  // 0 without candidates
  std::uint32_t caret = 0;        // in the preedit, in UTF-16 code units
  bool consumed = false;          // the client must not see the key
  bool has_prev_page = false;
  bool has_next_page = false;
  bool english_mode = false;
  std::uint8_t punctuation_mode = 0;  // PunctuationMode: 0 chinese, 1 english
  std::uint8_t charset = 0;           // CharsetMode: 0 simplified, 1 traditional
};

namespace session {

// The composition (locked segments' raw letters plus the raw composition)
// never grows past this many bytes: further characters are consumed and
// change nothing. Every byte position therefore fits the 16-bit spans of the
// decoder, and the work of one key stays bounded.
inline constexpr std::size_t kMaxCompositionBytes = 256;

// A lone Shift press released within this many milliseconds toggles the
// input mode.
inline constexpr std::uint64_t kShiftTapMaxMs = 300;

// The page size in force for a configured value: limited to 5..9.
std::uint64_t page_size_of(std::uint64_t configured);

inline constexpr std::string_view kBadgeChinese = "中";
inline constexpr std::string_view kBadgeEnglish = "英";
inline constexpr std::string_view kBadgeCapsLock = "大写";
inline constexpr std::string_view kBadgeSimplified = "简";
inline constexpr std::string_view kBadgeTraditional = "繁";
inline constexpr std::string_view kBadgeChinesePunct = "中标点";
inline constexpr std::string_view kBadgeEnglishPunct = "英标点";
inline constexpr std::string_view kBadgeDeletedPrefix = "已删:";

}  // namespace session

class InputSession {
 public:
  // A new session: Chinese mode, Caps Lock off, keypad mode off, nothing
  // composed, no previous commit.
  explicit InputSession(std::shared_ptr<VornEngineCore> core);
  ~InputSession();

  InputSession(const InputSession&) = delete;
  InputSession& operator=(const InputSession&) = delete;

  // ---- Keys and modes.

  // Handles one normalised key event (key down, key up or a change of the
  // modifier flags).
  KeyOutcome process_key(const KeyEvent& event);

  // Stores the client identifier, chooses English mode when the client is in
  // the configuration's English-mode list, and resets the composition. Not
  // consumed.
  KeyOutcome on_activate(std::string_view client_identifier);
  // The pending text (locked segments' texts, then the raw composition) for
  // the front end to insert, or nullopt when nothing is composed. Resets the
  // composition and gives the user lexicon a chance to compact. Learns
  // nothing.
  std::optional<std::string> on_deactivate();

  KeyOutcome toggle_input_mode();
  // Flip the engine-wide charset or punctuation mode (every session sees it).
  KeyOutcome toggle_charset();
  KeyOutcome toggle_punctuation_mode();

  // Moves the caret |delta| steps (left for a negative delta) by character
  // or by syllable stop; stops early at either end.
  KeyOutcome move_caret(std::int32_t delta, bool by_syllable);
  void move_caret_char_left();
  void move_caret_char_right();
  void move_caret_syllable_left(bool not_full_pinyin);
  void move_caret_syllable_right(bool not_full_pinyin);
  // 0, the raw length and, in full pinyin outside V mode, the ends of every
  // syllable span at a character boundary; sorted, without duplicates.
  std::vector<std::size_t> syllable_caret_stops(bool not_full_pinyin) const;

  // Inserts `c` at the caret (moved to a character boundary first). False,
  // and nothing changes, when the character is not a scalar value or the
  // composition would exceed kMaxCompositionBytes.
  bool insert_raw_char(char32_t c);
  // Empties the composition, the candidates and the spans, sets the caret and
  // highlight to 0 and removes the keypad filter. Modes, Caps Lock, the
  // previous commit and the punctuation state stay.
  void reset_composition();
  // The locked segments' texts followed by the raw composition, or nullopt
  // when nothing is composed; the composition is reset. Learns nothing.
  std::optional<std::string> flush_composition_raw();
  // Learns `text` as an English word when it is exactly the raw composition
  // (no locked segment), 2 or more ASCII letters, and an English candidate
  // spells it ignoring ASCII case.
  void remember_committed_english(std::string_view text);
  bool is_v_mode_active() const;
  // Sets numeric-keypad mode and resets the composition.
  void set_keypad_mode(bool on);

  // ---- Candidates, pages and commits.

  // Rebuilds the candidate list for the raw composition, demotes candidates
  // the user has just rejected and applies the keypad filter.
  void redecode();
  // The outcome of the session as it stands, over the settings in force.
  KeyOutcome build_outcome(bool consumed, std::optional<std::string> commit, std::optional<std::string> badge);
  // One page forward or backward, the highlight going to the page's first
  // candidate. Not consumed without candidates.
  KeyOutcome step_page(bool forward);
  // The `index`-th candidate of the page on show; an index past that page's
  // candidates is consumed and changes nothing.
  KeyOutcome select_candidate_in_page(std::uint64_t index);
  KeyOutcome select_candidate_global(std::uint64_t index);
  // A candidate covering part of the raw composition becomes a locked
  // segment; one covering all of it is committed and learned. An index out
  // of range is consumed and changes nothing.
  KeyOutcome commit_candidate_at(std::uint64_t index);
  // Deletes (suppresses) the candidate's unconverted text in the user
  // lexicon, which hides it in either charset. Not consumed for an index out
  // of range or a V-mode candidate.
  KeyOutcome suppress_candidate_global(std::uint64_t index);

  // The candidates [start, min(total, start + count)); empty when count is 0
  // or start is at or past the total. Valid until the next call that changes
  // the session.
  std::span<const Candidate> candidates_range(std::uint64_t start, std::uint64_t count) const;
  std::size_t candidate_count() const { return pager_.size(); }

  // Keypad mode: the syllables the digits typed can start with (first
  // syllables of the candidates, then of the keypad lattice at position 0).
  std::vector<std::string> keypad_syllables() const;
  // Sets, replaces or (for nullopt, an empty text or the filter in force)
  // removes the syllable that keypad candidates are grouped by.
  KeyOutcome filter_keypad_syllable(std::optional<std::string_view> syllable);

  // ---- State, for the C interface and tests.

  bool is_composing() const { return !composition_.empty(); }
  const std::string& raw_composition() const { return composition_.raw; }
  const std::vector<LockedSegment>& locked_segments() const { return composition_.locked; }
  std::span<const Candidate> candidates() const { return pager_.all(); }
  const std::vector<ByteSpan>& syllable_spans() const { return composition_.spans; }
  std::size_t caret() const { return composition_.caret; }
  std::size_t highlight() const { return pager_.highlight(); }
  bool english_mode() const { return english_mode_; }
  bool caps_lock() const { return caps_lock_; }
  bool keypad_mode() const { return keypad_mode_; }
  bool shift_pending() const { return shift_pending_; }
  // The unconverted text of the last candidate committed.
  const std::optional<std::string>& previous_commit() const { return previous_commit_; }
  const std::optional<std::string>& keypad_filter() const { return keypad_filter_; }
  const std::string& client_identifier() const { return client_identifier_; }
  const PunctuationState& punctuation_state() const { return punct_; }
  std::uint64_t last_event_ms() const { return last_event_ms_; }
  const std::shared_ptr<VornEngineCore>& core() const { return core_; }

 private:
  // Each public operation takes the engine's settings snapshot once and
  // hands it down: everything one call decides reads that one snapshot.
  std::shared_ptr<const EngineConfig> settings() const;
  bool v_mode_active_with(const EngineConfig& cfg) const;
  void note_rejected_composition();
  void set_after_digit_from(std::string_view committed);

  // The outcome over the snapshot `cfg`, and its three common shapes: the
  // key taken, the key passed on, a text committed.
  KeyOutcome build_outcome(const EngineConfig& cfg, bool consumed, std::optional<std::string> commit,
                           std::optional<std::string> badge);
  KeyOutcome consumed_outcome(const EngineConfig& cfg);
  KeyOutcome unconsumed_outcome(const EngineConfig& cfg);
  KeyOutcome commit_outcome(const EngineConfig& cfg, std::string commit);

  void redecode(const EngineConfig& cfg);
  KeyOutcome mode_badge(const EngineConfig& cfg);
  KeyOutcome caps_commit(const EngineConfig& cfg);
  KeyOutcome handle_flags_changed(const KeyEvent& event, const EngineConfig& cfg);
  KeyOutcome handle_key_down(const KeyEvent& event, const EngineConfig& cfg);
  KeyOutcome handle_not_composing(const KeyEvent& event, const EngineConfig& cfg);
  KeyOutcome handle_composing(const KeyEvent& event, const EngineConfig& cfg);
  // A character typed while composing: paging, the keypad's digits, choosing
  // by digit, composing, or committing with a punctuation mark.
  KeyOutcome handle_composing_char(char32_t c, bool v_mode, const EngineConfig& cfg);
  KeyOutcome handle_backspace(const EngineConfig& cfg);
  KeyOutcome handle_delete(const EngineConfig& cfg);
  KeyOutcome commit_with_punctuation(char32_t c, const EngineConfig& cfg);
  // Inserts and re-decodes; consumed either way.
  KeyOutcome insert_and_redecode(char32_t c, const EngineConfig& cfg);
  KeyOutcome toggle_input_mode(const EngineConfig& cfg);
  KeyOutcome step_page(bool forward, const EngineConfig& cfg);
  KeyOutcome select_candidate_in_page(std::uint64_t index, const EngineConfig& cfg);
  KeyOutcome commit_candidate_at(std::uint64_t index, const EngineConfig& cfg);
  // The chosen candidate covers the raw composition's first `covered`
  // bytes; `rest` (what follows, without leading apostrophes) stays to be
  // converted and the candidate becomes a locked segment.
  KeyOutcome lock_segment(const Candidate& chosen, std::size_t covered, std::string rest, const EngineConfig& cfg);
  // The chosen candidate covers the rest of the raw composition: the locked
  // segments and it are committed and learned, and the composition ends.
  KeyOutcome commit_and_learn(const Candidate& chosen, const EngineConfig& cfg);
  KeyOutcome suppress_candidate_global(std::uint64_t index, const EngineConfig& cfg);
  std::vector<std::size_t> syllable_caret_stops(bool not_full_pinyin, const EngineConfig& cfg) const;
  void move_caret_syllable_left(bool not_full_pinyin, const EngineConfig& cfg);
  void move_caret_syllable_right(bool not_full_pinyin, const EngineConfig& cfg);
  void unlock_last_segment(bool in_front);
  // One caret step; false when the caret did not move.
  bool caret_step(bool left, bool by_syllable, bool not_full_pinyin, const EngineConfig& cfg);

  std::shared_ptr<VornEngineCore> core_;
  std::unique_ptr<LatticeDecoder> decoder_;  // with its reusable buffers

  Composition composition_;
  CandidatePager pager_;
  std::optional<std::string> previous_commit_;
  std::optional<std::string> keypad_filter_;
  std::uint64_t shift_press_ms_ = 0;
  bool shift_pending_ = false;
  std::uint64_t last_event_ms_ = 0;
  std::int16_t last_utc_offset_ = 0;
  bool english_mode_ = false;
  bool caps_lock_ = false;
  PunctuationState punct_;
  bool keypad_mode_ = false;
  std::string client_identifier_;
};

}  // namespace vorn
