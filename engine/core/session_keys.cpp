// Input session: the key rules, the mode toggles, caret movement, activation
// and deactivation.
#include <algorithm>
#include <cstdlib>

#include "base/text.h"
#include "base/utf8.h"
#include "core/engine_core.h"
#include "core/session.h"
#include "core/v_mode.h"
#include "pinyin/shuangpin.h"

namespace vorn {

namespace {

// These modifiers make a key a command chord: a key down with any of them held goes to the
// application, and a Shift release with any of them held does not count as a tap.
constexpr Modifiers kCommandMods = Modifiers::CONTROL | Modifiers::ALT | Modifiers::META;

// A flags-changed event from any other key kind is treated as Caps Lock changing on its own, so it
// is handled without the Shift-tap logic.
bool is_modifier_kind(KeyEventKind k) {
  return k == KeyEventKind::Shift || k == KeyEventKind::RightShift || k == KeyEventKind::Control ||
         k == KeyEventKind::Alt || k == KeyEventKind::Meta;
}

bool is_shift_kind(KeyEventKind k) { return k == KeyEventKind::Shift || k == KeyEventKind::RightShift; }

// Only ASCII letters start or extend a composition; letters from other scripts fall through to the
// later rules.
bool is_ascii_letter(char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// ";" composes where the double-pinyin layout uses it as a key.
bool semicolon_composes(const EngineConfig& cfg) {
  return shuangpin::semicolon_is_key(cfg.pinyin_schema);
}

std::string mode_badge_text(bool english) {
  return std::string(english ? session::kBadgeEnglish : session::kBadgeChinese);
}

}  // namespace

// Reports the current Chinese or English mode as a badge without taking the key.
KeyOutcome InputSession::mode_badge(const EngineConfig& cfg) {
  return build_outcome(cfg, false, std::nullopt, mode_badge_text(english_mode_));
}

// The key counts as consumed only when there was composition text to flush; the Caps Lock badge is
// shown either way.
KeyOutcome InputSession::caps_commit(const EngineConfig& cfg) {
  std::optional<std::string> flushed = flush_composition_raw();
  const bool consumed = flushed.has_value();
  return build_outcome(cfg, consumed, std::move(flushed), std::string(session::kBadgeCapsLock));
}

// ---- Key handling.

KeyOutcome InputSession::process_key(const KeyEvent& event) {
  // The shared pointer owns the snapshot, so `cfg` stays valid for the whole key even if a toggle
  // installs new settings partway through.
  const std::shared_ptr<const EngineConfig> snapshot = settings();
  const EngineConfig& cfg = *snapshot;
  // These are recorded before any branch, so every path sees the latest event time, including the
  // early Caps Lock returns.
  last_event_ms_ = event.timestamp_ms;
  last_utc_offset_ = event.utc_offset_minutes;
  const bool caps_bit = event.has_modifier(Modifiers::CAPS_LOCK);

  // Any Caps Lock event cancels a pending Shift tap. On Down, a set CAPS_LOCK bit forces the state
  // on; without the bit the state flips. For example, a Down without the bit while `caps_lock_` is
  // true turns it off and shows the mode badge. Up is ignored.
  if (event.kind == KeyEventKind::CapsLock) {
    switch (event.phase) {
      case KeyPhase::Up:
        return unconsumed_outcome(cfg);
      case KeyPhase::FlagsChanged:
        shift_pending_ = false;
        shift_press_ms_ = 0;
        caps_lock_ = caps_bit;
        return caps_lock_ ? caps_commit(cfg) : mode_badge(cfg);
      case KeyPhase::Down:
        shift_pending_ = false;
        shift_press_ms_ = 0;
        if (caps_bit) {
          caps_lock_ = true;
          return caps_commit(cfg);
        }
        caps_lock_ = !caps_lock_;
        return caps_lock_ ? caps_commit(cfg) : mode_badge(cfg);
    }
  }
  if (event.phase == KeyPhase::Up) return unconsumed_outcome(cfg);
  if (event.phase == KeyPhase::FlagsChanged) return handle_flags_changed(event, cfg);
  return handle_key_down(event, cfg);
}

// This does two jobs: it keeps `caps_lock_` in line with the event's bit, and it detects a lone
// Shift tap. For example, Shift goes down at 1000 ms with no chord, so the tap is pending. Shift
// comes up at 1150 ms, so `held` is 150, and the mode toggles if 150 is within `kShiftTapMaxMs`.
KeyOutcome InputSession::handle_flags_changed(const KeyEvent& event, const EngineConfig& cfg) {
  const bool caps_bit = event.has_modifier(Modifiers::CAPS_LOCK);
  const bool modifier_key = is_modifier_kind(event.kind);
  if (caps_lock_ != caps_bit) {
    caps_lock_ = caps_bit;
    if (!modifier_key) {
      shift_pending_ = false;
      return caps_bit ? caps_commit(cfg) : mode_badge(cfg);
    }
    // With a modifier key, a Caps Lock change while not composing (or Caps going off) only updates
    // the state and then falls through to the Shift handling below.
    if (caps_bit && is_composing()) {
      // Caps Lock came on with a modifier change while composing: the
      // composition is committed as typed, never silently dropped.
      shift_pending_ = false;
      std::optional<std::string> flushed = flush_composition_raw();
      return build_outcome(cfg, true, std::move(flushed), std::string(session::kBadgeCapsLock));
    }
  }

  // A change on any other modifier cancels a pending Shift tap.
  if (!is_shift_kind(event.kind)) {
    shift_pending_ = false;
    shift_press_ms_ = 0;
    return unconsumed_outcome(cfg);
  }
  const bool chorded = event.has_modifier(kCommandMods);
  // A set SHIFT bit means this is the press. A chorded press can never become a tap.
  if (event.has_modifier(Modifiers::SHIFT)) {
    if (chorded) {
      shift_pending_ = false;
      shift_press_ms_ = 0;
    } else {
      shift_pending_ = true;
      shift_press_ms_ = event.timestamp_ms;
    }
    return unconsumed_outcome(cfg);
  }
  const bool was_pending = shift_pending_;
  const std::uint64_t pressed_at = shift_press_ms_;
  shift_pending_ = false;
  shift_press_ms_ = 0;
  // If the clock went backwards, the hold counts as zero, which still qualifies as a tap.
  const std::uint64_t held = event.timestamp_ms >= pressed_at ? event.timestamp_ms - pressed_at : 0;
  if (was_pending && !chorded && held <= session::kShiftTapMaxMs) return toggle_input_mode(cfg);
  return unconsumed_outcome(cfg);
}

// A key down cancels any pending Shift tap, so Shift+letter never toggles the mode on release. The
// rules are checked in order: global Ctrl shortcuts, composing-only chords, pass-through of other
// chords and English mode, typing with Caps Lock, then the composing or idle handlers.
KeyOutcome InputSession::handle_key_down(const KeyEvent& event, const EngineConfig& cfg) {
  shift_pending_ = false;
  const bool ctrl = event.has_modifier(Modifiers::CONTROL);
  const bool alt = event.has_modifier(Modifiers::ALT);
  const bool meta = event.has_modifier(Modifiers::META);
  const bool shift = event.has_modifier(Modifiers::SHIFT);

  if (ctrl) {
    // Ctrl+Shift+F and Ctrl+. work in either input mode, and whether or not a composition is open.
    if ((event.is_char(U'f') || event.is_char(U'F')) && shift) return toggle_charset();
    if (event.is_char(U'.') && !shift) return toggle_punctuation_mode();
  }
  if (is_composing()) {
    // Ctrl or Meta with Backspace acts on the highlighted candidate, and only when one is
    // highlighted.
    if (event.kind == KeyEventKind::Backspace && (ctrl || meta) && pager_.highlighted() != nullptr) {
      return suppress_candidate_global(pager_.highlight(), cfg);
    }
    // Alt+Left and Alt+Right move the caret by one character. Any other Alt key while composing is
    // passed through, and the composition stays as it is.
    if (alt && !ctrl && !meta && !english_mode_) {
      if (event.kind == KeyEventKind::Left) {
        move_caret_char_left();
        return consumed_outcome(cfg);
      }
      if (event.kind == KeyEventKind::Right) {
        move_caret_char_right();
        return consumed_outcome(cfg);
      }
      return unconsumed_outcome(cfg);
    }
  }
  if (ctrl || alt || meta) return unconsumed_outcome(cfg);
  if (english_mode_) return unconsumed_outcome(cfg);

  // With Caps Lock on, the composition goes out as typed, and the key's own printable character is
  // added after it. An unshifted lowercase letter is raised, so 'a' becomes "A", while Shift+'a'
  // stays "a". With nothing to flush, the key goes to the application and only the digit flag for
  // punctuation is updated.
  if (event.has_modifier(Modifiers::CAPS_LOCK)) {
    caps_lock_ = true;
    std::optional<std::string> flushed = flush_composition_raw();
    const std::optional<char32_t> c = event.char_value();
    if (!flushed) {
      punct_.after_digit = c && is_digit(*c);
      return unconsumed_outcome(cfg);
    }
    std::string commit = std::move(*flushed);
    if (c && keymap::is_printable(static_cast<std::uint32_t>(*c))) {
      char32_t ch = *c;
      if (ch >= U'a' && ch <= U'z' && !shift) ch = ch - U'a' + U'A';
      utf8::append(commit, ch);
    }
    punct_.observe_committed(commit);
    return commit_outcome(cfg, std::move(commit));
  }

  // The CAPS_LOCK bit is clear here, so the local state follows it.
  caps_lock_ = false;
  return is_composing() ? handle_composing(event, cfg) : handle_not_composing(event, cfg);
}

KeyOutcome InputSession::insert_and_redecode(char32_t c, const EngineConfig& cfg) {
  // At the length limit the key is still taken, but nothing changes.
  if (insert_raw_char(c)) redecode(cfg);
  return consumed_outcome(cfg);
}

// When idle, letters, a composing ';' and keypad digits 2 to 9 open a composition. Other digits
// pass through but set the digit flag. In English punctuation mode, punctuation passes through; in
// Chinese mode, a mapped mark is committed directly.
KeyOutcome InputSession::handle_not_composing(const KeyEvent& event, const EngineConfig& cfg) {
  const std::optional<char32_t> ch = event.char_value();
  if (!ch) {
    punct_.after_digit = false;
    return unconsumed_outcome(cfg);
  }
  const char32_t c = *ch;
  // In keypad mode, for example, '2' opens a composition, while '1' (and '0') fall to the digit
  // rule below.
  if (is_ascii_letter(c) || (c == U';' && semicolon_composes(cfg)) || (keypad_mode_ && c >= U'2' && c <= U'9')) {
    return insert_and_redecode(c, cfg);
  }
  if (is_digit(c)) {
    punct_.after_digit = true;
    return unconsumed_outcome(cfg);
  }
  if (cfg.punctuation_mode == PunctuationMode::English) {
    punct_.after_digit = false;
    return unconsumed_outcome(cfg);
  }
  if (const auto mark = punct_.map_chinese_punct(c, cfg.smart_numeric_punct)) {
    return commit_outcome(cfg, std::string(*mark));
  }
  return unconsumed_outcome(cfg);
}

// The output is built in a fixed order: the highlighted candidate's commit, then any remaining raw
// text, then the mark. The mark is the Chinese mapping in Chinese punctuation mode, otherwise the
// character itself if it is printable.
KeyOutcome InputSession::commit_with_punctuation(char32_t c, const EngineConfig& cfg) {
  KeyOutcome chosen = commit_candidate_at(pager_.highlight(), cfg);
  std::string commit = chosen.commit.value_or(std::string());
  // Whatever is still pending (a partial candidate just locked, or no
  // candidate at all) goes out before the mark, never after it.
  if (std::optional<std::string> pending = flush_composition_raw()) commit += *pending;
  std::optional<std::string_view> mark;
  if (cfg.punctuation_mode == PunctuationMode::Chinese) mark = punct_.map_chinese_punct(c, cfg.smart_numeric_punct);
  if (mark) {
    commit += *mark;
  } else if (keymap::is_printable(static_cast<std::uint32_t>(c))) {
    utf8::append(commit, c);
  }
  punct_.observe_committed(commit);
  return commit_outcome(cfg, std::move(commit));
}

// The order of these checks decides each key. Paging keys come first, then keypad digits, then
// candidate digits, then V-mode text, then the composing letters. Anything left ends the
// composition with punctuation.
KeyOutcome InputSession::handle_composing_char(char32_t c, bool v_mode, const EngineConfig& cfg) {
  // "-" is subtraction, a sign and a date separator in V mode: there the
  // grammar's characters compose (below), and paging keeps its other keys.
  const bool v_text = v_mode && v_mode::is_grammar_char(c);
  if (!v_text && (c == U'-' || c == U'[')) return step_page(false, cfg);
  if (c == U'=' || c == U']') return step_page(true, cfg);
  // Keypad input changes the raw text, so any keypad filter in place no longer applies and is
  // cleared.
  if (keypad_mode_ && c >= U'2' && c <= U'9') {
    keypad_filter_.reset();
    return insert_and_redecode(c, cfg);
  }
  // Keypad '1' adds a syllable separator only after a non-apostrophe character. For example, raw
  // "94" becomes "94'", while "94'" is left unchanged and the key is still swallowed.
  if (keypad_mode_ && c == U'1') {
    if (!composition_.raw.empty() && composition_.raw.back() != '\'') {
      keypad_filter_.reset();
      return insert_and_redecode(U'\'', cfg);
    }
    return consumed_outcome(cfg);
  }
  // Outside V mode, '1' selects page index 0. With a page size of 5, for example, '7' gives d = 6,
  // which is past the page, so the key is swallowed.
  if (c >= U'1' && c <= U'9') {
    if (v_mode) return insert_and_redecode(c, cfg);
    const std::uint64_t d = c - U'1';
    if (d < session::page_size_of(cfg.page_size)) return select_candidate_in_page(d, cfg);
    return consumed_outcome(cfg);
  }
  // In V mode every printable character composes, so V-mode expressions can hold any text.
  if (v_mode && keymap::is_printable(static_cast<std::uint32_t>(c))) return insert_and_redecode(c, cfg);
  if (is_ascii_letter(c) || c == U'\'' || (c == U';' && semicolon_composes(cfg))) return insert_and_redecode(c, cfg);
  return commit_with_punctuation(c, cfg);
}

KeyOutcome InputSession::handle_composing(const KeyEvent& event, const EngineConfig& cfg) {
  const bool v_mode = v_mode_active_with(cfg);
  switch (event.kind) {
    case KeyEventKind::Char:
      return handle_composing_char(static_cast<char32_t>(event.payload), v_mode, cfg);
    case KeyEventKind::Backspace:
      return handle_backspace(cfg);
    case KeyEventKind::Delete:
      return handle_delete(cfg);
    // Enter commits the pending text as typed rather than a candidate, and remembers it as
    // English.
    case KeyEventKind::Enter: {
      std::string commit = composition_.pending_text();
      remember_committed_english(commit);
      reset_composition();
      punct_.observe_committed(commit);
      return commit_outcome(cfg, std::move(commit));
    }
    // The rejection is noted before the reset, which clears the composition it refers to.
    case KeyEventKind::Escape:
      note_rejected_composition();
      reset_composition();
      return consumed_outcome(cfg);
    case KeyEventKind::Space:
      return commit_candidate_at(pager_.highlight(), cfg);
    case KeyEventKind::Tab:
    case KeyEventKind::Down:
      pager_.move_highlight(1);
      return consumed_outcome(cfg);
    case KeyEventKind::Up:
      pager_.move_highlight(-1);
      return consumed_outcome(cfg);
    case KeyEventKind::Left:
    case KeyEventKind::Right: {
      const bool left = event.kind == KeyEventKind::Left;
      // With the PreeditCaret setting, Left and Right move the caret by syllable. Otherwise they
      // move the highlight, like Up and Down.
      if (cfg.arrow_keys_mode == ArrowKeysMode::PreeditCaret) {
        if (left) {
          // For schemas other than full pinyin no syllable stops are collected, so the move falls
          // back to one character.
          move_caret_syllable_left(cfg.pinyin_schema != PinyinSchema::FullPinyin, cfg);
        } else {
          move_caret_syllable_right(cfg.pinyin_schema != PinyinSchema::FullPinyin, cfg);
        }
      } else {
        pager_.move_highlight(left ? -1 : 1);
      }
      return consumed_outcome(cfg);
    }
    // The caret is a byte offset into raw, so End places it at raw's byte length.
    case KeyEventKind::Home:
      composition_.caret = 0;
      return consumed_outcome(cfg);
    case KeyEventKind::End:
      composition_.caret = composition_.raw.size();
      return consumed_outcome(cfg);
    case KeyEventKind::PageUp:
      return step_page(false, cfg);
    case KeyEventKind::PageDown:
      return step_page(true, cfg);
    // Other keys are swallowed while composing, so they never reach the application in the middle
    // of a composition.
    default:
      return consumed_outcome(cfg);
  }
}

// This requires at least one locked segment. The last segment returns to raw. With `in_front`, it
// is put before the current raw, with the caret between them: locked "ni" and raw "hao" give raw
// "nihao" with the caret at 2. Otherwise the segment replaces raw, with the caret at its end.
void InputSession::unlock_last_segment(bool in_front) {
  LockedSegment seg = std::move(composition_.locked.back());
  composition_.locked.pop_back();
  if (in_front) {
    composition_.raw = seg.raw + composition_.raw;
    composition_.caret = seg.raw.size();
  } else {
    composition_.raw = std::move(seg.raw);
    composition_.caret = composition_.raw.size();
  }
}

// Backspace removes the character before the caret. When that empties raw, or the caret is already
// at 0, it steps back into the last locked segment.
KeyOutcome InputSession::handle_backspace(const EngineConfig& cfg) {
  keypad_filter_.reset();
  // Erasing the only typed character with nothing locked abandons the composition, so the
  // rejection is noted before the text is gone.
  if (composition_.raw.size() == 1 && composition_.locked.empty()) note_rejected_composition();
  const std::size_t caret = composition_.clamped_caret();
  if (caret > 0) {
    // This removes the whole UTF-8 character that ends at the caret, not only its last byte.
    const std::size_t start = utf8::floor_char_boundary(composition_.raw, caret - 1);
    composition_.raw.erase(start, caret - start);
    composition_.caret = start;
    if (composition_.raw.empty() && !composition_.locked.empty()) unlock_last_segment(false);
  } else if (!composition_.locked.empty()) {
    unlock_last_segment(true);
  } else {
    composition_.caret = 0;
  }
  // Once neither raw nor locked text remains, the full reset clears any leftover state instead of
  // decoding nothing.
  if (is_composing()) {
    redecode(cfg);
  } else {
    reset_composition();
  }
  return consumed_outcome(cfg);
}

// Delete removes the character after the caret, and does nothing at the end. Unlike Backspace, it
// never unlocks a segment.
KeyOutcome InputSession::handle_delete(const EngineConfig& cfg) {
  keypad_filter_.reset();
  const std::size_t caret = composition_.clamped_caret();
  composition_.caret = caret;
  if (caret < composition_.raw.size()) {
    composition_.raw.erase(caret, utf8::next_char_boundary(composition_.raw, caret) - caret);
  }
  if (is_composing()) {
    redecode(cfg);
  } else {
    reset_composition();
  }
  return consumed_outcome(cfg);
}

// ---- Mode toggles.

KeyOutcome InputSession::toggle_input_mode() { return toggle_input_mode(*settings()); }

// Only when leaving Chinese mode with an open composition does `shift_toggle_action` decide what
// happens to it. Each of the three actions ends with the composition reset. The mode always flips
// and the key is always consumed.
KeyOutcome InputSession::toggle_input_mode(const EngineConfig& cfg) {
  std::optional<std::string> commit;
  if (!english_mode_ && is_composing()) {
    switch (cfg.shift_toggle_action) {
      case ShiftToggleAction::CommitRawAscii: {
        std::string text = composition_.pending_text();
        remember_committed_english(text);
        commit = std::move(text);
        break;
      }
      case ShiftToggleAction::CommitCandidate: {
        // The locked segments are text the user already chose: they go out
        // even when no candidate is highlighted.
        std::string text = composition_.locked_text();
        if (const Candidate* c = pager_.highlighted()) text += c->text;
        if (!text.empty()) commit = std::move(text);
        break;
      }
      case ShiftToggleAction::DiscardPreedit:
        note_rejected_composition();
        break;
    }
    reset_composition();
  }
  english_mode_ = !english_mode_;
  return build_outcome(cfg, true, std::move(commit), mode_badge_text(english_mode_));
}

// The two toggles change the engine's settings: they read the snapshot taken
// after the change.
KeyOutcome InputSession::toggle_charset() {
  // `update_config` passes on the value the lambda returns, so `now` is the new charset. The
  // redecode uses the new snapshot, so the candidates are rebuilt under the new charset.
  const CharsetMode now = core_->update_config([](EngineConfig& cfg) {
    cfg.charset = cfg.charset == CharsetMode::Simplified ? CharsetMode::Traditional : CharsetMode::Simplified;
    return cfg.charset;
  });
  const std::shared_ptr<const EngineConfig> cfg = settings();
  if (!composition_.raw.empty()) redecode(*cfg);
  return build_outcome(*cfg, true, std::nullopt,
                       std::string(now == CharsetMode::Traditional ? session::kBadgeTraditional
                                                                   : session::kBadgeSimplified));
}

KeyOutcome InputSession::toggle_punctuation_mode() {
  const PunctuationMode now = core_->update_config([](EngineConfig& cfg) {
    cfg.punctuation_mode =
        cfg.punctuation_mode == PunctuationMode::Chinese ? PunctuationMode::English : PunctuationMode::Chinese;
    return cfg.punctuation_mode;
  });
  return build_outcome(*settings(), true, std::nullopt,
                       std::string(now == PunctuationMode::English ? session::kBadgeEnglishPunct
                                                                   : session::kBadgeChinesePunct));
}

// ---- Caret movement.

void InputSession::move_caret_char_left() { composition_.caret_char_left(); }

void InputSession::move_caret_char_right() { composition_.caret_char_right(); }

// This overload reads the current settings, for callers that have no snapshot.
std::vector<std::size_t> InputSession::syllable_caret_stops(bool not_full_pinyin) const {
  return syllable_caret_stops(not_full_pinyin, *settings());
}

// Stops 0 and the raw length are always present. In full pinyin outside V mode, each span's start
// and end is added, clamped to raw and kept only on a character boundary, then the list is sorted
// and deduplicated. For example, raw "nihao" with spans [0,2) and [2,5) gives {0, 2, 5}.
std::vector<std::size_t> InputSession::syllable_caret_stops(bool not_full_pinyin, const EngineConfig& cfg) const {
  std::vector<std::size_t> stops{0, composition_.raw.size()};
  if (!not_full_pinyin && !v_mode_active_with(cfg)) {
    for (const ByteSpan& s : composition_.spans) {
      for (std::size_t p : {static_cast<std::size_t>(s.start), static_cast<std::size_t>(s.end)}) {
        p = std::min(p, composition_.raw.size());
        if (utf8::is_char_boundary(composition_.raw, p)) stops.push_back(p);
      }
    }
  }
  std::sort(stops.begin(), stops.end());
  stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
  return stops;
}

void InputSession::move_caret_syllable_left(bool not_full_pinyin) {
  move_caret_syllable_left(not_full_pinyin, *settings());
}

void InputSession::move_caret_syllable_left(bool not_full_pinyin, const EngineConfig& cfg) {
  const std::vector<std::size_t> stops = syllable_caret_stops(not_full_pinyin, cfg);
  // Fewer than three stops means there is no boundary inside raw, so the move falls back to one
  // character.
  if (stops.size() < 3) {
    move_caret_char_left();
    return;
  }
  const std::size_t caret = composition_.clamped_caret();
  composition_.caret = caret;
  // For stops {0, 2, 5}, a caret at 5 or at 3 moves to 2, and a caret at 0 stays where it is.
  auto it = std::lower_bound(stops.begin(), stops.end(), caret);
  if (it != stops.begin()) composition_.caret = *std::prev(it);
}

void InputSession::move_caret_syllable_right(bool not_full_pinyin) {
  move_caret_syllable_right(not_full_pinyin, *settings());
}

void InputSession::move_caret_syllable_right(bool not_full_pinyin, const EngineConfig& cfg) {
  const std::vector<std::size_t> stops = syllable_caret_stops(not_full_pinyin, cfg);
  if (stops.size() < 3) {
    move_caret_char_right();
    return;
  }
  const std::size_t caret = composition_.clamped_caret();
  composition_.caret = caret;
  // For stops {0, 2, 5}, a caret at 2 moves to 5, and a caret at 5 stays where it is.
  auto it = std::upper_bound(stops.begin(), stops.end(), caret);
  if (it != stops.end()) composition_.caret = *it;
}

// This compares against the clamped start, so it reports false when the caret did not truly move,
// which ends the walk in `move_caret`.
bool InputSession::caret_step(bool left, bool by_syllable, bool not_full_pinyin, const EngineConfig& cfg) {
  const std::size_t before = composition_.clamped_caret();
  if (by_syllable) {
    if (left) {
      move_caret_syllable_left(not_full_pinyin, cfg);
    } else {
      move_caret_syllable_right(not_full_pinyin, cfg);
    }
  } else if (left) {
    move_caret_char_left();
  } else {
    move_caret_char_right();
  }
  return composition_.caret != before;
}

KeyOutcome InputSession::move_caret(std::int32_t delta, bool by_syllable) {
  const std::shared_ptr<const EngineConfig> snapshot = settings();
  const EngineConfig& cfg = *snapshot;
  // With raw empty, the walk runs only when delta is nonzero and locked segments remain. Otherwise
  // the outcome reports the key as consumed exactly when locked segments exist.
  if (composition_.raw.empty() && (delta == 0 || composition_.locked.empty())) {
    return build_outcome(cfg, !composition_.locked.empty(), std::nullopt, std::nullopt);
  }
  // Counted in 64 bits: |INT32_MIN| does not fit 32. Each step either moves
  // the caret or ends the walk, so no more than the raw length is walked.
  const std::int64_t wide = delta;
  const std::uint64_t steps = static_cast<std::uint64_t>(wide < 0 ? -wide : wide);
  const bool not_full_pinyin = by_syllable && cfg.pinyin_schema != PinyinSchema::FullPinyin;
  for (std::uint64_t i = 0; i < steps; ++i) {
    if (!caret_step(delta < 0, by_syllable, not_full_pinyin, cfg)) break;
  }
  return consumed_outcome(cfg);
}

// ---- Activation.

KeyOutcome InputSession::on_activate(std::string_view client_identifier) {
  const std::shared_ptr<const EngineConfig> snapshot = settings();
  const EngineConfig& cfg = *snapshot;
  client_identifier_ = std::string(client_identifier);
  // The per-client default overrides any mode toggled in an earlier session, and any open
  // composition is discarded rather than committed.
  english_mode_ = cfg.is_ascii_default_app(client_identifier_);
  reset_composition();
  return unconsumed_outcome(cfg);
}

// Unlike activation, the pending text is returned to the caller rather than dropped. The lexicon
// compaction's result is ignored.
std::optional<std::string> InputSession::on_deactivate() {
  std::optional<std::string> pending;
  if (is_composing()) pending = composition_.pending_text();
  reset_composition();
  core_->with_lexicon_write([](UserLexicon& lex) { (void)lex.maybe_compact(); });
  return pending;
}

}  // namespace vorn
