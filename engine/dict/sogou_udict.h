// Words of a Sogou user-dictionary file ("SGPU" or "CELL" magic), found by
// scanning for length-prefixed UTF-16LE strings of CJK ideographs without
// interpreting the rest of the file's structure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "dict/dict_error.h"

namespace vorn::sogou_udict {

struct SogouUserDictWords {
  std::vector<std::string> words;  // distinct, in order of first appearance
  std::size_t accepted = 0;        // strings accepted, repeats included
};

// Accepts strings of min_chars..max_chars UTF-16 units (min at least 1, max
// at least min). A file under 8 bytes or with another magic is InvalidMagic.
// Runs in time and memory linear in the file's size.
Result<SogouUserDictWords, DictError> parse_sogou_userdict_words(std::span<const std::uint8_t> bytes,
                                                                 std::size_t min_chars, std::size_t max_chars);

}  // namespace vorn::sogou_udict
