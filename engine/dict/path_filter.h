// The filter that tells at once most syllable paths without a learned list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "dict/learned_words.h"
#include "pinyin/syllable.h"

namespace vorn::user_lexicon {

// A filter over the keys of a word map, two bits a key and at least 16 bits per
// key: a path of syllables with either bit of its key clear has no list.
// Most paths the decoder asks for have none, and the filter is small
// enough to stay in cache.
class PathFilter {
 public:
  // After `key` was added to `all`.
  void add(std::string_view key, const WordMap& all);
  // Room for this many keys (`all` are there already).
  void reserve(std::size_t keys, const WordMap& all);
  bool may_hold(std::span<const SyllableId> syllables) const;  // ids of the inventory
  void clear();

 private:
  void set(std::uint64_t hash);
  // The hash's two bits.
  std::pair<std::uint64_t, std::uint64_t> bits_of(std::uint64_t hash) const;
  std::vector<std::uint64_t> words_;
  unsigned shift_ = 64;  // 64 less log2 of the bit count
};

}  // namespace vorn::user_lexicon
