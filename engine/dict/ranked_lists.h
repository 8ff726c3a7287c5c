// Learned lists ranked by usage score, and what one thread remembers of
// them: ranked lists found by syllable path or by list, within bounds.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "dict/learned_words.h"
#include "dict/usage_score.h"

namespace vorn::user_lexicon {

// A learned list ranked for a time: each entry's score and the last time it
// holds, the entries in rank order, and the first of them copied out.
struct RankedList {
  // What is scored is read from the node: its own counters, or those of its
  // initials record.
  struct Item {
    const LearnedWord* node = nullptr;
    std::uint64_t until_ms = 0;
    std::uint32_t recency_bonus = 0;
    std::int16_t score = 0;
    bool stale = true;  // to be scored
  };
  // Words copied out of the nodes for the answers: the decoder asks for at
  // most 24.
  static constexpr std::size_t kTop = 32;

  std::vector<Item> items;          // in list order, deleted texts left out
  std::vector<std::uint32_t> best;  // into items: best first, ties in list order
  std::vector<ScoredWord> top;      // the first kTop of best, copied
  std::uint64_t stamp = 0;          // the list's when read
  std::uint64_t commit_clock = 0;   // the store's the recency bonuses are of
  std::uint64_t newest_clock = 0;   // the items' latest
  std::uint64_t from_ms = 0;        // every score holds from here
  std::uint64_t until_ms = 0;       // to here
  std::uint64_t asked = 0;          // the memory's lookup count when last asked for
  bool initials = false;            // a list of the initials index
  bool any_stale = true;

  std::uint32_t count_of(const LearnedWord& n) const { return initials ? n.index_count : n.count; }
  std::uint64_t ts_of(const LearnedWord& n) const { return initials ? n.index_ts_ms : n.last_ts_ms; }
  std::uint64_t clock_of(const LearnedWord& n) const { return initials ? n.index_clock : n.last_clock; }

  // Follows the commit clock: only an entry among the last few commits has
  // a recency bonus, so the bonuses are read again only while one of the
  // items was among them (or when the clock went back).
  void follow_clock(std::uint64_t clock) {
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

  // Scores the stale items and those whose scores may have changed by
  // `now_ms` (all of them when the time went back), then ranks them again
  // when a score did change.
  void score(std::uint64_t now_ms);
};

// What one thread remembers of one store's state: ranked lists, found by
// syllable path (packed) or by list. A path's entry also remembers which list
// the path has, or that it has none as long as no key has been added since.
// Bounded: past the bounds it starts afresh.
struct RankMemory {
  // About 2 MB of items and 0.5 MB of paths at the most.
  static constexpr std::size_t kMaxItems = 1 << 16;
  static constexpr std::size_t kMaxPaths = 1 << 13;
  static constexpr std::uint32_t kNone = UINT32_MAX;
  // A store's states are numbered in a range of its own: the low kStateBits
  // bits tell the state, the rest the store.
  static constexpr unsigned kStateBits = 24;

  struct PathSlot {
    std::uint64_t packed = 0;  // 0: free (a packed path is never 0)
    const WordList* list = nullptr;
    std::uint64_t asked = 0;  // the lookup count when last asked for
    bool looked_up = false;
    std::uint32_t ranked = kNone;  // into lists
  };

  std::uint64_t version = 0;
  std::size_t keys_read = 0;  // how many of the store's added paths this memory has followed
  std::vector<RankedList> lists;
  std::unordered_map<const void*, std::uint32_t> by_list;  // lists not found by path
  std::vector<PathSlot> slots;  // open addressing, a power of two, at most half full
  std::size_t paths = 0;
  std::size_t items = 0;
  std::uint64_t lookups = 0;
  std::vector<RankedList> released;     // to be freed, a few at each lookup
  std::vector<std::uint32_t> to_free;   // lists nobody leads to any more, the same
  std::vector<std::uint32_t> free_lists;  // places in lists to use again
  std::vector<std::uint64_t> ages;      // forget_old's, kept between calls
  std::vector<PathSlot> kept_slots;     // the same

  bool full() const { return to_free.empty() && (paths >= kMaxPaths || items > kMaxItems); }

  // Past a bound, the half of the paths asked for longest ago is forgotten,
  // and with them every list that only they led to (a list found by list
  // goes when it was asked for before the oldest path kept). The rest keep
  // their lists and rankings, so no key press ranks everything anew. The
  // lists stay where they are and are freed a few at a time on later
  // lookups: a key press never walks or frees thousands of them at once.
  void forget_old();

