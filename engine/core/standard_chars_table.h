// The table of standard characters the build writes (data/standard_chars.py
// generates its definitions from Unihan; a build without the data gets an
// empty one). Read through StandardChars (core/standard_chars.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::standard_chars::table {

// The block of CJK Unified Ideographs held as a bitmap, one bit a code point
// from kMainFirst; standard characters outside it are listed.
inline constexpr char32_t kMainFirst = 0x4E00;
inline constexpr char32_t kMainLast = 0x9FFF;
inline constexpr std::size_t kMainWords = (kMainLast - kMainFirst + 1 + 63) / 64;

// A standard character that is standard only in some readings: their
// toneless spellings, separated by single spaces.
struct LimitedChar {
  char32_t code_point;
  const char* readings;
};

// What the table was made from; empty for the empty table.
extern const char kSource[];
extern const std::uint64_t kMainBits[kMainWords];
// Ascending, kOtherCount of them (a closing 0 follows).
extern const char32_t kOthers[];
extern const std::size_t kOtherCount;
// Ascending by code point, kLimitedCount of them (a closing record follows).
extern const LimitedChar kLimited[];
extern const std::size_t kLimitedCount;

}  // namespace vorn::standard_chars::table
