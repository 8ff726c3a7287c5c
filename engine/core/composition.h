// What a session is composing: the leading segments already converted by
// choosing partial candidates, the raw text after them with its caret (a
// byte offset), and the syllable spans of the best reading of the raw text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/candidate.h"
#include "pinyin/syllable.h"

namespace vorn {

// A leading part of the composition already converted by choosing a partial
// candidate.
struct LockedSegment {
  std::string text;                   // the chosen candidate's text, as shown
  std::string raw;                    // the raw letters it covered
  std::vector<SyllableId> syllables;  // its reading; may be empty
  // The text before any conversion to traditional characters: what is
  // learned and what serves as the decoding context.
  std::string source_text;
  bool operator==(const LockedSegment&) const = default;
};

struct Composition {
  std::string raw;
  std::vector<LockedSegment> locked;
  std::vector<ByteSpan> spans;
  std::size_t caret = 0;

  bool empty() const { return raw.empty() && locked.empty(); }
  // The locked segments' texts, in order.
  std::string locked_text() const;
  // What choosing nothing would commit: the locked texts, then the raw text.
  std::string pending_text() const { return locked_text() + raw; }
  // The bytes composed: the locked segments' raw letters and the raw text.
  std::size_t bytes() const;
  // The caret limited to the raw length and moved back to a character
  // boundary.
  std::size_t clamped_caret() const;
  // Inserts `c` at the caret (moved to a character boundary first). False,
  // and nothing changes, when `c` is not a scalar value or the composition
  // would grow past `max_bytes`.
  bool insert(char32_t c, std::size_t max_bytes);
  // One character left or right of the (clamped) caret.
  void caret_char_left();
  void caret_char_right();
  void clear();

  bool operator==(const Composition&) const = default;
};

}  // namespace vorn
