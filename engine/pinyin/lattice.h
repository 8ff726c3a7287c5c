// The syllable lattice: every plausible reading of typed letters (full or
// double pinyin) or keypad digits as syllables, with a cost per reading, plus
// the single initials that abbreviated input can stand for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pinyin/fuzzy.h"
#include "pinyin/shuangpin.h"
#include "pinyin/syllable.h"
#include "pinyin/syllable_lattice.h"

namespace vorn {
namespace lattice {

// Option bits of build_syllable_lattice_with_options.
inline constexpr std::uint8_t kOptionTypoCorrection = 0x01;

// Positions are 16-bit: a longer input is refused and gives an empty lattice
// (no input, no edges, no initial edges, input_len 0).
inline constexpr std::size_t kMaxInputBytes = 65535;

// Full pinyin (schema FullPinyin) or a double-pinyin layout (any other
// value). `options` bit 0 enables typo correction (full pinyin only).
SyllableLattice build_syllable_lattice_with_options(std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy,
                                                    std::uint8_t options);

// build_syllable_lattice_with_options and keypad_digits_to_lattice into
// `lat`, whose lists (emptied first) and those of `scratch` keep their
// storage: the same lattice, without allocating where the room suffices.
// When `lat` is the full-pinyin lattice last built with `scratch`, left as
// it was, and `input` shares a prefix of 7 bytes or more with that input
// under the same settings (a letter typed or deleted at the end or in the
// middle, a tail replaced), only the starts' edges from 6 bytes before the
// end of the shared prefix on are built again.
void build_syllable_lattice_into(SyllableLattice& lat, std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy,
                                 std::uint8_t options, BuildScratch& scratch);
void keypad_digits_to_lattice_into(SyllableLattice& lat, std::string_view digits, FuzzyFlags fuzzy,
                                   BuildScratch& scratch);

// True when every byte of `input` is one the lattice of `schema` reads: an
// ASCII letter (either case), "'", or ";" where the double-pinyin layout
// has it as a key. No edge covers any other byte.
bool is_pinyin_text(std::string_view input, PinyinSchema schema);

// build_syllable_lattice_with_options with typo correction enabled.
SyllableLattice build_syllable_lattice(std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy);

// Numeric keypad: each digit 2-9 stands for one of its letters (2 abc, 3 def,
// 4 ghi, 5 jkl, 6 mno, 7 pqrs, 8 tuv, 9 wxyz). is_keypad is true.
SyllableLattice keypad_digits_to_lattice(std::string_view digits, FuzzyFlags fuzzy);

// A pre-edit text and its caret in UTF-16 code units.
struct Preedit {
  std::string text;
  std::size_t caret_utf16 = 0;
};

// The pre-edit text of `raw` with one "'" between consecutive syllable spans
// (byte ranges, ascending): a lone typed "'" between two spans is the
// separator, and an apostrophe at a boundary is never doubled. Other text
// between or after the spans is copied. The caret (a byte offset into
// `raw`, moved back to a character boundary) maps to the same place in the
// text shown; past the end, it is at the end. Spans outside `raw` are
// clamped; nothing is read past its end.
Preedit format_preedit(std::string_view raw, std::span<const ByteSpan> spans, std::size_t caret = SIZE_MAX);

}  // namespace lattice
}  // namespace vorn
