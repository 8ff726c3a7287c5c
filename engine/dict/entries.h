// Word rows shared by the dictionary builder, the importers and the user lexicon.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn {

// One word with its reading and a raw frequency (larger is more common).
struct RawWordEntry {
  std::string text;
  std::vector<SyllableId> syllables;
  double freq = 0.0;
  bool operator==(const RawWordEntry&) const = default;
};

// An imported word list; name and category come from the file when it has them.
struct ImportedLexicon {
  std::string name;
  std::string category;
  std::vector<RawWordEntry> entries;
};

// A user-defined code -> text mapping with its rank.
struct CustomPhrase {
  std::string code;
  std::string text;
  std::uint16_t rank = 1;
  bool operator==(const CustomPhrase&) const = default;
};

}  // namespace vorn
