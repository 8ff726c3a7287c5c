// The learned-word memory's types: one learned (word, syllable key) node,
// the lists that hold nodes by key and by initials, the pool the nodes come
// from, and the maps from keys to lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn::user_lexicon {

// Transparent string hashing, so that lookups by string_view allocate
// nothing. Deliberately not noexcept: that makes the standard library keep
// each node's hash code instead of recomputing it while walking a bucket.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// One learned (word, syllable key) pair. The initials index files the same
// pair with counters of its own, merged separately; `indexed` says whether
// this node is the one the index refers to.
struct LearnedWord {
  std::string word;
  std::string_view key;         // the key of its list in the word map (stable)
  LearnedWord* next = nullptr;  // the next entry of that list; in the pool, the next free node
  std::uint32_t count = 0;
  std::uint32_t index_count = 0;
  std::uint64_t last_ts_ms = 0;
  std::uint64_t last_clock = 0;
  std::uint64_t index_ts_ms = 0;
  std::uint64_t index_clock = 0;
  bool indexed = false;
};
// The entries of one syllable key, in the order they were learned.
// `stamp` changes with any entry (see RankMemory).
struct WordList {
  LearnedWord* head = nullptr;
  LearnedWord* tail = nullptr;
  std::uint64_t stamp = 0;
};
// The entries filed under one string of initials; `stamp` as above.
struct InitialsList {
  std::vector<LearnedWord*> nodes;
  std::uint64_t stamp = 0;
};
// Learned-word nodes, allocated in chunks so that loading a large snapshot
// costs no allocation per word; node addresses never change, moves
// included. The chunks double from a small first one up to kChunk nodes,
// so that the first word a lexicon learns makes a few nodes, not a
// thousand.
class NodePool {
 public:
  LearnedWord* make();
  void release(LearnedWord* node);
  void clear();

 private:
  static constexpr std::size_t kFirstChunk = 32;
  static constexpr std::size_t kChunk = 1024;
  std::vector<std::unique_ptr<LearnedWord[]>> chunks_;
  std::size_t chunk_size_ = 0;  // nodes in the last chunk
  std::size_t used_ = 0;        // nodes handed out from the last chunk
  LearnedWord* free_ = nullptr;
};
using WordMap = std::unordered_map<std::string, WordList, StringHash, std::equal_to<>>;
using InitialsMap = std::unordered_map<std::string, InitialsList, StringHash, std::equal_to<>>;

}  // namespace vorn::user_lexicon
