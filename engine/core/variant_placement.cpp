// Variants kept off the first page in simplified mode.
#include "core/variant_placement.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <utility>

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
  // Nearly every key: the first page is all standard characters.
  const std::size_t first = std::min(page_size, list.size());
  if (std::all_of(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(first), [&standard](const Candidate& c) {
        return !is_dictionary_reading(c) || standard.is_standard(c.unconverted_text(), c.syllables);
      })) {
    return;
  }
  const std::span<const CustomPhrase> phrases = lexicon.lookup_custom_phrases(code);
  const auto is_phrase = [phrases](const Candidate& c) {
    return std::any_of(phrases.begin(), phrases.end(), [&c](const CustomPhrase& p) { return p.text == c.text; });
  };
  std::vector<Candidate> moved;
  std::size_t on_page = 0;
  std::size_t i = 0;
  while (i < list.size() && on_page < page_size) {
    Candidate& c = list[i];
    if (is_movable_variant(c, standard, lexicon) && !is_phrase(c) && has_standard_twin(list, c, standard)) {
      moved.push_back(std::move(c));
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++on_page;
      ++i;
    }
  }
  if (moved.empty()) return;
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), std::make_move_iterator(moved.begin()),
              std::make_move_iterator(moved.end()));
}

}  // namespace vorn::ranking
