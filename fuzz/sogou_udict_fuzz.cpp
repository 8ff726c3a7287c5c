// Sogou user dictionaries. Byte 0 gives min_chars (0..7), byte 1 max_chars
// (0..63); the rest is the file, parsed from an exactly sized heap copy.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/utf8.h"
#include "dict/sogou_udict.h"
#include "import_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // The low 3 bits give min_chars 0 to 7, and the low 6 bits give max_chars 0 to 63.
  const std::size_t min_chars = data[0] & 7;
  const std::size_t max_chars = data[1] & 63;
  const std::vector<std::uint8_t> file(data + 2, data + size);
  const auto r = vorn::sogou_udict::parse_sogou_userdict_words(file, min_chars, max_chars);
  if (!r.ok()) {
    // The only failure allowed is an invalid magic.
    vorn::fuzz::require(r.error() == vorn::DictError::invalid_magic());
    return 0;
  }
  vorn::fuzz::require(r->accepted >= r->words.size());
  std::unordered_set<std::string> seen;
  const std::size_t min = min_chars < 1 ? 1 : min_chars;
  // Bounds are clamped before checking: min is at least 1 and max at least min, so 0 and 0 become
  // 1 and 1.
  const std::size_t max = max_chars < min ? min : max_chars;
  for (const auto& w : r->words) {
    // No word may appear twice.
    vorn::fuzz::require(seen.insert(w).second);
    vorn::fuzz::require(vorn::utf8::is_valid(w));
    // Lengths are counted in UTF-16 units.
    const std::size_t units = vorn::utf8::utf16_length(w);
    vorn::fuzz::require(units >= min && units <= max);
  }
  return 0;
}
