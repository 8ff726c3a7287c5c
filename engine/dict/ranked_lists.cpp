// Ranked learned lists: scoring and ranking a list, and a thread's memory forgetting or starting afresh.
#include "dict/ranked_lists.h"

#include <numeric>

namespace vorn::user_lexicon {

// Rescores every item when `now_ms` is before `from_ms` (time went back), otherwise only stale
// items and those whose `until_ms` has passed. `changed` decides whether the ranking below must be
// rebuilt.
void RankedList::score(std::uint64_t now_ms) {
  const bool all = now_ms < from_ms;
  bool changed = false;
  // The list is valid until the earliest item's `until_ms`. With no items it stays UINT64_MAX, so
  // the list never expires by time.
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
  // With no score changed and nothing stale, the earlier `best` and `top` still hold, so the sort
  // is skipped.
  if (!changed) return;
  best.resize(items.size());
  std::iota(best.begin(), best.end(), 0u);
  // Ties are broken by index, so equal scores keep list order.
  std::sort(best.begin(), best.end(), [this](std::uint32_t a, std::uint32_t b) {
    if (items[a].score != items[b].score) return items[a].score > items[b].score;
    return a < b;
  });
  // Copying up to kTop words lets `best_of` serve the first answers without reading the nodes.
  top.resize(std::min(kTop, best.size()));
  for (std::size_t i = 0; i < top.size(); ++i) {
    const Item& item = items[best[i]];
    top[i].word.assign(item.node->word);
    top[i].score = item.score;
  }
}

// Takes the median `asked` of the occupied slots. For example, 3, 5, 9 and 12 give middle index 2,
// which is 9, so paths asked at 9 and 12 stay.
void RankMemory::forget_old() {
  ages.clear();
  for (const PathSlot& s : slots) {
    if (s.packed != 0) ages.push_back(s.asked);
  }
  if (ages.empty()) return;
  const auto middle = ages.begin() + static_cast<std::ptrdiff_t>(ages.size() / 2);
  std::nth_element(ages.begin(), middle, ages.end());
  const std::uint64_t keep_from = *middle;
  // A list found by list survives only if it was asked at or after `keep_from`. The others are
  // queued in `to_free`, which `free_some` empties two at a time.
  std::erase_if(by_list, [&](const auto& entry) {
    if (entry.second != kNone && entry.second < lists.size() && lists[entry.second].asked >= keep_from) return false;
    if (entry.second != kNone) to_free.push_back(entry.second);
    return true;
  });
  kept_slots.clear();
  // Every slot is emptied and the kept ones are inserted again, because blanking single slots
  // would break the linear-probe chains that `probe` follows.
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
  // Zeroed because `slot` counts each reinserted path again.
  paths = 0;
  for (const PathSlot& s : kept_slots) slot(s.packed) = s;
}

// Lists move to `released` to be freed gradually. Indexes in `to_free`, `free_lists` and `by_list`
// are dropped because `lists` is emptied. The slot table keeps its size.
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

namespace {

// This thread's memory while it exists: a store destroyed while the thread
// ends (or after it ended) must not reach a memory already destroyed.
thread_local RankMemory* t_memory = nullptr;

// Clearing `t_memory` in the destructor makes a later `let_go` on this thread find null rather
// than a destroyed memory.
struct ThreadMemory {
  RankMemory memory;
  ThreadMemory() { t_memory = &memory; }
  ~ThreadMemory() { t_memory = nullptr; }
  ThreadMemory(const ThreadMemory&) = delete;
  ThreadMemory& operator=(const ThreadMemory&) = delete;
};

}  // namespace

RankMemory& RankMemory::thread_memory() {
  thread_local ThreadMemory held;
  return held.memory;
}

void RankMemory::let_go(std::uint64_t version) noexcept {
  RankMemory* m = t_memory;
  // Compares only the store part. For example, 0x3000005 and 0x3000009 both shift to 3.
  if (m == nullptr || m->version == 0 || (m->version >> kStateBits) != (version >> kStateBits)) return;
  // Storage that is not per list (the tables' room) stays for the next
  // store; the lists and what only they point at go.
  m->version = 0;
  m->keys_read = 0;
  // Cleared outright rather than released, so the lists are freed now.
  m->lists.clear();
  m->released.clear();
  m->to_free.clear();
  m->free_lists.clear();
  m->by_list.clear();
  std::fill(m->slots.begin(), m->slots.end(), PathSlot{});
  m->paths = 0;
  m->items = 0;
  m->lookups = 0;
}

// Doubles the table, with at least 1024 slots, and reinserts each occupied slot. `slot` recounts
// `paths`.
void RankMemory::grow() {
  std::vector<PathSlot> old(std::max<std::size_t>(1024, 2 * slots.size()));
  old.swap(slots);
  paths = 0;
  for (const PathSlot& s : old) {
    if (s.packed != 0) slot(s.packed) = s;
  }
}

}  // namespace vorn::user_lexicon
