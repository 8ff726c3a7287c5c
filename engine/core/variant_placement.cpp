// Variants kept off the first page in simplified mode.
#include "core/variant_placement.h"

#include <algorithm>
#include <span>

#include "dict/lexicon_keys.h"

namespace vorn::ranking {

namespace {

bool is_dictionary_reading(const Candidate& c) {
  return candidate::is_chinese_kind(c.kind) && c.kind != CandidateKind::UserWord &&
         c.kind != CandidateKind::CustomPhrase && !c.syllables.empty();
}

bool has_standard_twin(const std::vector<Candidate>& list, const Candidate& variant, const StandardChars& standard) {
  return std::any_of(list.begin(), list.end(), [&](const Candidate& c) {
    return &c != &variant && candidate::is_chinese_kind(c.kind) && c.syllables == variant.syllables &&
           standard.is_standard(c.unconverted_text(), c.syllables);
  });
}

}  // namespace

bool is_movable_variant(const Candidate& c, const StandardChars& standard, const UserLexicon& lexicon) {
  if (!is_dictionary_reading(c) || standard.is_standard(c.unconverted_text(), c.syllables)) return false;
  return !lexicon.word_entry(c.unconverted_text(), user_lexicon::syllables_to_key(c.syllables)).has_value();
}

void keep_variants_off_first_page(std::vector<Candidate>& list, std::size_t page_size,
                                  const StandardChars& standard, const UserLexicon& lexicon,
                                  std::string_view code) {
  if (standard.empty()) return;
  // Nearly every key: the first page is all standard characters. The
  // candidates before the first variant on it stay where they are.
  const auto page_end = list.begin() + static_cast<std::ptrdiff_t>(std::min(page_size, list.size()));
  const auto first = std::find_if(list.begin(), page_end, [&standard](const Candidate& c) {
    return is_dictionary_reading(c) && !standard.is_standard(c.unconverted_text(), c.syllables);
  });
  if (first == page_end) return;
  const std::span<const CustomPhrase> phrases = lexicon.lookup_custom_phrases(code);
  const auto is_phrase = [phrases](const Candidate& c) {
    return std::any_of(phrases.begin(), phrases.end(), [&c](const CustomPhrase& p) { return p.text == c.text; });
  };
  // In place: from `first` on, [first, kept) holds the candidates that stay
  // and [kept, next) the variants moved so far, in their order; each
  // candidate that stays is rotated in front of those. A rotation only
  // reorders the list: the twins are all still there to be found.
  auto kept = first;
  auto on_page = static_cast<std::size_t>(first - list.begin());
  for (auto next = first; next != list.end() && on_page < page_size; ++next) {
    if (is_movable_variant(*next, standard, lexicon) && !is_phrase(*next) && has_standard_twin(list, *next, standard))
      continue;
    std::rotate(kept, next, next + 1);
    ++kept;
    ++on_page;
  }
}

}  // namespace vorn::ranking
