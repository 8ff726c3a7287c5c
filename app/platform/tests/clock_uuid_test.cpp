// Tests of local date and time at fixed offsets, and of UUIDs.
#include <gtest/gtest.h>

#include <set>

#include "platform/clock.h"
#include "platform/uuid.h"

namespace vorn::app::platform {
namespace {

TEST(LocalDateTimeAt, SplitsMomentsAtFixedOffsets) {
  struct Case {
    std::int64_t ms;
    int offset;
    LocalDateTime want;
  };
  const Case cases[] = {
      {0, 0, {1970, 1, 1, 0, 0, 0, 0, 0}},
      {-1, 0, {1969, 12, 31, 23, 59, 59, 999, 0}},
      {INT64_C(1709164800000), 0, {2024, 2, 29, 0, 0, 0, 0, 0}},                   // leap day
      {INT64_C(1704067199999), 8 * 3600, {2024, 1, 1, 7, 59, 59, 999, 8 * 3600}},  // east of UTC
      {INT64_C(1704067200000), -3600, {2023, 12, 31, 23, 0, 0, 0, -3600}},         // west of UTC
      {INT64_C(951782400123), 0, {2000, 2, 29, 0, 0, 0, 123, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(localDateTimeAt(c.ms, c.offset), c.want) << c.ms;
  // Extremes clamp rather than overflow.
  EXPECT_GT(localDateTimeAt(INT64_MAX, 0).year, 200000);
  EXPECT_LT(localDateTimeAt(INT64_MIN, 0).year, -200000);
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct) {
  std::set<Uuid> seen;
  for (int i = 0; i < 1000; ++i) {
    const Uuid u = Uuid::random();
    EXPECT_EQ(u.bytes()[6] >> 4, 4);
    EXPECT_EQ(u.bytes()[8] & 0xC0, 0x80);
    seen.insert(u);
  }
  EXPECT_EQ(seen.size(), 1000u);
  EXPECT_TRUE(Uuid().isNil());
  std::array<std::uint8_t, 16> b{};
  b[0] = 0xAB;
  b[15] = 0x01;
  EXPECT_EQ(Uuid(b).string(), "AB000000-0000-0000-0000-000000000001");
}

}  // namespace
}  // namespace vorn::app::platform
