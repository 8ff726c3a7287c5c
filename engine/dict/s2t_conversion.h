// Simplified-to-traditional conversion by the phrase and character tables
// of a loaded dictionary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "dict/format.h"

namespace vorn {

// A view of a dictionary's conversion tables: valid while the bytes behind
// them live. A default one converts nothing.
class S2tConversion {
 public:
  S2tConversion() = default;
  // The tables and the string pool where the header places them in `data`
  // (a checked dictionary's bytes).
  S2tConversion(const VdictHeader& header, const std::uint8_t* data);

  // Simplified to traditional: longest phrase of 2..8 characters first, then
  // the character table; anything else passes through unchanged (invalid
  // UTF-8 bytes too, one at a time).
  std::string convert(std::string_view text) const;

 private:
  std::string_view phrase_source(std::size_t record) const;
  // The records in [lo, hi) whose source starts with `prefix`.
  std::pair<std::size_t, std::size_t> phrase_prefix_range(std::string_view prefix, std::size_t lo,
                                                          std::size_t hi) const;

  VdictHeader header_;
  const std::uint8_t* s2t_chars_ = nullptr;
  const std::uint8_t* s2t_phrases_ = nullptr;
  const std::uint8_t* string_pool_ = nullptr;
};

}  // namespace vorn
