// Locale-free text helpers: white space, trimming, splitting, lower-casing.
#include "base/text.h"

#include "base/utf8.h"

namespace vorn::text {

// Tests by range so that most ASCII returns on the first comparison: at or below U+0020 only the
// space and U+0009..U+000D count, U+0021..U+0084 never do, and above that only the listed code
// points and the block U+2000..U+200A do.
bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  switch (c) {
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim_start(std::string_view s) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    // `next` is a copy so that a failed decode leaves `pos` at the byte that stopped the scan; an
    // invalid byte ends the trim and is kept, like any non-space scalar.
    std::size_t next = pos;
    auto c = utf8::decode(s, next);
    if (!c || !is_white_space(*c)) break;
    pos = next;
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  // Scan forward so that invalid bytes are never mistaken for the tail of a
  // space character; remember the end of the last non-space scalar.
  std::size_t pos = 0;
  std::size_t keep = 0;
  while (pos < s.size()) {
    auto c = utf8::decode(s, pos);
    // Decode failed and left `pos` where it was, so step one byte by hand; the invalid byte counts
    // as kept text, so `keep` moves past it.
    if (!c) {
      ++pos;
      keep = pos;
    } else if (!is_white_space(*c)) {
      // `pos` is now the end of this scalar. For "a  " keep becomes 1 after the 'a' and the two
      // spaces leave it there, giving "a".
      keep = pos;
    }
  }
  return s.substr(0, keep);
}

// Trims the front first so that trim_end scans only what is left; the result is a view into `s`
// and lives only as long as its bytes.
std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

// `word_start` is the byte where the current word began, or npos between words. A white space
// scalar closes the word; anything else, invalid bytes included, opens or extends one. " ab  c"
// gives "ab" and "c".
std::vector<std::string_view> split_white_space(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t pos = 0;
  std::size_t word_start = std::string_view::npos;
  while (pos < s.size()) {
    std::size_t start = pos;
    auto c = utf8::decode(s, pos);
    bool space = false;
    if (!c) {
      // An invalid byte is stepped over alone and treated as word text.
      pos = start + 1;
    } else {
      space = is_white_space(*c);
    }
    if (space) {
      if (word_start != std::string_view::npos) {
        out.push_back(s.substr(word_start, start - word_start));
        word_start = std::string_view::npos;
      }
    } else if (word_start == std::string_view::npos) {
      word_start = start;
    }
  }
  // A word running to the end of `s` has no space to close it.
  if (word_start != std::string_view::npos) out.push_back(s.substr(word_start));
  return out;
}

// An empty `s` gives one empty piece, and a trailing separator gives a trailing empty piece: "a,"
// gives "a" and "".
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = s.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(s.substr(start));
      return out;
    }
    out.push_back(s.substr(start, at - start));
    start = at + 1;
  }
}

void append_lower(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(ascii_lower(static_cast<char>(c)));
    return;
  }
  char32_t l = c;
  // Latin-1 capitals U+00C0..U+00DE sit 0x20 below their lower case; U+00D7 is left unchanged.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
    l = c + 0x20;
  } else if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A: upper/lower pairs, even/odd except in the ranges
    // U+0139..U+0148 and U+0179..U+017E, which pair odd/even.
    if (c == 0x130) {
      // U+0130 lowers to two scalars, so it is appended here and the single append below is
      // skipped.
      out.push_back('i');
      utf8::append(out, 0x307);
      return;
    }
    if (c == 0x178) {
      l = 0xFF;
    } else if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
      // In these two ranges the odd code point is the capital: U+0139 becomes U+013A, U+013A
      // stays.
      if (c % 2 == 1) l = c + 1;
    } else if (c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
      // Elsewhere in the block the even code point is the capital (U+0100 to U+0101); the four
      // excluded code points are kept as they are.
      if (c % 2 == 0) l = c + 1;
    }
  } else if (c >= 0x1CD && c <= 0x1DC) {
    // Pinyin capitals with caron and the u-umlaut tone letters: odd/even pairs.
    if (c % 2 == 1) l = c + 1;
  } else if (c == 0x212A) {
    l = 'k';
  } else if (c == 0x212B) {
    l = 0xE5;
  }
  utf8::append(out, l);
}

std::string to_lower(std::string_view s) {
  std::string out;
  // Only a hint: U+0130 grows from two bytes to three and U+212A shrinks from three to one.
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    std::size_t start = pos;
    auto c = utf8::decode(s, pos);
    if (!c) {
      // An invalid byte is copied unchanged and skipped by one, so it cannot swallow the bytes
      // after it.
      out.push_back(s[start]);
      pos = start + 1;
    } else {
      append_lower(out, *c);
    }
  }
  return out;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  // Bytes at or above 0x80 are untouched, so UTF-8 input stays valid.
  for (char& ch : out) ch = ascii_lower(ch);
  return out;
}

// substr clamps, so a prefix longer than `s` just compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  // The size check keeps the subtraction from wrapping around.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace vorn::text
