// Ranked learned lists: scoring and ranking a list, and a thread's bounded memory of them.
#include "dict/ranked_lists.h"

#include <numeric>

namespace vorn::user_lexicon {

void RankedList::follow_clock(std::uint64_t clock) {
  if (clock == commit_clock) return;
  if (clock < commit_clock || newest_clock + 6 > commit_clock) {
    for (Item& item : items) {
      const std::uint32_t bonus = user_lexicon::recency_bonus(clock, clock_of(*item.node));
      if (bonus == item.recency_bonus) continue;
      item.recency_bonus = bonus;
      item.stale = true;
      any_stale = true;
    }
  }
  commit_clock = clock;
}

void RankedList::score(std::uint64_t now_ms) {
  const bool all = now_ms < from_ms;
  bool changed = false;
  std::uint64_t until = UINT64_MAX;
  for (Item& item : items) {
    if (all || item.stale || item.until_ms < now_ms) {
      const user_lexicon::StableScore s =
          user_lexicon::stable_usage_score(count_of(*item.node), ts_of(*item.node), now_ms, item.recency_bonus);
      changed = changed || item.stale || s.score != item.score;
      item.score = s.score;
      item.until_ms = s.until_ms;
      item.stale = false;
    }
    until = std::min(until, item.until_ms);
  }
  from_ms = now_ms;
  until_ms = until;
  any_stale = false;
  if (!changed) return;
  best.resize(items.size());
  std::iota(best.begin(), best.end(), 0u);
  std::sort(best.begin(), best.end(), [this](std::uint32_t a, std::uint32_t b) {
    if (items[a].score != items[b].score) return items[a].score > items[b].score;
    return a < b;
  });
  top.resize(std::min(kTop, best.size()));
  for (std::size_t i = 0; i < top.size(); ++i) {
    const Item& item = items[best[i]];
    top[i].word.assign(item.node->word);
    top[i].score = item.score;
  }
}

void RankMemory::forget_old() {
  ages.clear();
  for (const PathSlot& s : slots) {
    if (s.packed != 0) ages.push_back(s.asked);
  }
  if (ages.empty()) return;
  const auto middle = ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2);
  std::nth_element(ages.begin(), middle, ages.end());
  const std::uint64_t keep_from = *middle;
  std::erase_if(by_list, [&](const auto& entry) {
    if (entry.second != kNone && entry.second < lists.size() && lists[entry.second].asked >= keep_from) return false;
    if (entry.second != kNone) to_free.push_back(entry.second);
    return true;
  });
  kept_slots.clear();
  for (PathSlot& s : slots) {
    if (s.packed != 0) {
      if (s.asked >= keep_from) {
        kept_slots.push_back(s);
      } else if (s.ranked != kNone) {
        to_free.push_back(s.ranked);
      }
    }
    s = PathSlot{};
  }
  paths = 0;
  for (const PathSlot& s : kept_slots) slot(s.packed) = s;
}

void RankMemory::start_afresh(std::uint64_t for_version, std::size_t keys_added) {
  version = for_version;
  keys_read = keys_added;
  released.reserve(released.size() + lists.size());
  for (RankedList& list : lists) release(list);
  lists.clear();
  to_free.clear();
  free_lists.clear();
  by_list.clear();
  std::fill(slots.begin(), slots.end(), PathSlot{});
  paths = 0;
  items = 0;
  lookups = 0;
}

RankMemory::PathSlot* RankMemory::find(std::uint64_t packed) {
  if (slots.empty()) return nullptr;
  PathSlot& s = probe(packed);
  return s.packed == 0 ? nullptr : &s;
}

RankMemory::PathSlot& RankMemory::slot(std::uint64_t packed) {
  if (2 * (paths + 1) > slots.size()) grow();
  PathSlot& s = probe(packed);
  if (s.packed == 0) {
    s.packed = packed;
    ++paths;
  }
  return s;
}

void RankMemory::release(RankedList& list) {
  if (!list.items.empty() || !list.top.empty()) released.push_back(std::move(list));
  list = RankedList{};
}

void RankMemory::free_some() {
  for (int k = 0; k < 2 && !released.empty(); ++k) released.pop_back();
  for (int k = 0; k < 2 && !to_free.empty(); ++k) {
    const std::uint32_t i = to_free.back();
    to_free.pop_back();
    items -= std::min(items, lists[i].items.size());
    lists[i] = RankedList{};
    free_lists.push_back(i);
  }
}

std::uint32_t RankMemory::add_list() {
  if (!free_lists.empty()) {
    const std::uint32_t i = free_lists.back();
    free_lists.pop_back();
    return i;
  }
  lists.emplace_back();
  return static_cast<std::uint32_t>(lists.size() - 1);
}

RankMemory::PathSlot& RankMemory::probe(std::uint64_t packed) {
  const std::size_t mask = slots.size() - 1;
  std::size_t i = static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
  while (slots[i].packed != 0 && slots[i].packed != packed) i = (i + 1) & mask;
  return slots[i];
}

void RankMemory::grow() {
  std::vector<PathSlot> old(std::max<std::size_t>(1024, 2 * slots.size()));
  old.swap(slots);
  paths = 0;
  for (const PathSlot& s : old) {
    if (s.packed != 0) slot(s.packed) = s;
  }
}

RankMemory& RankMemory::of_thread(std::uint64_t for_version, std::span<const std::uint64_t> added_paths) {
  thread_local RankMemory memory;
  ++memory.lookups;
  memory.free_some();
  if (memory.version != for_version) {
    memory.start_afresh(for_version, added_paths.size());
  } else if (memory.full()) {
    memory.forget_old();
  }
  // A path with no list gains one when its key is added.
  for (; memory.keys_read < added_paths.size(); ++memory.keys_read) {
    if (PathSlot* slot = memory.find(added_paths[memory.keys_read])) slot->looked_up = false;
  }
  return memory;
}

void RankMemory::best_of(const RankedList& list, std::size_t max, std::vector<ScoredWord>& out) {
  const std::size_t keep = std::min(max, list.best.size());
  // Assigned over the caller's entries, so that their strings' room is kept.
  out.resize(keep);
  for (std::size_t i = 0; i < keep; ++i) {
    if (i < list.top.size()) {
      out[i].word.assign(list.top[i].word);
      out[i].score = list.top[i].score;
      continue;
    }
    const RankedList::Item& item = list.items[list.best[i]];
    out[i].word.assign(item.node->word);
    out[i].score = item.score;
  }
}

}  // namespace vorn::user_lexicon
