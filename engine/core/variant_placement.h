// In simplified mode a word written with a character outside the standard
// set (core/standard_chars.h) stays off the first page while a standard word
// of the same reading is in the list: 妳好 goes below 你好's page, 什麽
// below 什么's. What the user taught stays where it ranks: learned words,
// custom phrases, and any text the user lexicon has learned under that
// reading (learning still raises a variant), and the text of a custom
// phrase of the input.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "core/candidate.h"
#include "core/standard_chars.h"
#include "dict/user_lexicon.h"

namespace vorn::ranking {

// Whether `c` is a word the rule above may move: read from the system
// dictionary (a system word or character, an abbreviation, a sentence),
// with a reading, written with a non-standard character, and not learned.
bool is_movable_variant(const Candidate& c, const StandardChars& standard, const UserLexicon& lexicon);

// Moves the movable variants that would stand on the first page (the first
// `page_size` candidates) and have a standard candidate of the same
// syllables in the list to right after the page, in their order; the
// candidates behind them move up. The texts of the custom phrases of
// `code` (the lowered composition) stay. With an empty standard table, or
// without such variants on its first page, the list is left as it is.
void keep_variants_off_first_page(std::vector<Candidate>& list, std::size_t page_size,
                                  const StandardChars& standard, const UserLexicon& lexicon,
                                  std::string_view code);

}  // namespace vorn::ranking
