// Invariants every importer result must hold, shared by the importer fuzz
// targets. A violation aborts so that libFuzzer records the input.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "dict/entries.h"
#include "dict/tsv.h"
#include "pinyin/syllable.h"

namespace vorn::fuzz {

inline void require(bool ok) {
  if (!ok) std::abort();
}

inline void check_entries(const std::vector<RawWordEntry>& entries) {
  for (const auto& e : entries) {
    require(!e.text.empty() && tsv::is_storable_text(e.text));
    require(!e.syllables.empty() && e.syllables.size() <= tsv::kMaxSyllables);
    for (SyllableId id : e.syllables) require(syllable::is_valid_id(id));
    require(std::isfinite(e.freq) && e.freq >= 1.0);
  }
}

}  // namespace vorn::fuzz
