// Turning platform events into the engine's key events.
#include "bridge/key_event_filling.h"

#include <algorithm>
#include <string_view>

#include "platform/unicode_text.h"

namespace vorn::app {
namespace {

namespace flag = platform::modifier_flag;

// The first Unicode scalar of `text`; 0 for an empty text. An ill-formed
// first byte gives U+FFFD.
std::uint32_t firstScalar(std::string_view text) {
  // An empty text gives 0, which the engine receives as "no character".
  if (text.empty()) return 0;
  const auto d = platform::text::decodeUtf8(text, 0);
  return d.valid ? static_cast<std::uint32_t>(d.scalar) : platform::text::kReplacementCharacter;
}

std::string copyText(const char* text) {
  if (text == nullptr) return {};
  // A null pointer becomes an empty string, and invalid bytes are replaced, so every copied text
  // is valid UTF-8.
  return platform::text::replacingInvalidUtf8(text);
}

// Every event type other than flags-changed and key-up is sent as a key-down.
std::uint8_t phaseOf(platform::EventType type) {
  switch (type) {
    case platform::EventType::flagsChanged:
      return VORN_PHASE_FLAGS_CHANGED;
    case platform::EventType::keyUp:
      return VORN_PHASE_KEY_UP;
    default:
      return VORN_PHASE_KEY_DOWN;
  }
}

// Starts from the unshifted character and takes the first character of characters only when Shift
// or Caps Lock is on without Control or Command; Control+Shift+F therefore reports the plain f.
// Non-key events and empty text give 0.
std::uint32_t characterOf(const platform::Event& event) {
  if (!event.isKey()) return 0;
  if (!event.charactersIgnoringModifiers || event.charactersIgnoringModifiers->empty()) return 0;
  std::uint32_t c = firstScalar(*event.charactersIgnoringModifiers);
  const bool shifted = event.has(flag::shift) || event.has(flag::capsLock);
  const bool commanding = event.has(flag::control) || event.has(flag::command);
  if (shifted && !commanding && event.characters && !event.characters->empty()) {
    c = firstScalar(*event.characters);
  }
  return c;
}

}  // namespace

// Option maps to the engine's Alt bit and Command to its Meta bit; any other platform flag is
// dropped.
std::uint32_t engineModifiers(std::uint64_t modifierFlags) {
  std::uint32_t m = 0;
  if (modifierFlags & flag::shift) m |= VORN_MOD_SHIFT;
  if (modifierFlags & flag::control) m |= VORN_MOD_CONTROL;
  if (modifierFlags & flag::option) m |= VORN_MOD_ALT;
  if (modifierFlags & flag::command) m |= VORN_MOD_META;
  if (modifierFlags & flag::capsLock) m |= VORN_MOD_CAPS_LOCK;
  return m;
}

VornKeyEvent fillKeyEvent(const platform::Event& event, std::int64_t nowMs, int utcOffsetSeconds) {
  VornKeyEvent out{};
  out.platform = VORN_PLATFORM_MACOS;
  out.phase = phaseOf(event.type);
  out.key_code = event.keyCode;
  out.character = characterOf(event);
  out.modifiers = engineModifiers(event.modifierFlags);
  out.timestamp_ms = nowMs > 0 ? static_cast<std::uint64_t>(nowMs) : 0;
  // Integer division truncates toward zero, so 19800 s gives 330 minutes and -12600 s gives -210;
  // the clamp keeps any value within int16 range.
  const int minutes = std::clamp(utcOffsetSeconds / 60, -32768, 32767);
  out.utc_offset_minutes = static_cast<std::int16_t>(minutes);
  return out;
}

IMEngineResponse convertKeyResult(const VornKeyResult& r) {
  IMEngineResponse out;
  out.consumed = r.consumed != 0;
  // commitText stays empty unless the engine both flags a commit and supplies its text.
  if (r.has_commit != 0 && r.commit_text != nullptr) out.commitText = copyText(r.commit_text);
  out.preeditText = copyText(r.preedit_text);
  out.preeditCaretUTF16 = r.preedit_caret_utf16;
  if (r.candidate_count != 0 && r.candidates != nullptr) {
    out.candidates.reserve(r.candidate_count);
    // Each candidate's id is its index i within the page, the same index selectCandidate takes
    // back.
    for (std::uint32_t i = 0; i < r.candidate_count; ++i) {
      out.candidates.push_back(CandidateItem{static_cast<std::int64_t>(i), copyText(r.candidates[i].text),
                                             copyText(r.candidates[i].comment)});
    }
  }
  out.highlightedIndex = r.highlighted_index;
  out.pageIndex = r.page_index;
  out.totalPages = r.total_pages;
  out.hasPrevPage = r.has_prev_page != 0;
  out.hasNextPage = r.has_next_page != 0;
  // Two engine flags answer the opposite question: ascii_mode 0 means Chinese mode, and
  // english_punct 0 means Chinese punctuation.
  out.isChineseMode = r.ascii_mode == 0;
  out.isChinesePunct = r.english_punct == 0;
  out.isTraditional = r.traditional == 1;
  if (r.hud_badge != nullptr) out.hudBadge = copyText(r.hud_badge);
  return out;
}

}  // namespace vorn::app
