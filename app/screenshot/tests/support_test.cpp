#include "screenshot/support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vorn::app {
namespace {

TEST(ScreenshotSupport, RoundsHalvesAwayFromZeroAndSaturates) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double value;
    long long expected;
  } cases[] = {{127.5, 128}, {-127.5, -128}, {0.49, 0}, {-0.5, -1}, {std::nan(""), 0},
               {inf, std::numeric_limits<long long>::max()}, {-inf, std::numeric_limits<long long>::min()},
               {1e300, std::numeric_limits<long long>::max()}};
  for (const Case& c : cases) EXPECT_EQ(roundedToInteger(c.value), c.expected) << c.value;
}

TEST(ScreenshotSupport, TrimsUnicodeWhiteSpaceOnly) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {" \t\r\n a b \v\f", "a b"},
      {"\xC2\xA0x\xE2\x80\xA8\xE3\x80\x80", "x"},  // no-break space, line separator, ideographic space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},          // zero width space is not white space
      {"x \xE3\x80", "x \xE3\x80"},                // a cut sequence stays
      {"\xC0\xA0x", "\xC0\xA0x"},                  // an overlong space stays
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmedWhiteSpace(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace vorn::app
