// Wall-clock time and the local time zone.
#pragma once

#include <cstdint>

namespace vorn::app::platform {

// A moment in local time, split into its calendar fields.
struct LocalDateTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int utcOffsetSeconds = 0;  // local time minus UTC
  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;

  // Milliseconds since 1970-01-01 00:00 UTC (negative before it).
  virtual std::int64_t millisecondsSince1970() = 0;
  // The local time zone's offset from UTC at this moment, in seconds
  // (east positive), daylight saving included.
  virtual int utcOffsetSeconds() = 0;
  // The current moment in local time.
  virtual LocalDateTime localDateTime() = 0;
};

// Splits a moment (milliseconds since 1970 UTC) into calendar fields for a
// zone at a fixed offset from UTC. Proleptic Gregorian calendar.
LocalDateTime localDateTimeAt(std::int64_t millisecondsSince1970, int utcOffsetSeconds);

}  // namespace vorn::app::platform
