// The system's wall clock and local time zone.
#include "platform/posix/clock.h"

#include <time.h>

namespace vorn::app::platform {

namespace {

struct Now {
  std::int64_t ms;
  struct tm local;
  bool haveLocal;
};

// One clock read serves both fields, so the milliseconds and the local fields describe the same
// instant; haveLocal is false when localtime_r fails.
Now now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  Now n;
  // Nanoseconds are truncated: 5 s and 999999999 ns give 5999.
  n.ms = static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  const time_t secs = ts.tv_sec;
  n.haveLocal = ::localtime_r(&secs, &n.local) != nullptr;
  return n;
}

}  // namespace

std::int64_t PosixClock::millisecondsSince1970() { return now().ms; }

int PosixClock::utcOffsetSeconds() {
  const Now n = now();
  return n.haveLocal ? static_cast<int>(n.local.tm_gmtoff) : 0;
}

LocalDateTime PosixClock::localDateTime() {
  const Now n = now();
  // Without local fields, the instant goes to localDateTimeAt with offset 0.
  if (!n.haveLocal) return localDateTimeAt(n.ms, 0);
  LocalDateTime t;
  t.year = n.local.tm_year + 1900;
  t.month = n.local.tm_mon + 1;
  t.day = n.local.tm_mday;
  t.hour = n.local.tm_hour;
  t.minute = n.local.tm_min;
  t.second = n.local.tm_sec;
  // Kept in 0 to 999 even for negative ms: -1 gives 999.
  t.millisecond = static_cast<int>(((n.ms % 1000) + 1000) % 1000);
  t.utcOffsetSeconds = static_cast<int>(n.local.tm_gmtoff);
  return t;
}

}  // namespace vorn::app::platform
