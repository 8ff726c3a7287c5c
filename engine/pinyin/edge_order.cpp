// The order of a lattice's edges.
#include "pinyin/edge_order.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "base/group_by_start.h"
#include "base/growing.h"

namespace vorn::lattice {

namespace {

// A penalty as an unsigned number in the same order: biased by 0x8000.
constexpr std::uint64_t biased(std::int16_t penalty) {
  return static_cast<std::uint16_t>(penalty) ^ 0x8000u;
}

// Moves the edges, grouped by start ascending and in the order pushed
// within a start, to scratch.edges, and leaves `edges` as long as before
// with its content unspecified. The builders push the edges by start, but
// for the typo corrections, which come last: those are put in place by a
// counting sort. Every start is below `n`, the input's length.
void group_by_start(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch) {
  const std::size_t count = edges.size();
  std::vector<SyllableEdge>& grouped = scratch.edges;
  const bool in_order = std::is_sorted(edges.begin(), edges.end(), [](const SyllableEdge& a, const SyllableEdge& b) {
    return a.start < b.start;
  });
  if (in_order) {
    edges.swap(grouped);
    reserve_growing(edges, count);
    edges.resize(count);
  } else {
    vorn::group_by_start(std::span<const SyllableEdge>(edges), n, scratch.starts, scratch.order);
    reserve_growing(grouped, count);
    grouped.resize(count);
    for (std::size_t i = 0; i < count; ++i) grouped[i] = edges[scratch.order[i]];
  }
  reserve_growing(scratch.keys, count);
  scratch.keys.resize(count);
}

// End of the edges of the start of grouped[begin] (grouped by start).
std::size_t start_end(const std::vector<SyllableEdge>& grouped, std::size_t begin) {
  std::size_t end = begin + 1;
  while (end < grouped.size() && grouped[end].start == grouped[begin].start) ++end;
  return end;
}

// Sorts the keys of one start's edges. A start has a few edges as a rule;
// an incomplete tail or typo corrections make a few dozen.
void sort_group(std::uint64_t* first, std::uint64_t* last) {
  if (last - first > 32) {
    std::sort(first, last);
    return;
  }
  for (std::uint64_t* i = first + 1; i < last; ++i) {
    const std::uint64_t v = *i;
    std::uint64_t* j = i;
    for (; j > first && v < j[-1]; --j) *j = j[-1];
    *j = v;
  }
}

// Sorts the keys of the edges of one start, scratch.edges[begin, end): the
// fields `key_of` packs into 48 bits above the edge's place among them
// (ties go to the edge pushed first), so that one integer compare orders
// two edges. A start has far fewer than 65536 edges: at most 6 exact spans
// with their fuzzy alternatives, the syllables an incomplete tail begins
// and 8 corrections for each of 6 windows.
template <typename KeyOf>
void sort_start(BuildScratch& scratch, std::size_t begin, std::size_t end, KeyOf key_of) {
  std::uint64_t* keys = scratch.keys.data();
  for (std::size_t i = begin; i < end; ++i) keys[i] = key_of(scratch.edges[i]) << 16 | (i - begin);
  sort_group(keys + begin, keys + end);
}

}  // namespace

void sort_and_dedupe(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch) {
  group_by_start(edges, n, scratch);
  const std::vector<SyllableEdge>& grouped = scratch.edges;
  const std::uint64_t* keys = scratch.keys.data();
  SyllableEdge* out = edges.data();  // never more kept than there were
  for (std::size_t begin = 0, end = 0; begin < grouped.size(); begin = end) {
    end = start_end(grouped, begin);
    sort_start(scratch, begin, end, [](const SyllableEdge& e) {
      return std::uint64_t{e.end} << 32 | std::uint64_t{e.syllable} << 16 | biased(e.penalty);
    });
    std::uint64_t last = ~std::uint64_t{0};  // (end, syllable) kept last; none at first
    for (std::size_t i = begin; i < end; ++i) {
      if (keys[i] >> 32 == last) continue;
      last = keys[i] >> 32;
      *out++ = grouped[begin + (keys[i] & 0xffffu)];
    }
  }
  edges.resize(static_cast<std::size_t>(out - edges.data()));
}

void sort_for_decoder(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch) {
  group_by_start(edges, n, scratch);
  const std::vector<SyllableEdge>& grouped = scratch.edges;
  const std::uint64_t* keys = scratch.keys.data();
  auto& seen = scratch.seen;
  std::uint16_t group = scratch.group;
  SyllableEdge* out = edges.data();  // never more kept than there were
  for (std::size_t begin = 0, end = 0; begin < grouped.size(); begin = end) {
    end = start_end(grouped, begin);
    sort_start(scratch, begin, end, [](const SyllableEdge& e) {
      return std::uint64_t{static_cast<std::uint16_t>(0xffffu - e.end)} << 32 | biased(e.penalty) << 16 | e.syllable;
    });
    std::uint64_t group_end = ~std::uint64_t{0};  // none yet
    const SyllableEdge* group_out = out;          // the edges the group kept so far
    for (std::size_t i = begin; i < end; ++i) {
      if (keys[i] >> 48 != group_end) {
        group_end = keys[i] >> 48;
        group_out = out;
        if (++group == 0) {  // wrapped: forget every mark
          seen.fill(0);
          group = 1;
        }
      }
      const SyllableEdge& e = grouped[begin + (keys[i] & 0xffffu)];
      if (e.syllable < seen.size()) {
        if (seen[e.syllable] == group) continue;
        seen[e.syllable] = group;
      } else if (std::any_of(group_out, static_cast<const SyllableEdge*>(out),
                             [&e](const SyllableEdge& k) { return k.syllable == e.syllable; })) {
        continue;  // not a syllable of the inventory: never made, but looked for all the same
      }
      *out++ = e;
    }
  }
  scratch.group = group;
  edges.resize(static_cast<std::size_t>(out - edges.data()));
}

}  // namespace vorn::lattice
