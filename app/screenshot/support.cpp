#include "screenshot/support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn::app {

long long roundedToInteger(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  // 2^63 is exactly representable; anything at or past it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (r >= kLimit) return std::numeric_limits<long long>::max();
  if (r < -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(r);
}

platform::Rect rectSpanning(platform::Point a, platform::Point b) {
  return platform::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

namespace {

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point encoded by the whole of `bytes` (one to four bytes), or
// none when they are not exactly one well-formed UTF-8 sequence.
constexpr char32_t kInvalid = 0xFFFFFFFF;
char32_t decodeOne(std::string_view bytes) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const std::size_t n = bytes.size();
  if (n == 0) return kInvalid;
  const unsigned char lead = b(0);
  std::size_t need;
  char32_t cp;
  if (lead < 0x80) {
    need = 1, cp = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, cp = lead & 0x07;
  } else {
    return kInvalid;
  }
  if (n != need) return kInvalid;
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return kInvalid;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMinimum[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return cp;
}

std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

std::string_view trimmedWhiteSpace(std::string_view text) {
  while (!text.empty()) {
    const std::size_t len = std::min(sequenceLength(static_cast<unsigned char>(text.front())), text.size());
    const char32_t cp = decodeOne(text.substr(0, len));
    if (cp == kInvalid || !isWhiteSpace(cp)) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const char32_t cp = decodeOne(text.substr(start));
    if (cp == kInvalid || !isWhiteSpace(cp)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

}  // namespace vorn::app
