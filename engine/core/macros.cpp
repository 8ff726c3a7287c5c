// The date and time macros ("rq", "sj", "xq") and their texts.
#include "core/macros.h"

#include <array>
#include <charconv>
#include <string>

namespace vorn::macros {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::array<std::string_view, 7> kWeekdays = {"日", "一", "二", "三", "四", "五", "六"};

// Decimal, zero-padded on the left to at least `width` digits.
void append_padded(std::string& out, std::int64_t v, int width) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  (void)ec;  // 24 bytes always hold an int64
  // A negative value is written as its sign, then the padding, then the digits. For example, v =
  // -3 at width 3 gives "-003", v = 5 at width 2 gives "05", and width 0 never pads.
  const bool neg = v < 0;
  if (neg) out += '-';
  const char* digits = buf + (neg ? 1 : 0);
  // The pad count compares the width with the digit count only, so the minus sign does not use up
  // a padded place.
  for (auto n = static_cast<int>(end - digits); n < width; ++n) out += '0';
  out.append(digits, static_cast<std::size_t>(end - digits));
}

// Builds one macro candidate. consumed is 2 because each keyword is exactly two letters and the
// candidate replaces both of them.
Candidate make_candidate(std::string text, std::string_view comment, std::int32_t score) {
  Candidate c;
  c.text = std::move(text);
  c.comment = std::string(comment);
  c.consumed = 2;
  c.score = score;
  c.kind = CandidateKind::Macro;
  return c;
}

}  // namespace

CivilTime civil_from_timestamp(std::uint64_t ms, std::int16_t utc_offset_minutes) {
  // u64 milliseconds / 1000 stays below 2^54, so the sum cannot overflow.
  const std::int64_t local = static_cast<std::int64_t>(ms / 1000) + std::int64_t{utc_offset_minutes} * 60;
  // Division truncates toward zero, so a moment before a local midnight at or before the epoch
  // gives negative secs. The fix-up moves secs into [0, 86399] and the day back by one. Example:
  // ms 0 at offset -60 gives local -3600, days 0 and secs -3600, corrected to day -1 at 23:00:00.
  std::int64_t days = local / kSecondsPerDay;
  std::int64_t secs = local % kSecondsPerDay;
  if (secs < 0) {
    secs += kSecondsPerDay;
    --days;
  }

  // Day number to civil date, counting eras of 400 years from 0000-03-01.
  const std::int64_t z = days + 719468;
  // 146097 is the number of days in 400 Gregorian years. Subtracting 146096 first turns the
  // truncating division into a floor for negative z, so doe stays non-negative.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;                                  // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);             // [0, 365]
  // Months count from March so the leap day falls at the end of the counted year. mp 10 and 11 are
  // January and February of the next civil year, which the year step below adds back.
  const std::int64_t mp = (5 * doy + 2) / 153;                                 // [0, 11], March first
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);

  // Day 0 (1970-01-01) was a Thursday, weekday 4. The correction keeps earlier days in 0..6: day
  // -5 gives -1 % 7 = -1, then 6, a Saturday.
  std::int64_t weekday = (days + 4) % 7;
  if (weekday < 0) weekday += 7;

  CivilTime t;
  // |days| <= 2^54 / 86400, so the year stays far inside 32 bits.
  t.year = static_cast<std::int32_t>(year);
  t.month = static_cast<std::uint8_t>(month);
  t.day = static_cast<std::uint8_t>(day);
  t.weekday = static_cast<std::uint8_t>(weekday);
  t.hour = static_cast<std::uint8_t>(secs / 3600);
  t.minute = static_cast<std::uint8_t>(secs % 3600 / 60);
  t.second = static_cast<std::uint8_t>(secs % 60);
  return t;
}

std::vector<Candidate> dynamic_macro_candidates(std::string_view lowered, std::uint64_t now_ms,
                                                std::int16_t utc_offset_minutes) {
  std::vector<Candidate> out;
  // now_ms 0 means the caller gave no clock, so no macro is offered. The size test rejects most
  // input before the three comparisons.
  if (now_ms == 0 || lowered.size() != 2) return out;
  if (lowered != "rq" && lowered != "sj" && lowered != "xq") return out;
  const CivilTime t = civil_from_timestamp(now_ms, utc_offset_minutes);
  std::string first, second;
  if (lowered == "rq") {
    // Width 0 writes the numbers unpadded (2025年1月5日), while the ISO form below pads the year to
    // four digits and the month and day to two.
    append_padded(first, t.year, 0);
    first += "年";
    append_padded(first, t.month, 0);
    first += "月";
    append_padded(first, t.day, 0);
    first += "日";
    append_padded(second, t.year, 4);
    second += '-';
    append_padded(second, t.month, 2);
    second += '-';
    append_padded(second, t.day, 2);
    // Both forms score 4000 and 3950 for every keyword, so the first form sorts ahead of the
    // second in rank_and_filter, which orders by score.
    out.push_back(make_candidate(std::move(first), "日期", 4000));
    out.push_back(make_candidate(std::move(second), "ISO", 3950));
  } else if (lowered == "sj") {
    append_padded(first, t.hour, 2);
    first += ':';
    append_padded(first, t.minute, 2);
    // The precise time is a copy of the hour-and-minute text extended with the seconds.
    second = first;
    second += ':';
    append_padded(second, t.second, 2);
    out.push_back(make_candidate(std::move(first), "时间", 4000));
    out.push_back(make_candidate(std::move(second), "精确", 3950));
  } else {
    first = "星期";
    // weekday is always 0..6 from civil_from_timestamp, matching the seven table entries that
    // start at Sunday.
    first += kWeekdays[t.weekday];
    second = "周";
    second += kWeekdays[t.weekday];
    out.push_back(make_candidate(std::move(first), "星期", 4000));
    out.push_back(make_candidate(std::move(second), "周", 3950));
  }
  return out;
}

}  // namespace vorn::macros
