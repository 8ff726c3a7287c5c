// The system's wall clock and local time zone.
#pragma once

#include "platform/clock.h"

namespace vorn::app::platform {

class PosixClock : public Clock {
 public:
  std::int64_t millisecondsSince1970() override;
  // From localtime_r, so the TZ variable and the system zone apply.
  int utcOffsetSeconds() override;
  LocalDateTime localDateTime() override;
};

}  // namespace vorn::app::platform
