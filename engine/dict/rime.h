// Rime dictionaries (*.dict.yaml): a YAML header between "---" and "...",
// then rows "text<TAB>space-separated pinyin[<TAB>weight]".
#pragma once

#include <string_view>
#include <vector>

#include "dict/entries.h"

namespace vorn::rime {

// Only lines 0..119 can belong to the header.
inline constexpr std::size_t kHeaderWindow = 120;

// Rows that do not parse (plain ASCII text, unknown syllables, more than 16
// syllables) are skipped; the result may be empty but never fails.
std::vector<RawWordEntry> parse_rime_yaml(std::string_view text);

}  // namespace vorn::rime
