// The composition: locked segments, the raw text and its caret.
#include "core/composition.h"

#include "base/utf8.h"
#include "core/keymap.h"

namespace vorn {

std::string Composition::locked_text() const {
  std::string out;
  for (const LockedSegment& seg : locked) out += seg.text;
  return out;
}

// Counts the locked segments' raw letters, not their converted text, so locking a segment does not
// free room under the limit insert checks.
std::size_t Composition::bytes() const {
  std::size_t n = raw.size();
  for (const LockedSegment& seg : locked) n += seg.raw.size();
  return n;
}

std::size_t Composition::clamped_caret() const { return utf8::floor_char_boundary(raw, caret); }

bool Composition::insert(char32_t c, std::size_t max_bytes) {
  if (!keymap::is_scalar_value(static_cast<std::uint32_t>(c))) return false;
  const std::string encoded = utf8::encode(c);
  // The check comes before any change, so a rejected insert leaves raw and caret untouched.
  if (bytes() + encoded.size() > max_bytes) return false;
  const std::size_t at = clamped_caret();
  raw.insert(at, encoded);
  caret = at + encoded.size();
  return true;
}

void Composition::caret_char_left() {
  const std::size_t at = clamped_caret();
  // At the start the caret stays at 0; otherwise flooring the byte before it lands on the previous
  // character's first byte, however many bytes that character has.
  caret = at == 0 ? 0 : utf8::floor_char_boundary(raw, at - 1);
}

void Composition::caret_char_right() { caret = utf8::next_char_boundary(raw, clamped_caret()); }

// Spans are cleared too, since they describe a raw text that is now gone.
void Composition::clear() {
  raw.clear();
  locked.clear();
  spans.clear();
  caret = 0;
}

}  // namespace vorn
