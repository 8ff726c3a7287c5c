// Tests of an immutable bitmap.
#include "platform/image.h"

#include <gtest/gtest.h>

namespace vorn::app::platform {
namespace {

// A stride below width times 4 (7 for 2 pixels) or a buffer shorter than height times stride (15
// of 16) gives an empty image. Reads outside return 0, and copies share one buffer.
TEST(Image, RejectsInconsistentSizesAndReadsPixels) {
  EXPECT_TRUE(Image(2, 2, 7, std::vector<std::uint8_t>(14)).empty());
  EXPECT_TRUE(Image(2, 2, 8, std::vector<std::uint8_t>(15)).empty());
  EXPECT_TRUE(Image(0, 2, 8, {}).empty());
  const Image img = Image::filled(3, 2, 0xff102030u);
  ASSERT_FALSE(img.empty());
  EXPECT_EQ(img.stride(), 12);
  EXPECT_EQ(img.pixel(2, 1), 0xff102030u);
  EXPECT_EQ(img.pixel(3, 1), 0u);
  const Image copy = img;
  EXPECT_EQ(copy.data(), img.data());
}

}  // namespace
}  // namespace vorn::app::platform
