// Edges pushed onto a lattice's lists: the building blocks every builder
// of the lattice shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pinyin/fuzzy.h"
#include "pinyin/syllable_lattice.h"

namespace vorn::lattice {

inline void push_edge(std::vector<SyllableEdge>& edges, std::size_t start, std::size_t end, SyllableId id,
                      std::int16_t penalty, SyllableEdgeKind kind) {
  // Positions fit: every builder refuses inputs longer than kMaxInputBytes.
  edges.push_back(SyllableEdge{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), id, penalty,
                               kind, 0});
}

inline void push_initial(std::vector<InitialEdge>& out, std::size_t start, std::size_t end, std::uint16_t penalty,
                         char letter) {
  out.push_back(InitialEdge{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), penalty,
                            static_cast<std::uint8_t>(letter), 0});
}

// An exact edge followed by its fuzzy-sound alternatives.
inline void push_exact(std::vector<SyllableEdge>& edges, std::size_t start, std::size_t end, SyllableId id,
                       FuzzyFlags fuzzy) {
  push_edge(edges, start, end, id, kExactPenalty, SyllableEdgeKind::Exact);
  if ((fuzzy.bits & FuzzyFlags::kAll) == 0) return;  // expansion would be empty
  for (SyllableId alt : fuzzy::remembered_fuzzy_expansion(id, fuzzy))
    push_edge(edges, start, end, alt, kFuzzyPenalty, SyllableEdgeKind::Fuzzy);
}

}  // namespace vorn::lattice
