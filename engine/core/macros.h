// Date and time macros: "rq", "sj" and "xq" typed as the whole composition
// offer the date, time or weekday. The clock and UTC offset come from the
// caller (the key event); nothing here reads a clock.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/candidate.h"

namespace vorn::macros {

// One local calendar moment (proleptic Gregorian).
struct CivilTime {
  std::int32_t year = 1970;
  std::uint8_t month = 1;    // 1..12
  std::uint8_t day = 1;      // 1..31
  std::uint8_t weekday = 4;  // 0 Sunday .. 6 Saturday
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  bool operator==(const CivilTime&) const = default;
};

// The local moment of `ms` milliseconds after the Unix epoch at a UTC offset
// of `utc_offset_minutes`. Exact over the whole u64 range.
CivilTime civil_from_timestamp(std::uint64_t ms, std::int16_t utc_offset_minutes);

// Two candidates (kind Macro, consumed 2, scores 4000 and 3950) for the
// lower-cased keywords "rq" (2025年1月5日, 2025-01-05), "sj" (09:05,
// 09:05:03) and "xq" (星期日, 周日); empty for anything else or when `now_ms`
// is 0.
std::vector<Candidate> dynamic_macro_candidates(std::string_view lowered, std::uint64_t now_ms,
                                                std::int16_t utc_offset_minutes);

}  // namespace vorn::macros
