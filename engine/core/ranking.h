// Candidate assembly and ranking, the second half of a decode: sentences,
// words, initials, abbreviations, custom phrases, macros and English words
// become candidates, which are ordered, filtered (suppressed texts,
// duplicates), converted to traditional characters when asked and placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/candidate.h"
#include "core/config.h"
#include "core/decoder.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/lattice.h"

namespace vorn {

// One step of the abbreviation search: a letter standing for a whole
// syllable (full) or for an initial, and where it ends.
struct AbbrevStep {
  std::uint8_t full = 0;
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

}  // namespace decoder

namespace ranking {

inline constexpr std::size_t kMaxCandidates = 64;
inline constexpr std::size_t kMaxWordCandidates = 120;

// Everything assembly reads.
struct AssemblyContext {
  std::string_view composition;  // as typed
  std::string_view lowered;      // ASCII letters lowered
  const SyllableLattice& lattice;
  std::span<const BeamPath> paths;
  std::span<const WordEdge> words;
  const SystemDict& dict;
  const UserLexicon& lexicon;
  const EngineConfig& config;
  std::uint64_t now_ms = 0;
  bool keypad = false;
  std::int16_t utc_offset_minutes = 0;
};

// The page size the placement rules use: page_size clamped to 5..9.
std::size_t page_size_of(const EngineConfig& config);

// The candidate sources in their order (custom phrases, macros, sentences,
// words from position 0, one-letter initials, abbreviations), unsorted.
std::vector<Candidate> collect(const AssemblyContext& ctx);

// Sorts by score, then consumed (both descending, stable), drops suppressed
// texts (before or after conversion), converts to traditional characters
// when asked (keeping the unconverted text in source_text) and drops repeated
// texts; stops at 64.
std::vector<Candidate> rank_and_filter(std::vector<Candidate> all, const SystemDict& dict,
                                       const UserLexicon& lexicon, CharsetMode charset);

// Moves sentences that fell to the page's last slot or beyond back towards
// the first page. `n` is the composition's length.
void place_sentences(std::vector<Candidate>& list, std::size_t page_size, std::size_t n);

// Adds the English candidates and places them.
void add_english(std::vector<Candidate>& list, std::string_view composition, std::string_view lowered, bool keypad,
                 const UserLexicon& lexicon, const EngineConfig& config, std::uint64_t now_ms);

// Cuts to 64 and, when the first page holds no single Chinese character,
// moves the first one further down to the page's last slot.
void finish(std::vector<Candidate>& list, std::size_t page_size);

// The whole second half: collect, rank_and_filter, place_sentences,
// add_english, finish.
std::vector<Candidate> assemble(const AssemblyContext& ctx);

}  // namespace ranking
}  // namespace vorn
