// The custom phrases the user wrote, found by code.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dict/entries.h"
#include "dict/learned_words.h"

namespace vorn::user_lexicon {

class CustomPhraseTable {
 public:
  // Replaces the table; each code's phrases are kept in rank order (ties in
  // the order given).
  void set(std::vector<CustomPhrase> phrases);
  // The phrases of `code`, in rank order.
  std::span<const CustomPhrase> lookup(std::string_view code) const;
  // Every phrase, by code, then rank.
  std::vector<CustomPhrase> all() const;
  std::uint64_t count() const { return count_; }

 private:
  std::unordered_map<std::string, std::vector<CustomPhrase>, StringHash, std::equal_to<>> by_code_;
  std::uint64_t count_ = 0;
};

}  // namespace vorn::user_lexicon
