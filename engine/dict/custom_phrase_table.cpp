// The custom-phrase table: the phrases by code, each code's in rank order.
#include "dict/custom_phrase_table.h"

#include <algorithm>
#include <utility>

namespace vorn::user_lexicon {

// Replaces the whole table: count_ takes the input size, duplicates included, and each phrase is
// moved into its code's list in input order, so that the stable sort below keeps equal ranks in
// the order given.
void CustomPhraseTable::set(std::vector<CustomPhrase> phrases) {
  by_code_.clear();
  count_ = phrases.size();
  for (CustomPhrase& p : phrases) {
    auto it = by_code_.find(p.code);
    if (it == by_code_.end()) it = by_code_.emplace(p.code, std::vector<CustomPhrase>{}).first;
    it->second.push_back(std::move(p));
  }
  for (auto& [code, list] : by_code_)
    std::stable_sort(list.begin(), list.end(),
                     [](const CustomPhrase& a, const CustomPhrase& b) { return a.rank < b.rank; });
}

// Finds a string_view key without building a std::string, through StringHash and std::equal_to<>.
// An unknown code gives an empty span; the span points into the table and lasts until the next
// set.
std::span<const CustomPhrase> CustomPhraseTable::lookup(std::string_view code) const {
  auto it = by_code_.find(code);
  if (it == by_code_.end()) return {};
  return it->second;
}

// The map's iteration order is unspecified, so the final sort on code and then rank fixes the
// output order. Being stable, it keeps equal-rank phrases in the order they held in their list.
std::vector<CustomPhrase> CustomPhraseTable::all() const {
  std::vector<CustomPhrase> out;
  out.reserve(count_);
  for (const auto& [code, list] : by_code_) out.insert(out.end(), list.begin(), list.end());
  std::stable_sort(out.begin(), out.end(), [](const CustomPhrase& a, const CustomPhrase& b) {
    if (a.code != b.code) return a.code < b.code;
    return a.rank < b.rank;
  });
  return out;
}

}  // namespace vorn::user_lexicon
