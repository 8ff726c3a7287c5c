// UTF-8 decoding, validation and encoding, by Unicode scalar value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::utf8 {

// Decodes the scalar starting at byte `pos` of `s`. On success advances `pos`
// past it and returns the scalar; on an invalid, overlong, surrogate or
// truncated sequence returns nullopt and leaves `pos` unchanged.
std::optional<char32_t> decode(std::string_view s, std::size_t& pos);

// The byte past the scalar starting at `pos`; an invalid byte is one
// character of its own.
inline std::size_t scalar_end(std::string_view s, std::size_t pos) {
  std::size_t p = pos;
  if (decode(s, p)) return p;
  return pos + 1;
}

// Character boundaries by the bytes alone (a byte that is no continuation
// byte starts a character). True when `pos` is 0, the end, or the first byte
// of a sequence.
bool is_char_boundary(std::string_view s, std::size_t pos);
// `pos` limited to the length and moved back to a character boundary.
std::size_t floor_char_boundary(std::string_view s, std::size_t pos);
// The boundary after the character at `pos`; the end stays the end.
std::size_t next_char_boundary(std::string_view s, std::size_t pos);

// True when every byte of `s` belongs to a well-formed UTF-8 sequence.
bool is_valid(std::string_view s);

// Appends the UTF-8 encoding of `c` (a scalar value; surrogates and values
// above U+10FFFF become U+FFFD).
void append(std::string& out, char32_t c);
std::string encode(char32_t c);

// Number of scalars in valid UTF-8 `s` (invalid bytes count one each).
std::size_t count_scalars(std::string_view s);

// Number of UTF-16 code units needed for valid UTF-8 `s` (invalid bytes count one each).
std::size_t utf16_length(std::string_view s);

// Decodes the whole of `s`; nullopt when it is not valid UTF-8.
std::optional<std::u32string> to_u32(std::string_view s);
std::string from_u32(std::u32string_view s);

// Calls f(scalar, start_byte, end_byte) for each scalar of valid UTF-8.
// Stops and returns false at the first invalid byte.
template <typename F>
bool for_each(std::string_view s, F&& f) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    auto c = decode(s, pos);
    if (!c) return false;
    f(*c, start, pos);
  }
  return true;
}

}  // namespace vorn::utf8
