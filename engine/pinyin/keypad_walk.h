// The numeric keypad's walk: the syllables that the letters of a run of
// digit keys spell, each key standing for one of its letters.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pinyin/fuzzy.h"
#include "pinyin/lattice_edges.h"
#include "pinyin/spelling_trie.h"
#include "pinyin/syllable_lattice.h"

namespace vorn::lattice {

constexpr std::array<std::string_view, 10> kKeypadLetters = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};

constexpr bool is_keypad_letter_key(char c) { return c >= '2' && c <= '9'; }

// Depth-first over the letter strings of the keys from `start` on, in key
// order, carrying the trie node of the string and of its jv/qv/xv/yv ->
// ju/qu/xu/yu form: a string neither of which begins a syllable is not
// extended (nue and lue are covered by their prefixes nu and lu).
struct KeypadWalk {
  const Trie& t;
  std::string_view digits;
  std::size_t start;
  std::size_t longest;
  FuzzyFlags fuzzy;
  std::vector<SyllableEdge>& edges;
  std::array<char, 6> buf{};

  std::uint16_t advance(std::uint16_t node, char c) const {
    return t.nodes[node].child[static_cast<std::size_t>(c - 'a')];
  }

  // raw / alt: nodes of the string so far and of its rewritten form (depth 0:
  // the root for raw, unused for alt); kNoNode when no syllable begins so.
  void visit(std::size_t depth, std::uint16_t raw, std::uint16_t alt) {
    const char key = digits[start + depth];
    const char first = buf[0];
    for (char letter : kKeypadLetters[static_cast<std::size_t>(key - '0')]) {
      buf[depth] = letter;
      const std::uint16_t r = (depth == 0 || raw != kNoNode) ? advance(raw, letter) : kNoNode;
      std::uint16_t a = kNoNode;
      if (depth == 1 && letter == 'v' && (first == 'j' || first == 'q' || first == 'x' || first == 'y')) {
        a = advance(0, first);
        if (a != kNoNode) a = advance(a, 'u');
      } else if (depth >= 2 && alt != kNoNode) {
        a = advance(alt, letter);
      }
      SyllableId id = 0;
      if (r != kNoNode && t.nodes[r].id != 0)
        id = t.nodes[r].id;
      else if (a != kNoNode)
        id = t.nodes[a].id;
      else if (depth == 2 && letter == 'e' && buf[1] == 'u' && (first == 'n' || first == 'l'))
        id = lookup_letters(t, first == 'n' ? "nve" : "lve");
      if (id != 0) push_exact(edges, start, start + depth + 1, id, fuzzy);
      if (depth + 1 < longest && is_keypad_letter_key(digits[start + depth + 1]) && (r != kNoNode || a != kNoNode))
        visit(depth + 1, r, a);
    }
  }
};

}  // namespace vorn::lattice
