// UTF-8 decoding, validation and encoding.
#include "base/utf8.h"

#include <algorithm>

namespace vorn::utf8 {

std::optional<char32_t> decode(std::string_view s, std::size_t& pos) {
  if (pos >= s.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(s[pos]);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len;
  char32_t c;
  char32_t min;
  // The lead byte fixes the length, the payload bits it carries and the smallest scalar that
  // length may encode; 0x80..0xC1 and 0xF5..0xFF never lead a sequence and fall to nullopt.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2;
    c = b0 & 0x1F;
    min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3;
    c = b0 & 0x0F;
    min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4;
    c = b0 & 0x07;
    min = 0x10000;
  } else {
    return std::nullopt;
  }
  // A truncated sequence fails before any byte past the end is read; `pos` is below the size here,
  // so the subtraction cannot wrap.
  if (s.size() - pos < len) return std::nullopt;
  for (std::size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    // Each continuation byte adds six bits: E4 B8 AD gives 0x4, then 0x138, then 0x4E2D.
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms (below `min`), values above U+10FFFF that an F4 lead can still reach,
  // and surrogates; `pos` moves only after all checks pass.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  pos += len;
  return c;
}

bool is_valid(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // Fast path over ASCII runs.
    if (static_cast<unsigned char>(s[pos]) < 0x80) {
      ++pos;
      continue;
    }
    // Only reached for non-ASCII bytes; on success decode has advanced `pos`, so the loop always
    // progresses.
    if (!decode(s, pos)) return false;
  }
  return true;
}

void append(std::string& out, char32_t c) {
  // Replacing first means `out` only ever receives well-formed UTF-8.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  // The value picks the length: U+00E9 becomes C3 A9.
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encode(char32_t c) {
  std::string out;
  append(out, c);
  return out;
}

std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    // An invalid byte is stepped over by hand and counted as one scalar.
    if (!decode(s, pos)) ++pos;
    ++n;
  }
  return n;
}

std::size_t utf16_length(std::string_view s) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto c = decode(s, pos);
    if (!c) {
      ++pos;
      ++n;
    } else {
      // Scalars at or above U+10000 take a surrogate pair in UTF-16.
      n += *c >= 0x10000 ? 2 : 1;
    }
  }
  return n;
}

std::optional<std::u32string> to_u32(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    auto c = decode(s, pos);
    // One invalid byte rejects the whole string; the reserve is an upper bound since every scalar
    // takes at least one byte.
    if (!c) return std::nullopt;
    out.push_back(*c);
  }
  return out;
}

std::string from_u32(std::u32string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t c : s) append(out, c);
  return out;
}

bool is_char_boundary(std::string_view s, std::size_t pos) {
  // Position 0 and the end are boundaries; any position past the end is not.
  if (pos == 0 || pos >= s.size()) return pos <= s.size();
  return (static_cast<unsigned char>(s[pos]) & 0xC0) != 0x80;
}

std::size_t floor_char_boundary(std::string_view s, std::size_t pos) {
  pos = std::min(pos, s.size());
  while (pos > 0 && !is_char_boundary(s, pos)) --pos;
  return pos;
}

std::size_t next_char_boundary(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return s.size();
  // Always moves at least one byte, so a caller looping on it cannot stall.
  ++pos;
  while (pos < s.size() && !is_char_boundary(s, pos)) ++pos;
  return pos;
}

}  // namespace vorn::utf8
