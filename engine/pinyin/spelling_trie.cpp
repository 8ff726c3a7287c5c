// The spelling trie of the syllables.
#include "pinyin/spelling_trie.h"

#include <optional>
#include <span>

namespace vorn::lattice {

namespace {

// Two passes over the syllables: the first makes the nodes and counts the
// syllables each one begins, the second puts them in place. (Built on the
// first key: a few allocations, not one list per node.)
Trie build_trie() {
  Trie t;
  t.nodes.emplace_back();
  std::vector<std::uint16_t> counts(1, 0);
  const std::span<const SyllableInfo> syllables = syllable::all_syllables();
  for (const SyllableInfo& s : syllables) {
    std::size_t node = 0;
    ++counts[0];
    for (char ch : s.text) {
      const auto k = static_cast<std::size_t>(ch - 'a');
      if (t.nodes[node].child[k] == kNoNode) {
        t.nodes[node].child[k] = static_cast<std::uint16_t>(t.nodes.size());
        t.nodes.emplace_back();
        counts.push_back(0);
      }
      node = t.nodes[node].child[k];
      ++counts[node];
    }
    t.nodes[node].id = s.id;
  }
  std::uint16_t at = 0;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    t.nodes[i].prefix_begin = at;
    t.nodes[i].prefix_end = at;  // moved on as the second pass fills the range
    at = static_cast<std::uint16_t>(at + counts[i]);
  }
  t.prefix_ids.resize(at);
  for (const SyllableInfo& s : syllables) {
    std::size_t node = 0;
    t.prefix_ids[t.nodes[0].prefix_end++] = s.id;
    for (char ch : s.text) {
      node = t.nodes[node].child[static_cast<std::size_t>(ch - 'a')];
      t.prefix_ids[t.nodes[node].prefix_end++] = s.id;
    }
  }
  return t;
}

}  // namespace

const Trie& trie() {
  static const Trie t = build_trie();
  return t;
}

std::uint16_t walk(const Trie& t, std::string_view letters, std::uint16_t node) {
  for (char c : letters) {
    node = t.nodes[node].child[static_cast<std::size_t>(c - 'a')];
    if (node == kNoNode) return kNoNode;
  }
  return node;
}

std::uint16_t walk_normalised(const Trie& t, std::string_view letters) {
  const std::optional<char> second = syllable::respelled_second_letter(letters);
  if (!second) return walk(t, letters);
  std::uint16_t node = walk(t, letters.substr(0, 1));
  if (node != kNoNode) node = walk(t, std::string_view(&*second, 1), node);
  return node == kNoNode ? kNoNode : walk(t, letters.substr(2), node);
}

SyllableId lookup_letters(const Trie& t, std::string_view letters) {
  const std::uint16_t node = walk(t, letters);
  if (node != kNoNode && t.nodes[node].id != 0) return t.nodes[node].id;
  const std::uint16_t norm = walk_normalised(t, letters);
  return norm == kNoNode ? 0 : t.nodes[norm].id;
}

}  // namespace vorn::lattice
