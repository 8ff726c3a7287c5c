// Locale-free Unicode text operations on UTF-8 strings: validation,
// decoding, white space and line breaks, splitting into lines, trimming and
// lower-casing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::app::platform::text {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One decoded scalar: `length` bytes starting at the position given; when
// `valid` is false the byte there does not start a well-formed sequence and
// `length` is 1.
struct Decoded {
  char32_t scalar = 0;
  std::size_t length = 1;
  bool valid = false;
};
Decoded decodeUtf8(std::string_view s, std::size_t pos);
void appendUtf8(std::string& out, char32_t scalar);

bool isValidUtf8(std::string_view s);
// The length of the text in UTF-16 code units, each ill-formed byte
// counting as one U+FFFD.
std::size_t utf16Length(std::string_view s);
// The text with each ill-formed byte replaced by U+FFFD.
std::string replacingInvalidUtf8(std::string_view s);

// Line breaks: U+000A to U+000D, U+0085, U+2028, U+2029.
bool isLineBreak(char32_t c);
// White space and line breaks: the 25 scalars with the Unicode White_Space
// property (space separators, the tab and the line breaks).
bool isWhitespaceOrLineBreak(char32_t c);

// Removes white space and line breaks at both ends. Ill-formed bytes count
// as text.
std::string_view trimWhitespaceAndLineBreaks(std::string_view s);

// Splits at every line-break scalar, each one on its own: "a\r\nb" gives
// "a", "" and "b". An empty text gives one empty line.
std::vector<std::string_view> splitLines(std::string_view s);

// The full Unicode lower-case mapping, scalar by scalar (U+0130 becomes
// "i" followed by U+0307); ill-formed bytes are copied unchanged.
std::string lowercased(std::string_view s);

}  // namespace vorn::app::platform::text
