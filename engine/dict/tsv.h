// Tab- or space-separated word lists and the custom-phrase text, plus the
// line and word rules shared by every text importer.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "dict/entries.h"
#include "dict/format.h"

namespace vorn::tsv {

// Word rows: "word<TAB>pinyin[<TAB>freq]" or "word pin'yin [freq]". Rows
// that do not parse are skipped; the result may be empty but never fails.
std::vector<RawWordEntry> parse_tsv_entries(std::string_view text);

// Custom phrases: "code<TAB>text[<TAB>rank]", in file order, duplicates kept.
std::vector<CustomPhrase> parse_custom_phrases(std::string_view text);

// --- Rules shared by the importers ---

// A word row carries 1..16 syllables, as a dictionary entry does.
inline constexpr std::size_t kMaxSyllables = kMaxEntrySyllables;

// Calls f(line_number, line) for every line worth reading: one leading byte
// order mark is dropped, lines end at "\n", each line is trimmed of white
// space (a "\r" before the "\n" included), and empty lines, lines starting
// with "#" and lines that are not valid UTF-8 are skipped. Line numbers
// count every line from 0, skipped ones included.
template <typename F>
void for_each_line(std::string_view text, F&& f);

// True when `s` may be stored as a word or phrase: valid UTF-8 without
// control characters (C0, DEL, C1). A NUL or other control character in a
// stored text would corrupt the exported lexicon and the C interface's
// NUL-terminated strings.
bool is_storable_text(std::string_view s);

// The text without one leading U+FEFF.
std::string_view strip_bom(std::string_view text);

// Trimmed, UTF-8 checked line for for_each_line; empty when it is skipped.
std::string_view content_of_line(std::string_view raw_line);

template <typename F>
void for_each_line(std::string_view text, F&& f) {
  text = strip_bom(text);
  std::size_t number = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = content_of_line(text.substr(start, end - start));
    if (!line.empty()) f(number, line);
    ++number;
    start = end + 1;
  }
}

}  // namespace vorn::tsv
