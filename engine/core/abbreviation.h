// The abbreviation search: ways of reading the input as the initials of
// whole words (a letter may also stand for a whole syllable).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "pinyin/lattice.h"

namespace vorn {

// One step of the abbreviation search: a letter standing for a whole
// syllable (full) or for an initial, and where it ends.
struct AbbrevStep {
  bool full = false;
  std::uint8_t letter = 0;
  SyllableId syllable = 0;  // 0 unless full
  std::size_t end = 0;
};

// A way of reading the input as initials: 2 to 8 letters, the letters that
// stood for whole syllables (letter index, syllable), and the end position.
struct AbbrevMatch {
  std::string letters;
  std::vector<std::pair<std::uint8_t, SyllableId>> full;
  std::size_t end = 0;
  bool operator==(const AbbrevMatch&) const = default;
};

namespace decoder {

// The steps of each position 0..input_len-1: when the input has at most 8
// bytes, a full step for each exact edge of two or more bytes, then a step
// for each initial edge, in lattice order.
std::vector<std::vector<AbbrevStep>> abbrev_steps(const SyllableLattice& lattice);

// Every way from position 0 to the input's end through the steps (an
// apostrophe is skipped), with more than one letter: at most 8 letters and
// about 16 matches.
std::vector<AbbrevMatch> abbrev_dfs(std::span<const std::vector<AbbrevStep>> steps,
                                    std::span<const std::uint16_t> apostrophes, std::size_t input_len);

// abbrev_dfs over the lattice's abbrev_steps, with the steps held in one
// list rather than one per position (what a decode uses).
std::vector<AbbrevMatch> abbrev_matches(const SyllableLattice& lattice);

// The room abbrev_matches_into works in and answers in, kept by a decoder
// from key to key.
struct AbbrevScratch {
  std::vector<AbbrevStep> steps;
  std::vector<std::uint32_t> first;
  std::vector<std::uint32_t> cursor;
  std::string letters;
  std::vector<std::pair<std::uint8_t, SyllableId>> full;
  // The answer is the first `count`; the rest keep their storage.
  std::vector<AbbrevMatch> matches;
  std::size_t count = 0;
};

// abbrev_matches, held by the scratch (valid until its next search).
std::span<const AbbrevMatch> abbrev_matches_into(const SyllableLattice& lattice, AbbrevScratch& scratch);

}  // namespace decoder

}  // namespace vorn
