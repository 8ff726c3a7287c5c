// The spelling trie of the syllables, through which the full-pinyin and
// keypad lattices look their spans up. Every span the full-pinyin lattice
// reads is made of lower-case ASCII letters, and its lookups go through the
// trie: no hashing, no allocation, and the syllables beginning with a prefix
// come ready in id order. It gives the answers of syllable::lookup_syllable
// and syllable::prefixes_of for such spans.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn::lattice {

constexpr std::uint16_t kNoNode = 0;  // the root is never anyone's child

struct TrieNode {
  std::array<std::uint16_t, 26> child{};
  SyllableId id = 0;               // the syllable spelt by the path, if any
  std::uint16_t prefix_begin = 0;  // range in Trie::prefix_ids: every syllable
  std::uint16_t prefix_end = 0;    // whose spelling starts with the path, by id
};

struct Trie {
  std::vector<TrieNode> nodes;
  std::vector<SyllableId> prefix_ids;
};

// The trie of every syllable, built on first use.
const Trie& trie();

// Node reached from `node` along `letters` (a-z only), or kNoNode.
std::uint16_t walk(const Trie& t, std::string_view letters, std::uint16_t node = 0);

// Normalising a text of letters changes at most its second letter
// (syllable::respelled_second_letter). Node of the normalised text
// (non-empty), or kNoNode.
std::uint16_t walk_normalised(const Trie& t, std::string_view letters);

// The syllable lookup rule (text first, then the normalised text) for a
// non-empty text of letters a-z.
SyllableId lookup_letters(const Trie& t, std::string_view letters);

// Looks up in[p, p+1), in[p, p+2), ... (letters a-z) one byte at a time,
// walking the trie along instead of from the root, with the answers of
// lookup_letters.
class SpanReader {
 public:
  SpanReader(const Trie& t, std::string_view in, std::size_t p) : t_(t), in_(in), p_(p) {}

  // Extends the span by one byte; the syllable it now spells, or 0.
  SyllableId extend() {
    const char ch = in_[p_ + len_];
    ++len_;
    const char first = in_[p_];
    if (len_ == 1) {
      raw_ = advance(0, ch);  // from the root
      return raw_ == kNoNode ? 0 : t_.nodes[raw_].id;
    }
    raw_ = raw_ == kNoNode ? kNoNode : advance(raw_, ch);
    if (len_ == 2) {
      // Normalised, a leading jv, qv, xv or yv reads ju, qu, xu or yu.
      const bool rewrite = ch == 'v' && (first == 'j' || first == 'q' || first == 'x' || first == 'y');
      const std::uint16_t head = rewrite ? advance(0, first) : kNoNode;
      alt_ = head == kNoNode ? kNoNode : advance(head, 'u');
    } else if (alt_ != kNoNode) {
      alt_ = advance(alt_, ch);
    }
    if (raw_ != kNoNode && t_.nodes[raw_].id != 0) return t_.nodes[raw_].id;
    if (alt_ != kNoNode) return t_.nodes[alt_].id;
    // Normalised, the whole texts nue and lue read nve and lve.
    if (len_ == 3 && ch == 'e' && in_[p_ + 1] == 'u' && (first == 'n' || first == 'l'))
      return lookup_letters(t_, first == 'n' ? "nve" : "lve");
    return 0;
  }

 private:
  // Child of `node` (0 is the root here) for letter `c`, or kNoNode.
  std::uint16_t advance(std::uint16_t node, char c) const {
    return t_.nodes[node].child[static_cast<std::size_t>(c - 'a')];
  }

  const Trie& t_;
  std::string_view in_;
  std::size_t p_;
  std::size_t len_ = 0;
  std::uint16_t raw_ = kNoNode;
  std::uint16_t alt_ = kNoNode;
};

}  // namespace vorn::lattice
