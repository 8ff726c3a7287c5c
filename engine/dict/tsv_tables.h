// Readers of the dictionary builder's text inputs: word-pair weights and the
// simplified-to-traditional character and phrase tables.
//
// All three read the text line by line (a "\r" before "\n" is dropped), trim
// each line of white space, and skip empty lines, lines starting with "#"
// and lines that are not valid UTF-8. A malformed line is skipped; they
// never fail.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dict/builder.h"

namespace vorn::tsv {

// "prev TAB curr [TAB weight]": both sides trimmed and non-empty; the weight
// is a decimal number, 50.0 when absent or unreadable.
std::vector<BigramRow> parse_bigrams(std::string_view text);

// "source TAB target [more targets]": the first character of the source part
// and the first character of the first target token; identity pairs skipped.
std::vector<std::pair<char32_t, char32_t>> parse_s2t_chars(std::string_view text);

// "source TAB target [more targets]": the trimmed source (at least two
// characters) and the first target token; identity pairs skipped.
std::vector<std::pair<std::string, std::string>> parse_s2t_phrases(std::string_view text);

}  // namespace vorn::tsv
