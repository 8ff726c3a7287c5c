// The lattice decoder: turns a raw composition into the ordered candidate
// list. This half holds the front of the pipeline (V mode, the lattice), the
// enumeration of dictionary and learned words over the lattice and the beam
// search that strings them into whole-input sentences; ranking.h turns the
// results into candidates and orders them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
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
  std::uint8_t from_user = 0;   // 1 for a learned word
  std::uint8_t typo = 0;        // 1 when some edge of the path is a typo edge
  std::uint8_t incomplete = 0;  // 1 when the path's last edge is incomplete
  std::uint8_t char_count = 0;  // hashes.char_count
  std::uint8_t syllable_count = 0;

  std::span<const SyllableId> syllable_list() const { return {syllables.data(), syllable_count}; }
  std::span<const ByteSpan> span_list() const { return {spans.data(), syllable_count}; }
};

// One partial sentence of the beam search. Its last word is words[word]
// (text, hashes, character count); the start state, word == kStartWord,
// stands for the previous committed text, or for the start of input when
// there is none.
struct BeamState {
  static constexpr std::uint32_t kStartWord = 0xFFFFFFFFu;
  std::int32_t score = 0;
  std::uint32_t back_pointer = 0;  // arena index of the step that reached it (not for the start state)
  std::uint32_t word = kStartWord;
  std::uint32_t context_hash = 0;  // two-word context, 0 when not formed
  std::uint32_t path_hash = 0;     // FNV-1a style over the words' whole hashes
};

// How a state was reached: the kind and back pointer of the state it came
// from, and the word taken.
struct BackPointer {
  std::uint8_t from_kind = 0;
  std::uint32_t from = 0;
  std::uint32_t word = 0;
};

// A finished sentence over the whole input.
struct BeamPath {
  std::vector<WordEdge> words;
  std::int32_t score = 0;
};

// What a decode returns: the candidates, and the syllable spans of the best
// sentence (empty when there is none).
struct DecodeResult {
  std::vector<Candidate> candidates;
  std::vector<ByteSpan> spans;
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

// The lattice's edges grouped by start position (lattice order within a
// group; edges starting at or beyond the input's end dropped), with the
// apostrophe positions as flags.
struct EdgeIndex {
  std::size_t input_len = 0;
  std::vector<SyllableEdge> edges;
  std::vector<std::uint32_t> begin;     // input_len + 1 offsets into edges
  std::vector<std::uint8_t> apostrophe;  // input_len + 1 flags

  void build(const SyllableLattice& lattice);
  std::span<const SyllableEdge> at(std::size_t pos) const;
  bool is_apostrophe(std::size_t pos) const { return pos < apostrophe.size() && apostrophe[pos] != 0; }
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
  std::vector<DictEntryRef> entries;     // the system lookup's list
  std::deque<std::string> user_texts;    // texts of learned words (stable addresses)
  std::vector<WordEdge> held;            // for the tail trimming
  void clear() {
    entries.clear();
    user_texts.clear();
    held.clear();
  }
};

// Appends to `out` every word on a path of at most five syllables starting at
// `start`: learned words, then system words (not suppressed), each scored.
// Bounded by 64 edge expansions, 6 complete edges per node and the lookup
// limits, which apply to the learned words (the best ones) as well. From a start other than 0, a run of more than 16 words keeps only
// the best 12 single-syllable incomplete words that end the input, after the
// others.
void enum_paths(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out);

// What the sentence search reads.
struct BeamContext {
  std::size_t input_len = 0;
  std::span<const std::uint16_t> apostrophes;  // ascending
  std::span<const WordEdge> words;              // in enumeration order
  std::optional<std::string_view> context;      // the previous committed text
  const SystemDict& dict;
  const UserLexicon& lexicon;
  const EngineConfig& config;
  std::uint64_t now_ms = 0;
};

struct BeamScratch {
  std::vector<std::vector<BeamState>> states;  // per position
  std::vector<BackPointer> arena;
  std::vector<std::uint32_t> word_begin;
  std::vector<std::uint32_t> word_order;
  std::vector<std::int32_t> end_bonus;   // per word index: the end-of-input weight
  std::vector<std::uint64_t> order;      // sort keys of one position's states
  std::vector<BeamState> kept;
  std::vector<std::uint8_t> apostrophe;
  // Per position, the weights between the kept states' distinct last words
  // (and last characters) and the words starting there, computed once.
  std::vector<std::uint64_t> memo_keys;
  std::vector<std::int32_t> memo;
  // Per position, the best scores of up to B distinct (last word, context)
  // pairs reached so far, and their minimum once there are B; at the end,
  // the best scores reached (a min-heap). A state that cannot beat them would
  // never be kept or examined, so it is not made.
  struct PairBest {
    std::uint64_t pair = 0;
    std::int32_t best = 0;
  };
  std::vector<std::vector<PairBest>> best_pairs;
  std::vector<std::int32_t> pair_floor;
  std::vector<std::int32_t> final_scores;
};

// Up to three distinct whole-input sentences, best first.
std::vector<BeamPath> beam_search(const BeamContext& ctx, BeamScratch& scratch);

}  // namespace decoder

// Decodes compositions. Holds no state between calls but reusable buffers,
// so one instance serves one thread (each session keeps its own).
class LatticeDecoder {
 public:
  // The candidates of `composition`, best first (at most 64), and the spans
  // of the best sentence. `context` is the previously committed (or locked)
  // text in its unconverted form. The caller holds the lexicon's read lock.
  DecodeResult decode(std::string_view composition, std::optional<std::string_view> context,
                      const SystemDict& dict, const UserLexicon& lexicon, const EngineConfig& config,
                      std::uint64_t now_ms, bool keypad, std::int16_t utc_offset_minutes);

 private:
  decoder::EdgeIndex index_;
  decoder::EnumScratch enum_scratch_;
  decoder::BeamScratch beam_scratch_;
  std::vector<WordEdge> words_;
};

}  // namespace vorn
