// The order of a lattice's edges as the builders leave them: grouped by
// start, sorted within a start, one edge kept of those with the same start,
// end and syllable.
#pragma once

#include <cstddef>
#include <vector>

#include "pinyin/syllable_lattice.h"

namespace vorn::lattice {

// Sorts by (start, end, syllable) and keeps, of the edges with the same
// three, the one of the lowest penalty, the first pushed among equals: the
// keypad's order.
void sort_and_dedupe(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch);

// The order the decoder reads: start ascending, longer spans first, cheaper
// first, then by syllable; of the edges with the same (start, end,
// syllable), the one of the lowest penalty, the first pushed among equals,
// is kept. Within a start the keys order by (end descending, penalty,
// syllable, place), so the edges of one (start, end) come together and the
// first of each syllable among them is the one kept, which `seen` marks.
void sort_for_decoder(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch);

}  // namespace vorn::lattice
