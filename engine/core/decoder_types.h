// The decoder's shared values: a word lying on the lattice as every stage
// after the lattice reads it, the hashes of its text, and where the reading
// of an input ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/candidate.h"
#include "pinyin/syllable.h"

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
  // Held by the decoder's scratch store (EnumScratch); valid until its next
  // decode.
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

WordHashes word_hashes(std::string_view text);

// The FNV-1a hashes of the start ("^") and end ("$") markers of the bigram
// table.
std::uint32_t start_marker_hash();
std::uint32_t end_marker_hash();

// Where the reading of an input ends: its length less any trailing
// apostrophes, which end the last syllable and add no boundary. A word or
// sentence that ends there covers the whole input.
std::size_t reading_end(std::size_t input_len, std::span<const std::uint16_t> apostrophes);

}  // namespace decoder
}  // namespace vorn