  void start_afresh(std::uint64_t for_version, std::size_t keys_added);

  // The slot of `packed`, if it has one.
  PathSlot* find(std::uint64_t packed) {
    if (slots.empty()) return nullptr;
    PathSlot& s = probe(packed);
    return s.packed == 0 ? nullptr : &s;
  }

  PathSlot& slot(std::uint64_t packed) {
    if (2 * (paths + 1) > slots.size()) grow();
    PathSlot& s = probe(packed);
    if (s.packed == 0) {
      s.packed = packed;
      ++paths;
    }
    return s;
  }

  // Lists let go of are freed a few at a time on later lookups, so that no
  // key press pays for freeing thousands of them at once.
  void release(RankedList& list) {
    if (!list.items.empty() || !list.top.empty()) released.push_back(std::move(list));
    list = RankedList{};
  }
  void free_some() {
    for (int k = 0; k < 2 && !released.empty(); ++k) released.pop_back();
    for (int k = 0; k < 2 && !to_free.empty(); ++k) {
      const std::uint32_t i = to_free.back();
      to_free.pop_back();
      items -= std::min(items, lists[i].items.size());
      lists[i] = RankedList{};
      free_lists.push_back(i);
    }
  }

  // A new empty ranked list.
  std::uint32_t add_list() {
    if (!free_lists.empty()) {
      const std::uint32_t i = free_lists.back();
      free_lists.pop_back();
      return i;
    }
    lists.emplace_back();
    return static_cast<std::uint32_t>(lists.size() - 1);
  }

  // This thread's memory for a store's state `for_version`, whose keys
  // added since that state began are `added_paths` (packed, in order),
  // started afresh when it held another's.
  static RankMemory& of_thread(std::uint64_t for_version, std::span<const std::uint64_t> added_paths);
  // A store that is gone for good (destroyed), told by any of its states:
  // when this thread's memory holds one of them, everything the memory
  // holds is freed now rather than a few lists per later lookup, so that a
  // store's lists do not outlive it. Does nothing on a thread whose memory
  // is gone or holds another store's state.
  static void let_go(std::uint64_t version) noexcept;

  // The list with this stamp, ranked for `now_ms` and the store's
  // `commit_clock`, at `index` in lists (kNone: a place is made and `index`
  // set): `for_each(add)` calls add(node) for each of its entries in list
  // order, deleted texts left out, scored by their own counters or
  // (`initials`) by those of their initials records.
  template <typename ForEach>
  const RankedList& ranked(std::uint32_t& index, std::uint64_t stamp, bool initials, std::uint64_t commit_clock,
                           ForEach for_each, std::uint64_t now_ms);
  // The best `max` of a ranked list, best first, into `out`.
  static void best_of(const RankedList& list, std::size_t max, std::vector<ScoredWord>& out);

 private:
  // The slot holding `packed`, or the free one where it would go.
  PathSlot& probe(std::uint64_t packed) {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = static_cast<std::size_t>((packed * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (slots[i].packed != 0 && slots[i].packed != packed) i = (i + 1) & mask;
    return slots[i];
  }

  void grow();
  // This thread's memory, made on first use.
  static RankMemory& thread_memory();
};

inline RankMemory& RankMemory::of_thread(std::uint64_t for_version, std::span<const std::uint64_t> added_paths) {
  RankMemory& memory = thread_memory();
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

inline void RankMemory::best_of(const RankedList& list, std::size_t max, std::vector<ScoredWord>& out) {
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

template <typename ForEach>
const RankedList& RankMemory::ranked(std::uint32_t& index, std::uint64_t stamp, bool initials,
                                     std::uint64_t commit_clock, ForEach for_each, std::uint64_t now_ms) {
  if (index == kNone) index = add_list();
  RankedList& list = lists[index];
  if (list.stamp != stamp || list.items.empty()) {
    items -= std::min(items, list.items.size());
    list = RankedList{};
    list.stamp = stamp;
    list.initials = initials;
    list.commit_clock = commit_clock;
    for_each([&](const LearnedWord& node) {
      const std::uint64_t clock = list.clock_of(node);
      list.items.push_back({&node, 0, user_lexicon::recency_bonus(commit_clock, clock), 0, true});
      list.newest_clock = std::max(list.newest_clock, clock);
    });
    items += list.items.size();
  }
  list.asked = lookups;
  list.follow_clock(commit_clock);
  if (list.any_stale || now_ms < list.from_ms || now_ms > list.until_ms) list.score(now_ms);
  return list;
}

}  // namespace vorn::user_lexicon
