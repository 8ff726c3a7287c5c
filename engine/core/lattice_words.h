// Words lying on the syllable lattice: the first stage of a decode. The
// lattice's edges are grouped by start position, and every dictionary or
// learned word on a path of up to five syllables from each position becomes
// a scored WordEdge for the sentence search and the candidate list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/candidate.h"
#include "core/config.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/lattice.h"

namespace vorn {

// Hashes of a text for the bigram lookups (FNV-1a 32-bit): of all its bytes,
// of its first and of its last character, and its character count
// (saturating at 255). All zero for the empty text.
struct WordHashes {
  std::uint32_t whole = 0;
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint8_t char_count = 0;
  bool operator==(const WordHashes&) const = default;
};

// A word read along a path of the lattice holds at most this many syllables.
inline constexpr std::size_t kMaxPathSyllables = 5;

// A dictionary or learned word lying on the lattice.
struct WordEdge {
  // System words borrow from the mapped dictionary, learned words from the
  // decoder's scratch store; valid while both live and until the next decode.
  std::string_view text;
  WordHashes hashes;
  std::array<ByteSpan, kMaxPathSyllables> spans{};  // byte spans of the path's syllables; unused slots 0
  std::int32_t score = 0;
  std::uint16_t start = 0;  // byte position where the path starts
  std::uint16_t end = 0;    // byte position where it ends
  std::array<SyllableId, kMaxPathSyllables> syllables{};  // unused slots 0
  bool from_user = false;   // a learned word
  bool typo = false;        // some edge of the path is a typo edge
  bool incomplete = false;  // the path's last edge is incomplete
  std::uint8_t char_count = 0;  // hashes.char_count
  std::uint8_t syllable_count = 0;

  std::span<const SyllableId> syllable_list() const { return {syllables.data(), syllable_count}; }
  std::span<const ByteSpan> span_list() const { return {spans.data(), syllable_count}; }
};

namespace decoder {

// The lattice of a lowered composition as the settings read it: keypad
// digits, or letters in the configured scheme with the fuzzy sounds and,
// when enabled, typo correction.
SyllableLattice lattice_for(std::string_view lowered, const EngineConfig& config, bool keypad);

WordHashes word_hashes(std::string_view text);

// The FNV-1a hashes of the start ("^") and end ("$") markers of the bigram
// table.
std::uint32_t start_marker_hash();
std::uint32_t end_marker_hash();

// Where the reading of an input ends: its length less any trailing
// apostrophes, which end the last syllable and add no boundary. A word or
// sentence that ends there covers the whole input.
std::size_t reading_end(std::size_t input_len, std::span<const std::uint16_t> apostrophes);

// Groups items by start position (a counting sort that keeps their order
// within a position): afterwards items order[begin[p] .. begin[p + 1]) start
// at p, for p below `positions`. `begin` gets positions + 1 entries; an item
// that `usable` refuses, or that starts at or past `positions`, is left out.
template <typename T, typename Usable>
void group_by_start(std::span<const T> items, std::size_t positions, Usable usable, std::vector<std::uint32_t>& begin,
                    std::vector<std::uint32_t>& order) {
  begin.assign(positions + 2, 0);
  auto kept = [&](const T& item) { return std::size_t{item.start} < positions && usable(item); };
  for (const T& item : items) {
    if (kept(item)) ++begin[std::size_t{item.start} + 2];
  }
  for (std::size_t p = 2; p < begin.size(); ++p) begin[p] += begin[p - 1];
  order.resize(begin.back());
  // begin[p + 1] is the write cursor of position p while placing.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (kept(items[i])) order[begin[std::size_t{items[i].start} + 1]++] = static_cast<std::uint32_t>(i);
  }
  begin.pop_back();
}

// The lattice's edges grouped by start position (lattice order within a
// group; edges starting at or beyond the input's end dropped), with the
// apostrophe positions as flags.
struct EdgeIndex {
  std::size_t input_len = 0;
  std::vector<SyllableEdge> edges;
  std::vector<std::uint32_t> begin;  // input_len + 1 offsets into edges
  std::vector<std::uint8_t> apostrophe;  // input_len + 1 flags (0 or 1)

  void build(const SyllableLattice& lattice);
  std::span<const SyllableEdge> at(std::size_t pos) const;
  bool is_apostrophe(std::size_t pos) const { return pos < apostrophe.size() && apostrophe[pos] != 0; }

 private:
  std::vector<std::uint32_t> order_;
};

// What the word enumeration reads.
struct EnumContext {
  const EdgeIndex& index;
  const SystemDict& dict;
  const UserLexicon& lexicon;
  const EngineConfig& config;
  std::uint64_t now_ms = 0;
};

// Storage reused across start positions and decodes.
struct EnumScratch {
  std::vector<DictEntryRef> entries;   // the system lookup's list
  std::deque<std::string> user_texts;  // texts of learned words (stable addresses)
  std::vector<WordEdge> held;          // for the tail trimming
  void clear() {
    entries.clear();
    user_texts.clear();
    held.clear();
  }
};

// Appends to `out` every word on a path of at most five syllables starting at
// `start`: learned words, then system words (not suppressed), each scored.
// Bounded by 64 edge expansions, 6 complete edges per node and the lookup
// limits, which apply to the learned words (the best ones) as well. From a
// start other than 0, a run of more than 16 words keeps only the best 12
// single-syllable incomplete words that end the input, after the others.
void enum_paths(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out);

// Every word of every start position, in position order.
void enum_all_paths(const EnumContext& ctx, EnumScratch& scratch, std::vector<WordEdge>& out);

}  // namespace decoder
}  // namespace vorn
