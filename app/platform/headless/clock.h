// A wall clock for tests: it stands still unless moved, by hand or by the
// headless main loop it is given to.
#pragma once

#include <cstdint>

#include "platform/clock.h"

namespace vorn::app::platform {

class HeadlessClock : public Clock {
 public:
  // 2024-01-01 00:00:00 UTC.
  static constexpr std::int64_t kDefaultStart = INT64_C(1704067200000);

  explicit HeadlessClock(std::int64_t millisecondsSince1970 = kDefaultStart, int utcOffsetSeconds = 8 * 3600)
      : startMs_(millisecondsSince1970), offset_(utcOffsetSeconds) {}

  std::int64_t millisecondsSince1970() override;
  int utcOffsetSeconds() override { return offset_; }
  LocalDateTime localDateTime() override { return localDateTimeAt(millisecondsSince1970(), offset_); }

  void setMillisecondsSince1970(std::int64_t ms) {
    startMs_ = ms;
    elapsed_ = 0;
  }
  void setUtcOffsetSeconds(int seconds) { offset_ = seconds; }
  void advance(double seconds) {
    if (seconds > 0) elapsed_ += seconds;
  }

 private:
  std::int64_t startMs_;
  int offset_;
  double elapsed_ = 0;  // seconds since startMs_
};

}  // namespace vorn::app::platform
