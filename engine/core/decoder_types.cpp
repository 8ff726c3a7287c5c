// The decoder's shared values: the hashes of a word's text, the bigram
// table's markers, where the reading of an input ends.
#include "core/decoder_types.h"

#include <algorithm>

#include "base/hash.h"
#include "base/utf8.h"

namespace vorn {
namespace decoder {

WordHashes word_hashes(std::string_view text) {
  WordHashes h;
  if (text.empty()) return h;
  h.whole = hash::fnv1a32(text);
  std::size_t pos = 0;
  std::size_t last_start = 0;
  std::size_t count = 0;
  while (pos < text.size()) {
    last_start = pos;
    pos = utf8::scalar_end(text, pos);
    if (count == 0) h.first = hash::fnv1a32(text.substr(0, pos));
    ++count;
  }
  h.last = hash::fnv1a32(text.substr(last_start));
  h.char_count = static_cast<std::uint8_t>(std::min<std::size_t>(count, 255));
  return h;
}

std::uint32_t start_marker_hash() { return hash::fnv1a32(std::string_view("^")); }
std::uint32_t end_marker_hash() { return hash::fnv1a32(std::string_view("$")); }

std::size_t reading_end(std::size_t input_len, std::span<const std::uint16_t> apostrophes) {
  std::size_t end = input_len;
  for (auto a = apostrophes.rbegin(); a != apostrophes.rend() && end > 0 && *a == end - 1; ++a) --end;
  return end;
}

}  // namespace decoder
}  // namespace vorn
