// Locale-free text helpers: Unicode White_Space, trimming, splitting and the
// lower-casing that pinyin normalisation relies on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorn::text {

// The 25 code points with the Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes White_Space scalars at both ends. Bytes that are not valid UTF-8
// count as non-space and are kept.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// Splits at runs of White_Space; no empty pieces.
std::vector<std::string_view> split_white_space(std::string_view s);

// Splits at every occurrence of `sep`; keeps empty pieces ("a||b" -> a, "", b).
std::vector<std::string_view> split(std::string_view s, char sep);

// Appends the full lower-case mapping of `c`. Exact for ASCII, Latin-1, Latin
// Extended-A, the pinyin letters of Latin Extended-B (U+01CD..U+01DC), U+0130
// (-> "i" U+0307) and U+212A/U+212B; other scalars are appended unchanged.
void append_lower(std::string& out, char32_t c);

// Lower-cases valid UTF-8; invalid bytes are copied unchanged.
std::string to_lower(std::string_view s);

// Lower-cases ASCII A-Z only.
std::string ascii_lower(std::string_view s);
constexpr char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
constexpr bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);

}  // namespace vorn::text
