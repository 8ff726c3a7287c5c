// The syllable lattice's values: its edges, the lattice, the penalties its
// edges carry, and the room a build works in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace lattice
}  // namespace vorn
