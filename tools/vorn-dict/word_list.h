// Reading of the build step's word lists and word-frequency lists.
//
// The word list is the tab- or space-separated format that the importers
// read (word, pinyin, optional frequency), parsed by tsv::parse_tsv_entries.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "dict/entries.h"

namespace vorn::tools {

struct LineCounts {
  std::size_t lines = 0;     // non-empty, non-comment lines
  std::size_t accepted = 0;  // rows produced
};

// "word TAB pinyin [TAB freq]" or "word pinyin [freq]" per line, as the
// importers read it; counts the lines read and the rows accepted.
std::vector<RawWordEntry> read_word_list(std::string_view text, LineCounts& counts);

// "word TAB freq" (or white space between them) per line; a line without a
// readable finite number is skipped; a repeated word keeps the larger value.
std::map<std::string, double> read_word_freqs(std::string_view text, LineCounts& counts);

// One phrase per line (the part before a tab, trimmed) that converts to
// itself; phrases of fewer than two characters are skipped.
std::vector<std::string> read_identity_phrases(std::string_view text, LineCounts& counts);


}  // namespace vorn::tools
