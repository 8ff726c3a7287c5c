// The usage score of a learned item, and how long it holds.
#include "dict/usage_score.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/checked.h"

namespace vorn::user_lexicon {

std::uint32_t recency_bonus(std::uint64_t commit_clock, std::uint64_t last_clock) {
  const std::uint64_t d = commit_clock > last_clock ? commit_clock - last_clock : 0;
  if (d == 0) return 1800;
  if (d == 1) return 950;
  if (d == 2) return 550;
  if (d <= 5) return 250;
  return 0;
}

namespace {

// The parts of a usage score before rounding: the three decaying terms (as
// factors of their weights) and their sum with the rest.
struct RawScore {
  double hours_decay = 0;    // exp(-hours / 48)
  double minutes_decay = 0;  // exp(-minutes / 30)
  double recency_decay = 0;  // exp(-minutes / 45), 0 without a recency bonus
  double raw = 0;
};

RawScore raw_usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                         std::uint32_t recency_bonus) {
  const double elapsed = now_ms > last_ts_ms ? static_cast<double>(now_ms - last_ts_ms) : 0.0;
  const double minutes = elapsed / 60000.0;
  const double hours = elapsed / 3600000.0;
  // The count's term from a table for small counts (the same expression,
  // so the same value); without a recency bonus its term is +0.0 and leaves
  // the sum as it is.
  static const std::array<double, 64> count_terms = [] {
    std::array<double, 64> t{};
    for (std::size_t c = 0; c < t.size(); ++c) t[c] = 180.0 * std::log(static_cast<double>(c) + 1.0);
    return t;
  }();
  RawScore r;
  const double count_term =
      count < count_terms.size() ? count_terms[count] : 180.0 * std::log(static_cast<double>(count) + 1.0);
  r.hours_decay = std::exp(-hours / 48.0);
  r.minutes_decay = std::exp(-minutes / 30.0);
  r.recency_decay = recency_bonus == 0 ? 0.0 : std::exp(-minutes / 45.0);
  const double recency_term = recency_bonus == 0 ? 0.0 : static_cast<double>(recency_bonus) * r.recency_decay;
  r.raw = (720.0 * r.hours_decay + 450.0 * r.minutes_decay) + (count_term + recency_term) + 220.0;
  return r;
}

std::int16_t clamped_score(double raw) {
  return static_cast<std::int16_t>(std::clamp(std::round(raw), 100.0, 3200.0));
}

}  // namespace

std::int16_t usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                         std::uint32_t recency_bonus) {
  return clamped_score(raw_usage_score(count, last_ts_ms, now_ms, recency_bonus).raw);
}

StableScore stable_usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                               std::uint32_t recency_bonus) {
  const RawScore r = raw_usage_score(count, last_ts_ms, now_ms, recency_bonus);
  StableScore out{clamped_score(r.raw), now_ms};
  // As time goes on, each decaying term only shrinks, so the exact sum only
  // falls: the score holds while the sum stays at or above the lower edge
  // of its rounding step (the top score's step has no upper edge). The
  // computed sum lies within kSlack of the exact one (a handful of rounding
  // errors of a sum below 10^4: under 10^-11), so the gap left to that edge
  // is taken less twice the slack; a sum that could round up through
  // computing error alone holds for this instant only.
  constexpr double kSlack = 1e-7;
  const double edge = static_cast<double>(out.score) - 0.5;
  const double gap = r.raw - edge - 2 * kSlack;
  if (gap <= 0 || (out.score < 3200 && r.raw + 2 * kSlack >= edge + 1.0)) return out;
  // All the decay still to come (the terms fall towards zero), and the
  // steepest fall per millisecond from now on (the slopes shrink with the
  // terms), each taken a little high for the error of the exponentials.
  constexpr double kHigh = 1.0 + 1e-9;
  const double rb = static_cast<double>(recency_bonus);
  const double decay_left = (720.0 * r.hours_decay + 450.0 * r.minutes_decay + rb * r.recency_decay) * kHigh;
  if (decay_left < gap) {
    out.until_ms = UINT64_MAX;
    return out;
  }
  const double slope = (720.0 / (48.0 * 3600000.0) * r.hours_decay + 450.0 / (30.0 * 60000.0) * r.minutes_decay +
                        rb / (45.0 * 60000.0) * r.recency_decay) *
                       kHigh;
  const double ms = std::floor(gap / slope);
  constexpr double kFar = 9.0e15;  // beyond any clock, and exact as an integer
  const std::uint64_t step = ms >= kFar ? static_cast<std::uint64_t>(kFar) : static_cast<std::uint64_t>(ms);
  out.until_ms = saturating_add<std::uint64_t>(now_ms, step);
  return out;
}

}  // namespace vorn::user_lexicon
