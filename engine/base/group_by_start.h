// Items grouped by the position where they start: a counting sort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/growing.h"

namespace vorn {

// Groups items by start position (a counting sort that keeps their order
// within a position): afterwards items order[begin[p] .. begin[p + 1]) start
// at p, for p below `positions`. `begin` gets positions + 1 entries; an item
// that `usable` refuses, or that starts at or past `positions`, is left out.
template <typename T, typename Usable>
void group_by_start(std::span<const T> items, std::size_t positions, Usable usable, std::vector<std::uint32_t>& begin,
                    std::vector<std::uint32_t>& order) {
  reserve_growing(begin, positions + 2);
  begin.assign(positions + 2, 0);
  auto kept = [&](const T& item) { return std::size_t{item.start} < positions && usable(item); };
  for (const T& item : items) {
    if (kept(item)) ++begin[std::size_t{item.start} + 2];
  }
  for (std::size_t p = 2; p < begin.size(); ++p) begin[p] += begin[p - 1];
  order.resize(begin.back());
  // begin[p + 1] is the write cursor of position p while placing.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (kept(items[i])) order[begin[std::size_t{items[i].start} + 1]++] = static_cast<std::uint32_t>(i);
  }
  begin.pop_back();
}

// The same, every item starting below `positions` kept.
template <typename T>
void group_by_start(std::span<const T> items, std::size_t positions, std::vector<std::uint32_t>& begin,
                    std::vector<std::uint32_t>& order) {
  group_by_start(items, positions, [](const T&) { return true; }, begin, order);
}

}  // namespace vorn
