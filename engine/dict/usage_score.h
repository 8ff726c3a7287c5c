// The usage score every learned item is ranked by: its count, how long ago
// it was last used and, for the last few commits, a recency bonus.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// A lookup result: the text and its usage score (100..3200).
struct ScoredWord {
  std::string word;
  std::int16_t score = 0;
  bool operator==(const ScoredWord&) const = default;
};

namespace user_lexicon {

// The recency bonus for a distance of `commit_clock` - `last_clock` commits.
std::uint32_t recency_bonus(std::uint64_t commit_clock, std::uint64_t last_clock);

// The usage score shared by every learned item, clamped to 100..3200.
std::int16_t usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                         std::uint32_t recency_bonus);

// A usage score and the last time up to which it stays the same: the
// score usage_score gives at `now_ms`, and `until_ms` such that usage_score
// gives that score for every time from `now_ms` to `until_ms` (UINT64_MAX:
// for all later times). The bound is safe, not tight.
struct StableScore {
  std::int16_t score = 0;
  std::uint64_t until_ms = 0;
};
StableScore stable_usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                               std::uint32_t recency_bonus);

// The score cap of a learned pair.
inline constexpr std::int16_t kMaxBigramBonus = 1800;

}  // namespace user_lexicon
}  // namespace vorn
