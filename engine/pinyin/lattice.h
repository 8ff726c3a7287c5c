// The syllable lattice: every plausible reading of typed letters (full or
// double pinyin) or keypad digits as syllables, with a cost per reading, plus
// the single initials that abbreviated input can stand for.
#pragma once

#include <array>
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

namespace vorn {

// Why an edge exists. Value 2 is never produced.
enum class SyllableEdgeKind : std::uint8_t {
  Exact = 0,       // the bytes spell the syllable
  Fuzzy = 1,       // a fuzzy-sound alternative of an exact syllable
  Incomplete = 3,  // the input's last bytes begin the syllable
  Typo = 4,        // a typo correction
};

// Bytes [start, end) of the input read as `syllable` at cost `penalty`
// (lower is better).
struct SyllableEdge {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  SyllableId syllable = 0;
  std::int16_t penalty = 0;
  SyllableEdgeKind kind = SyllableEdgeKind::Exact;
  std::uint8_t pad = 0;

  friend bool operator==(const SyllableEdge&, const SyllableEdge&) = default;
};
static_assert(sizeof(SyllableEdge) == 10 && alignof(SyllableEdge) == 2);

// Bytes [start, end) of the input read as an abbreviation: the initial whose
// first letter is `letter` (zh, ch and sh are edges of two bytes with letter
// z, c or s).
struct InitialEdge {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  std::uint16_t penalty = 0;
  std::uint8_t letter = 0;
  std::uint8_t pad = 0;

  friend bool operator==(const InitialEdge&, const InitialEdge&) = default;
};
static_assert(sizeof(InitialEdge) == 8 && alignof(InitialEdge) == 2);

struct SyllableLattice {
  // The input with ASCII A-Z lower-cased; keypad digits as given.
  std::string input;
  // Sorted by start ascending, then span descending, penalty ascending and
  // syllable ascending (keypad: by start, end, syllable); at most one edge per
  // (start, end, syllable).
  std::vector<SyllableEdge> edges;
  // In the order found: by position, a two-byte initial before a one-byte one.
  std::vector<InitialEdge> initial_edges;
  // Byte positions of every "'" in the input, ascending.
  std::vector<std::uint16_t> apostrophes;
  std::size_t input_len = 0;
  bool is_keypad = false;
};

namespace lattice {

// Penalties, on the decoder's cost scale.
inline constexpr std::int16_t kExactPenalty = 0;
inline constexpr std::int16_t kFuzzyPenalty = 160;
inline constexpr std::int16_t kVowelBoundaryPenalty = 220;  // added, saturating at 32767
inline constexpr std::int16_t kIncompletePenalty = 380;
inline constexpr std::int16_t kIncompleteSyllableTailPenalty = 900;  // the tail is itself a syllable
inline constexpr std::uint16_t kInitialPenalty = 420;                // one letter (full pinyin, keypad)
inline constexpr std::uint16_t kInitialDigraphPenalty = 320;         // zh, ch, sh
inline constexpr std::uint16_t kInitialVAsYPenalty = 520;            // v read as y
inline constexpr std::uint16_t kInitialShuangpinPenalty = 380;       // double-pinyin initial key

// Option bits of build_syllable_lattice_with_options.
inline constexpr std::uint8_t kOptionTypoCorrection = 0x01;

// Positions are 16-bit: a longer input is refused and gives an empty lattice
// (no input, no edges, no initial edges, input_len 0).
inline constexpr std::size_t kMaxInputBytes = 65535;

// Full pinyin (schema FullPinyin) or a double-pinyin layout (any other
// value). `options` bit 0 enables typo correction (full pinyin only).
SyllableLattice build_syllable_lattice_with_options(std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy,
                                                    std::uint8_t options);

// The room a lattice build works in, for a caller that builds many to keep.
struct BuildScratch {
  // By position of the input: what the full-pinyin builder noted there.
  std::vector<std::uint8_t> marks;
  // The edges grouped by start, where each start's edges begin and the
  // edges' order by start (when they came out of order), and the sort keys
  // of the edges of a start.
  std::vector<SyllableEdge> edges;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> order;
  std::vector<std::uint64_t> keys;
  std::vector<SyllableId> ids;
  // By syllable id: the (start, end) group of edges that last kept the
  // syllable, as `group` (which counts the groups, wrapping) was then.
  std::array<std::uint16_t, kSyllableCount + 1> seen{};
  std::uint16_t group = 0;

  // The full-pinyin lattice this scratch last built, for the next build when
  // its input begins with 7 bytes or more of that input under the same
  // settings: the edges of the starts that the bytes after the shared
  // prefix cannot reach are kept, and the rest is built again. `last` is
  // the lattice built into (nullptr: none to build on), which must be as
  // that build left it; the rest is what it was built from and what it
  // came to.
  const SyllableLattice* last = nullptr;
  std::string last_input;
  std::size_t last_edges = 0;
  std::size_t last_initials = 0;
  std::uint32_t last_fuzzy = 0;
  std::uint8_t last_options = 0;
  std::size_t last_readable = 0;  // how far reading from 0 got (typo correction on)
  // The edges of the starts built again.
  std::vector<SyllableEdge> tail;
};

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
