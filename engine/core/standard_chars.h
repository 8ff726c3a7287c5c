// The characters mainland simplified Chinese is written in: those of the
// Table of General Standard Chinese Characters (2013). A handful of them are
// also the traditional form of another character in some reading, and are
// standard only in the readings the table gives them: 麽 is standard as mo,
// while the me of 什麽 is written 么. The engine's own table is generated at
// build time from Unihan (Debian's unicode-data); a build without that data
// has an empty table, which judges nothing (core/standard_chars_table.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/standard_chars_table.h"
#include "pinyin/syllable.h"

namespace vorn {

class StandardChars {
 public:
  // A table of `chars` (standard in every reading) and `limited` (standard
  // in the space-separated toneless readings given only; listed in `chars`
  // or not).
  static StandardChars from_lists(std::span<const char32_t> chars,
                                  std::span<const std::pair<char32_t, std::string>> limited);
  // The engine's own table (see above).
  static const StandardChars& built_in();

  StandardChars(StandardChars&&) noexcept = default;
  StandardChars& operator=(StandardChars&&) noexcept = default;
  StandardChars(const StandardChars&) = delete;
  StandardChars& operator=(const StandardChars&) = delete;

  // True for a table without characters: it judges nothing.
  bool empty() const { return count_ == 0; }
  // What the table was made from ("" when made from lists or empty).
  std::string_view source() const { return source_; }

  // Whether `c`, read as `reading` (0: unknown), is a standard character.
  // Characters outside the Han blocks are not judged: true.
  bool is_standard_char(char32_t c, SyllableId reading) const;
  // Whether every character of `text` is standard. The readings are known
  // when `syllables` holds one syllable for each character and every
  // character is Han; otherwise they are unknown. An empty table: true.
  bool is_standard(std::string_view text, std::span<const SyllableId> syllables) const;

 private:
  StandardChars() = default;
  // Fills limited_bits_ from limited_.
  void mark_limited();
  // Whether `c` may be limited to some readings (a quick test of a bitmap).
  bool may_be_limited(char32_t c) const;
  // Whether `c` is in the table in some reading.
  bool in_table(char32_t c) const;

  std::span<const std::uint64_t> main_bits_;
  std::span<const char32_t> others_;
  std::span<const standard_chars::table::LimitedChar> limited_;
  std::vector<std::uint64_t> limited_bits_;
  bool limited_outside_main_ = false;
  std::size_t count_ = 0;
  std::string_view source_;
  // A table made from lists owns what the spans see.
  std::vector<std::uint64_t> own_bits_;
  std::vector<char32_t> own_others_;
  std::vector<std::string> own_readings_;
  std::vector<standard_chars::table::LimitedChar> own_limited_;
};

}  // namespace vorn
