// The standard characters: a bitmap over the main block of CJK Unified
// Ideographs, a sorted list of the others and the few limited to readings.
#include "core/standard_chars.h"

#include <algorithm>
#include <bit>

#include "base/utf8.h"

namespace vorn {

namespace table = standard_chars::table;

namespace {

// The bitmaps over the main block: one bit a code point from kMainFirst.
bool in_main_block(char32_t c) { return c >= table::kMainFirst && c <= table::kMainLast; }

// The caller must pass a code point in the main block. Offset i picks word i/64 and bit i%64; for
// example, kMainFirst+70 is word 1, bit 6.
void set_main_bit(std::vector<std::uint64_t>& bits, char32_t c) {
  const std::size_t i = c - table::kMainFirst;
  bits[i / 64] |= std::uint64_t{1} << (i % 64);
}

bool main_bit(std::span<const std::uint64_t> bits, char32_t c) {
  const std::size_t i = c - table::kMainFirst;
  return ((bits[i / 64] >> (i % 64)) & 1u) != 0;
}

// These are CJK Extension A, the main Unified block, the Compatibility Ideographs and the
// supplementary and tertiary ideographic planes. Characters outside them are never judged.
bool is_han(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// Whether `spelling` is one of the space-separated words of `readings`.
bool lists_reading(std::string_view readings, std::string_view spelling) {
  // Looping while pos <= size also checks the last word after the final space. For example, in "de
  // di", "de" is checked first, then pos moves to 3 and "di" matches.
  std::size_t pos = 0;
  while (pos <= readings.size()) {
    std::size_t end = readings.find(' ', pos);
    if (end == std::string_view::npos) end = readings.size();
    if (readings.substr(pos, end - pos) == spelling) return true;
    pos = end + 1;
  }
  return false;
}

}  // namespace

// The owned vectors back the spans. The readings are reserved in advance, so `push_back` never
// reallocates; a reallocation would move the strings whose `c_str` pointers are kept in
// `own_limited_`.
StandardChars StandardChars::from_lists(std::span<const char32_t> chars,
                                        std::span<const std::pair<char32_t, std::string>> limited) {
  StandardChars s;
  s.own_bits_.assign(table::kMainWords, 0);
  for (const char32_t c : chars) {
    if (in_main_block(c)) {
      set_main_bit(s.own_bits_, c);
    } else {
      s.own_others_.push_back(c);
    }
  }
  // The sort and deduplication let `in_table` use `binary_search`.
  std::sort(s.own_others_.begin(), s.own_others_.end());
  s.own_others_.erase(std::unique(s.own_others_.begin(), s.own_others_.end()), s.own_others_.end());
  s.own_readings_.reserve(limited.size());
  for (const auto& [c, readings] : limited) {
    s.own_readings_.push_back(readings);
    s.own_limited_.push_back({c, s.own_readings_.back().c_str()});
  }
  // Sorting by code point lets `is_standard_char` find a limited character with `lower_bound`.
  std::sort(s.own_limited_.begin(), s.own_limited_.end(),
            [](const table::LimitedChar& a, const table::LimitedChar& b) { return a.code_point < b.code_point; });
  s.main_bits_ = s.own_bits_;
  s.others_ = s.own_others_;
  s.limited_ = s.own_limited_;
  s.count_ = chars.size() + limited.size();
  s.mark_limited();
  return s;
}

// This builds a quick filter. Limited characters in the main block get a bit, and any outside it
// sets one flag that sends every non-main character to the search.
void StandardChars::mark_limited() {
  limited_bits_.assign(table::kMainWords, 0);
  for (const table::LimitedChar& l : limited_) {
    if (in_main_block(l.code_point)) {
      set_main_bit(limited_bits_, l.code_point);
    } else {
      limited_outside_main_ = true;
    }
  }
}

bool StandardChars::may_be_limited(char32_t c) const {
  return in_main_block(c) ? main_bit(limited_bits_, c) : limited_outside_main_;
}

// The table is built once on first use, as a function-local static, and is never freed. Its spans
// view the compiled-in tables. The count is the others plus the set bits of the main bitmap.
const StandardChars& StandardChars::built_in() {
  static const StandardChars* const built = [] {
    auto* s = new StandardChars;
    s->main_bits_ = std::span<const std::uint64_t>(table::kMainBits, table::kMainWords);
    s->others_ = std::span<const char32_t>(table::kOthers, table::kOtherCount);
    s->limited_ = std::span<const table::LimitedChar>(table::kLimited, table::kLimitedCount);
    s->source_ = table::kSource;
    std::size_t count = s->others_.size();
    for (const std::uint64_t w : s->main_bits_) count += static_cast<std::size_t>(std::popcount(w));
    s->count_ = count;
    s->mark_limited();
    return s;
  }();
  return *built;
}

// Non-Han characters, and every character when the set is empty, pass. A limited character is
// accepted when its reading is 0 or is listed for it, without a table check. Anything else must be
// in the table.
bool StandardChars::is_standard_char(char32_t c, SyllableId reading) const {
  if (empty() || !is_han(c)) return true;
  if (!may_be_limited(c)) return in_table(c);
  const auto limited = std::lower_bound(
      limited_.begin(), limited_.end(), c,
      [](const table::LimitedChar& l, char32_t v) { return l.code_point < v; });
  if (limited != limited_.end() && limited->code_point == c) {
    return reading == 0 || lists_reading(limited->readings, syllable::text_of(reading));
  }
  return in_table(c);
}

bool StandardChars::in_table(char32_t c) const {
  if (in_main_block(c)) return main_bit(main_bits_, c);
  return std::binary_search(others_.begin(), others_.end(), c);
}

// A second pass runs only when some character may be limited. For example, "中国" with two syllables
// is judged against its readings, while with three syllables each character gets reading 0.
bool StandardChars::is_standard(std::string_view text, std::span<const SyllableId> syllables) const {
  if (empty()) return true;
  // Most texts are decided in one pass: a character outside the table in
  // any reading, or none limited to some readings.
  std::size_t chars = 0;
  bool all_han = true;
  bool limited = false;
  bool outside = false;
  // Invalid bytes end the walk: they are no characters to judge.
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    ++chars;
    if (!is_han(c)) {
      all_han = false;
    } else if (may_be_limited(c)) {
      limited = true;
    } else {
      outside = outside || !in_table(c);
    }
  });
  if (outside) return false;
  if (!limited) return true;
  // The readings are known when they line up with the characters.
  const bool read = all_han && chars == syllables.size();
  std::size_t i = 0;
  bool standard = true;
  utf8::for_each(text, [&](char32_t c, std::size_t, std::size_t) {
    standard = standard && is_standard_char(c, read ? syllables[i] : SyllableId{0});
    ++i;
  });
  return standard;
}

}  // namespace vorn
