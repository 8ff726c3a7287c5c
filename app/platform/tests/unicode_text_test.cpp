// Tests of locale-free Unicode text operations on UTF-8 strings.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::app::platform::text {
namespace {

TEST(UnicodeText, Utf8Validation) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"abc", true},
      {"\xE4\xB8\xAD\xF0\x9F\x98\x80", true},  // 中 and an emoji
      {"\xC0\x80", false},                      // overlong NUL
      {"\xE0\x80\xAF", false},                  // overlong slash
      {"\xED\xA0\x80", false},                  // surrogate
      {"\xF4\x90\x80\x80", false},              // above U+10FFFF
      {"\xE4\xB8", false},                      // truncated
      {"\x80", false},                          // lone continuation
      {"\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
  EXPECT_EQ(replacingInvalidUtf8("a\xFF" "b\xE4\xB8"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Each length's first and last scalar, read back by the decoder; what is no
// scalar value (a surrogate, a number past U+10FFFF) becomes U+FFFD.
TEST(UnicodeText, EncodesScalarsAndReplacesTheRest) {
  struct Case {
    char32_t c;
    std::string bytes;
  };
  const Case cases[] = {
      {0x0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    std::string out = "x";
    appendUtf8(out, c.c);
    EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<std::uint32_t>(c.c);
    const Decoded d = decodeUtf8(out, 1);
    EXPECT_TRUE(d.valid);
    EXPECT_EQ(d.length, c.bytes.size());
  }
}

TEST(UnicodeText, TrimsWhiteSpaceAndLineBreaksOnly) {
  EXPECT_EQ(trimWhitespaceAndLineBreaks(" \t\r\n abc d \xE3\x80\x80\xC2\x85"), "abc d");  // ideographic space, NEL
  EXPECT_EQ(trimWhitespaceAndLineBreaks("\xE2\x80\xA8x\xE2\x80\xA9"), "x");             // U+2028, U+2029
  EXPECT_EQ(trimWhitespaceAndLineBreaks("  "), "");
  EXPECT_EQ(trimWhitespaceAndLineBreaks("\xE2\x80\x8Bx"), "\xE2\x80\x8Bx");  // zero-width space is not white space
  EXPECT_EQ(trimWhitespaceAndLineBreaks(" \xFF "), "\xFF");
}

TEST(UnicodeText, SplitsAtEveryLineBreakOnItsOwn) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(splitLines("a\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(splitLines("a\nb\n"), (V{"a", "b", ""}));
  EXPECT_EQ(splitLines("x\xC2\x85y\xE2\x80\xA8z\vw\fv"), (V{"x", "y", "z", "w", "v"}));
  EXPECT_EQ(splitLines(""), (V{""}));
  EXPECT_EQ(splitLines("a\tb"), (V{"a\tb"}));
}

TEST(UnicodeText, LowerCasesWithTheFullMapping) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"AbC xyZ", "abc xyz"},
      {"\xC3\x80\xC3\x9E", "\xC3\xA0\xC3\xBE"},                // À Þ
      {"\xC4\xB0", "i\xCC\x87"},                               // İ -> i + combining dot
      {"\xCE\xA9\xD0\x96", "\xCF\x89\xD0\xB6"},                // Ω Ж
      {"\xE2\x84\xAA\xE2\x84\xAB", "k\xC3\xA5"},               // Kelvin and Ångström signs
      {"\xC7\x8D\xC7\x93", "\xC7\x8E\xC7\x94"},                // Ǎ Ǔ (pinyin tones)
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                        // fullwidth A
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                // Deseret
      {"\xE4\xB8\xAD" "1\xFF", "\xE4\xB8\xAD" "1\xFF"},        // unchanged, bad byte kept
  };
  for (const auto& c : cases) EXPECT_EQ(lowercased(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace vorn::app::platform::text
