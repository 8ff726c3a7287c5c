// The syllable keys learned words are filed under: the syllables' texts
// joined by single spaces, read back into syllables, and their initials; and
// what counts as an English word.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn::user_lexicon {

// Syllable texts joined by single spaces; an id outside the inventory gives
// an empty text between its separators.
std::string syllables_to_key(std::span<const SyllableId> syllables);
// The same appended to `out`.
void append_syllable_key(std::span<const SyllableId> syllables, std::string& out);

// The ids of the white-space-separated tokens that name a syllable (as they
// stand, or once normalised); other tokens are dropped.
std::vector<SyllableId> parse_syllable_key(std::string_view key);

// The first character of each white-space-separated token, concatenated.
std::string initials_of_key(std::string_view key);

// The syllables a key spells, packed as the lexicon's memories know paths
// (see syllable::pack_path); nullopt for a key a lookup would not spell.
std::optional<std::uint64_t> packed_key(std::string_view key);

// 2 to 32 bytes, each an ASCII letter.
bool is_english_word(std::string_view text);

}  // namespace vorn::user_lexicon
