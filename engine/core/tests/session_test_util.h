// Helpers that drive an input session with key events over the tiny
// dictionary, shared by the session tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "core/engine_core.h"
#include "core/session.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/syllable.h"
#include "test_support/tiny_dict.h"

namespace vorn::session_test {

using testing::ids;
using testing::kShiChars;
using testing::tiny_dict;

inline std::shared_ptr<VornEngineCore> fixture_core(EngineConfig cfg = EngineConfig()) {
  return VornEngineCore::from_parts(tiny_dict(), UserLexicon::in_memory(), std::move(cfg));
}

// Builds key events with a clock that advances 10 ms per event.
class Keys {
 public:
  // Timestamps start from this value and each event adds 10 before use, so the first event carries
  // now + 10.
  std::uint64_t now = 1'700'000'000'000;

  // Only Char events get the character, stored both as payload and as character; other kinds keep
  // the default values of those fields.
  KeyEvent make(KeyEventKind kind, KeyPhase phase, Modifiers mods = Modifiers::NONE, char32_t ch = 0) {
    now += 10;
    KeyEvent e;
    e.kind = kind;
    e.phase = phase;
    e.modifiers = mods;
    e.timestamp_ms = now;
    if (kind == KeyEventKind::Char) {
      e.payload = static_cast<std::uint32_t>(ch);
      e.character = ch;
    }
    return e;
  }
  KeyEvent down(KeyEventKind kind, Modifiers mods = Modifiers::NONE) { return make(kind, KeyPhase::Down, mods); }
  KeyEvent ch(char32_t c, Modifiers mods = Modifiers::NONE) {
    return make(KeyEventKind::Char, KeyPhase::Down, mods, c);
  }
  KeyEvent flags(KeyEventKind kind, Modifiers mods) { return make(kind, KeyPhase::FlagsChanged, mods); }
  KeyEvent up(KeyEventKind kind, Modifiers mods = Modifiers::NONE) { return make(kind, KeyPhase::Up, mods); }
};

// Types ASCII text key by key; returns the last outcome.
inline KeyOutcome type(InputSession& s, Keys& k, std::string_view text) {
  KeyOutcome last;
  // Casting through unsigned char keeps bytes above 127 as 128 to 255, not sign-extended values.
  // Empty text returns a default KeyOutcome.
  for (char c : text) last = s.process_key(k.ch(static_cast<char32_t>(static_cast<unsigned char>(c))));
  return last;
}

// Copies the candidate texts in order, for comparisons and for printing in failure messages.
inline std::vector<std::string> texts(const InputSession& s) {
  std::vector<std::string> out;
  for (const Candidate& c : s.candidates()) out.push_back(c.text);
  return out;
}

// Returns the first match, or -1 if no candidate has that text; callers assert a non-negative
// result before casting it to an unsigned index.
inline std::ptrdiff_t index_of(const InputSession& s, std::string_view text) {
  auto c = s.candidates();
  for (std::size_t i = 0; i < c.size(); ++i) {
    if (c[i].text == text) return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

}  // namespace vorn::session_test
