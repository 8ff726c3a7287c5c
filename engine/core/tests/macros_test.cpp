// Tests of the date and time macros.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/macros.h"

namespace vorn {
namespace {

using macros::CivilTime;

// Milliseconds in one day, 24 * 60 * 60 * 1000; a day count times this is midnight UTC of that
// day.
constexpr std::uint64_t kMsPerDay = 86400000;

// Milliseconds of a UTC date and time, from the well-known day counts.
constexpr std::uint64_t utc_ms(std::uint64_t days_since_epoch, int h, int m, int s, int ms = 0) {
  // The time of day is summed in int before the cast, and at most 23:59:59.999 it is 86399999,
  // well inside int. For example, utc_ms(0, 10, 0, 0) is 36000000, ten hours after the epoch.
  return days_since_epoch * kMsPerDay + static_cast<std::uint64_t>(((h * 60 + m) * 60 + s) * 1000 + ms);
}

// 2025-01-05 is day 20093 (a Sunday); 2024-02-29 is day 19782 (a Thursday).
constexpr std::uint64_t kDay20250105 = 20093;
// Since day 19782 is 2024-02-29, day 19783 is 2024-03-01, which the leap-day case below relies on.
constexpr std::uint64_t kDay20240229 = 19782;

// The offset is in minutes east of UTC and is applied before the split into calendar fields, so
// -600 moves the epoch back ten hours to 1969-12-31 14:00. CivilTime reads year, month, day,
// weekday (0 is Sunday, 4 Thursday), hour, minute, second. The most negative offset, -32768
// minutes, is 22 days 18 h 8 min, which lands on Tuesday 1969-12-09 05:52.
TEST(Macros, CivilFromTimestamp) {
  struct Case {
    std::uint64_t ms;
    std::int16_t offset;
    CivilTime expected;
  };
  const Case cases[] = {
      {0, 0, {1970, 1, 1, 4, 0, 0, 0}},
      {999, 0, {1970, 1, 1, 4, 0, 0, 0}},                     // milliseconds are dropped
      {0, -1, {1969, 12, 31, 3, 23, 59, 0}},                   // before the epoch
      {0, -600, {1969, 12, 31, 3, 14, 0, 0}},
      {utc_ms(0, 9, 59, 59), -600, {1969, 12, 31, 3, 23, 59, 59}},
      {utc_ms(0, 10, 0, 0), -600, {1970, 1, 1, 4, 0, 0, 0}},
      {0, -32768, {1969, 12, 9, 2, 5, 52, 0}},                  // the most negative offset
      {utc_ms(kDay20250105, 9, 5, 3), 0, {2025, 1, 5, 0, 9, 5, 3}},
      {utc_ms(kDay20250105, 1, 5, 3), 480, {2025, 1, 5, 0, 9, 5, 3}},     // UTC+8
      {utc_ms(kDay20250105, 16, 0, 0), 480, {2025, 1, 6, 1, 0, 0, 0}},    // +8 passes midnight
      {utc_ms(kDay20250105, 15, 59, 59, 999), 480, {2025, 1, 5, 0, 23, 59, 59}},
      {utc_ms(kDay20250105, 3, 0, 0), -300, {2025, 1, 4, 6, 22, 0, 0}},   // -5 goes back a day
      {utc_ms(kDay20250105, 23, 0, 0), 345, {2025, 1, 6, 1, 4, 45, 0}},   // +5:45
      {utc_ms(kDay20240229, 12, 0, 0), 0, {2024, 2, 29, 4, 12, 0, 0}},    // leap day
      {utc_ms(kDay20240229 + 1, 0, 0, 0), 0, {2024, 3, 1, 5, 0, 0, 0}},
      {utc_ms(10956, 0, 0, 0), 0, {1999, 12, 31, 5, 0, 0, 0}},
      {utc_ms(10957, 0, 0, 0), 0, {2000, 1, 1, 6, 0, 0, 0}},
      {utc_ms(11016, 0, 0, 0), 0, {2000, 2, 29, 2, 0, 0, 0}},             // 2000 is a leap year
      {utc_ms(47482, 0, 0, 0), 0, {2100, 1, 1, 5, 0, 0, 0}},
      {utc_ms(47541, 0, 0, 0), 0, {2100, 3, 1, 1, 0, 0, 0}},              // 2100 is not
      {std::uint64_t{253402300799000}, 0, {9999, 12, 31, 5, 23, 59, 59}},
  };
  // The streamed timestamp and offset name the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(macros::civil_from_timestamp(c.ms, c.offset), c.expected) << c.ms << " " << c.offset;
  }
}

TEST(Macros, CivilFromTimestampIsSaneOverTheWholeRange) {
  // The largest timestamp at the largest offset falls on day 213503982357,
  // a Friday of the year 584556019.
  const auto t = macros::civil_from_timestamp(UINT64_MAX, 32767);
  // Reaching this year without wrapping shows that the millisecond and offset arithmetic holds
  // over the full uint64 range; the checks below only bound each field.
  EXPECT_EQ(t.year, 584556019);
  EXPECT_EQ(t.weekday, 5);
  EXPECT_GE(t.month, 1);
  EXPECT_LE(t.month, 12);
  EXPECT_GE(t.day, 1);
  EXPECT_LE(t.day, 31);
  EXPECT_LE(t.weekday, 6);
  EXPECT_LE(t.hour, 23);
  // Consecutive days walk the calendar without gaps across centuries.
  CivilTime prev = macros::civil_from_timestamp(0, 0);
  // 200 * 366 = 73200 iterations cover days 1 through 73199, about 200.4 years, so the walk
  // crosses 2000 (a leap year) and 2100 (not one).
  for (std::uint64_t d = 1; d < 200 * 366; ++d) {
    const CivilTime cur = macros::civil_from_timestamp(d * kMsPerDay, 0);
    EXPECT_EQ(cur.weekday, (prev.weekday + 1) % 7);
    // When the day does not simply advance, it must restart at 1 in the next month, and the year
    // may grow only on entering January; any skipped or repeated date fails here.
    if (cur.day != prev.day + 1) {
      ASSERT_EQ(cur.day, 1) << d;
      ASSERT_TRUE(cur.month == prev.month % 12 + 1) << d;
      ASSERT_EQ(cur.year, prev.year + (cur.month == 1 ? 1 : 0)) << d;
    } else {
      ASSERT_EQ(cur.month, prev.month) << d;
    }
    prev = cur;
  }
  // Day 73199 falls in 2170, since 73199 / 365.2425 is a little over 200 years after 1970.
  EXPECT_EQ(prev.year, 2170);
}

// Gathers both candidates' texts and comments so that one defaulted comparison checks all four
// strings at once.
struct Pair {
  std::string first, first_comment, second, second_comment;
  bool operator==(const Pair&) const = default;
};

// Googletest finds this overload to print a Pair in failure messages.
void PrintTo(const Pair& p, std::ostream* os) {
  *os << p.first << "/" << p.first_comment << " " << p.second << "/" << p.second_comment;
}

// Each keyword yields exactly two candidates, the first at 4000 and the second at 3950, each
// consuming the two keyword letters. Dates follow local time: 20:00 UTC on 2025-01-05 at +480 is
// 04:00 on Monday 2025-01-06, and the last second of 9999 at +1 minute prints the five-digit year
// 10000.
TEST(Macros, Keywords) {
  const std::uint64_t morning = utc_ms(kDay20250105, 9, 5, 3);
  struct Case {
    const char* keyword;
    std::uint64_t ms;
    std::int16_t offset;
    Pair expected;
  };
  const Case cases[] = {
      {"rq", morning, 0, {"2025年1月5日", "日期", "2025-01-05", "ISO"}},
      {"sj", morning, 0, {"09:05", "时间", "09:05:03", "精确"}},
      {"xq", morning, 0, {"星期日", "星期", "周日", "周"}},
      {"rq", utc_ms(kDay20250105, 20, 0, 0), 480, {"2025年1月6日", "日期", "2025-01-06", "ISO"}},
      {"xq", utc_ms(kDay20250105, 20, 0, 0), 480, {"星期一", "星期", "周一", "周"}},
      {"sj", utc_ms(kDay20250105, 20, 0, 0), 480, {"04:00", "时间", "04:00:00", "精确"}},
      {"rq", 1, -1, {"1969年12月31日", "日期", "1969-12-31", "ISO"}},
      {"xq", utc_ms(kDay20250105 + 6, 12, 0, 0), 0, {"星期六", "星期", "周六", "周"}},
      {"sj", utc_ms(kDay20250105, 23, 59, 59), 0, {"23:59", "时间", "23:59:59", "精确"}},
      {"rq", std::uint64_t{253402300799000}, 1, {"10000年1月1日", "日期", "10000-01-01", "ISO"}},
  };
  for (const auto& c : cases) {
    const auto cands = macros::dynamic_macro_candidates(c.keyword, c.ms, c.offset);
    ASSERT_EQ(cands.size(), 2u) << c.keyword;
    EXPECT_EQ((Pair{cands[0].text, cands[0].comment, cands[1].text, cands[1].comment}), c.expected) << c.keyword;
    EXPECT_EQ(cands[0].score, 4000);
    EXPECT_EQ(cands[1].score, 3950);
    for (const auto& cand : cands) {
      EXPECT_EQ(cand.kind, CandidateKind::Macro);
      EXPECT_EQ(cand.consumed, 2u);
      EXPECT_TRUE(cand.syllables.empty());
      EXPECT_TRUE(cand.spans.empty());
      EXPECT_EQ(cand.typo_corrected, 0);
    }
  }
}

TEST(Macros, NothingForOtherInputOrNoClock) {
  const std::uint64_t now = utc_ms(kDay20250105, 9, 5, 3);
  // Only the exact lowercase keywords match; extra, missing or trailing characters, capitals,
  // reversed letters and the Chinese word itself all give an empty list.
  for (std::string_view in : {"", "r", "rqx", "rqq", "RQ", "Sj", "ab", "qr", "xq ", "日期"}) {
    EXPECT_TRUE(macros::dynamic_macro_candidates(in, now, 0).empty()) << in;
  }
  // The caller lowers the letters first; the keywords themselves then match.
  EXPECT_EQ(macros::dynamic_macro_candidates("rq", now, 0).size(), 2u);
  // A timestamp of zero gives no candidates for any keyword, even at +480, where
  // civil_from_timestamp would produce a real date.
  for (std::string_view kw : {"rq", "sj", "xq"}) EXPECT_TRUE(macros::dynamic_macro_candidates(kw, 0, 480).empty());
}

}  // namespace
}  // namespace vorn
