// Wall-clock time and the local time zone.
#include "platform/clock.h"

namespace vorn::app::platform {

namespace {

// Rounds toward negative infinity, where C++ `/` truncates: floorDiv(-1, 86400000) is -1, so a
// moment just before 1970 falls on 1969-12-31.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

LocalDateTime localDateTimeAt(std::int64_t ms, int utcOffsetSeconds) {
  // Clamp to about 285,000 years either way, far from any overflow.
  constexpr std::int64_t kLimit = INT64_C(9000000000000000);
  if (ms > kLimit) ms = kLimit;
  if (ms < -kLimit) ms = -kLimit;
  // The offset is applied before splitting into days, so local midnight decides the date: ms 0 at
  // offset -3600 gives local -3600000, day -1, 23:00 on 1969-12-31.
  const std::int64_t local = ms + std::int64_t{utcOffsetSeconds} * 1000;
  const std::int64_t days = floorDiv(local, 86400000);
  const std::int64_t msOfDay = local - days * 86400000;

  // Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
  const std::int64_t z = days + 719468;
  // Adding 719468 makes day 0 fall on 0000-03-01, and each 146097-day era is 400 years.
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, putting any leap day last in the year; January and February
  // therefore belong to the next year.
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);

  LocalDateTime t;
  t.year = static_cast<int>(y);
  t.month = static_cast<int>(m);
  t.day = static_cast<int>(d);
  t.hour = static_cast<int>(msOfDay / 3600000);
  t.minute = static_cast<int>(msOfDay / 60000 % 60);
  t.second = static_cast<int>(msOfDay / 1000 % 60);
  t.millisecond = static_cast<int>(msOfDay % 1000);
  t.utcOffsetSeconds = utcOffsetSeconds;
  return t;
}

}  // namespace vorn::app::platform
