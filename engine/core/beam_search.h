// The sentence search: strings the words lying on the lattice into
// whole-input sentences, position by position, keeping a beam of the best
// partial sentences at each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/context_scorer.h"
#include "core/decoder_types.h"
#include "core/work_sources.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"

namespace vorn {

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
  std::uint32_t made_at = 0;       // the position whose work made it (or carried it past apostrophes)
};

// How a state was reached: whether the state it came from is the start
// state, that state's back pointer, and the word taken.
struct BackPointer {
  bool from_start = true;
  std::uint32_t from = 0;
  std::uint32_t word = 0;
};

// A finished sentence over the whole input.
struct BeamPath {
  std::vector<WordEdge> words;
  std::int32_t score = 0;
};

namespace decoder {

// What the sentence search reads. Of the settings it reads only fields
// listed in DecoderSettings (see there).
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

// The pruning bounds. A state at a position is never kept when B states of
// distinct (last word, context) pairs precede it in score order (the first
// state of each pair is always kept), nor examined at the end behind
// max_final_paths better ones; such a state is not made, and when an upper
// bound of its score already rules it out, neither are its lookups.
class PruneBounds {
 public:
  // Scores at or below this never win; used where nothing is pruned.
  static constexpr std::int64_t kNoFloor = std::numeric_limits<std::int64_t>::min() / 4;

  void reset(std::size_t input_len, std::span<const std::uint8_t> apostrophe, std::size_t beam,
             std::size_t final_count);
  // A state made at `q` must score above this to be of any use.
  std::int64_t floor(std::size_t q) const { return floors_[q]; }
  // Records a state of score `score` and (last word, context) pair `pair`
  // made at `q`.
  void note(std::size_t q, std::uint64_t pair, std::int32_t score);

 private:
  struct PairBest {
    std::uint64_t pair = 0;
    std::int32_t best = 0;
  };
  std::size_t len_ = 0;
  std::span<const std::uint8_t> apostrophe_;
  std::size_t beam_ = 0;
  std::size_t final_count_ = 0;
  // Per position, the best scores of up to B distinct pairs reached so far,
  // and their minimum once there are B; at the end, the best scores reached
  // (a min-heap).
  std::vector<std::vector<PairBest>> best_pairs_;
  std::vector<std::int32_t> pair_floor_;
  std::vector<std::int32_t> final_scores_;
  // floor(q) for every q in [0, len], kept as the scores above change:
  // the search asks for it for every word it weighs.
  std::vector<std::int64_t> floors_;
};

// A word a position's states may take: what it adds to a state's score
// before the context weight (its score, end-of-input weight and the word
// penalty), its index and where it ends.
struct WordStep {
  std::int64_t gain = 0;
  std::uint32_t word = 0;
  std::uint16_t end = 0;
};

// What one search read and how its work went, kept for the next search
// over the same scratch: a search whose first positions read the same as
// the last one's picks up its states after them (see beam_search).
struct SearchRecord {
  // A step's word as the search reads it: its hashes and character count,
  // and where its text ends in `texts`.
  struct WordKey {
    WordHashes hashes;
    std::uint8_t char_count = 0;
    std::uint32_t text_end = 0;
  };
  bool valid = false;
  std::size_t input_len = 0;
  std::vector<std::uint8_t> apostrophe;
  std::vector<WordStep> steps;
  std::vector<std::uint32_t> step_begin;
  std::vector<WordKey> words;  // per step
  std::string texts;
  std::vector<std::uint32_t> arena_begin;  // per position: the arena's size when its work began
  // What weighs the words.
  WorkSources sources;
  std::uint64_t pairs_version = 0;
  std::optional<std::string> context;
  // The learned pairs' weights asked for hold from `from_ms` to `until_ms`.
  std::uint64_t from_ms = 0;
  std::uint64_t until_ms = 0;
};

struct BeamScratch {
  std::vector<std::vector<BeamState>> states;  // per position
  std::vector<BackPointer> arena;
  std::vector<std::uint32_t> word_begin;
  std::vector<std::uint32_t> word_order;
  std::vector<std::int32_t> end_weight;  // per word index: the end-of-input weight
  std::vector<std::uint64_t> order;      // sort keys of one position's states
  std::vector<BeamState> kept;
  std::vector<std::uint8_t> apostrophe;  // per position (0 or 1)
  std::vector<std::uint8_t> completes;   // per position: the end is reachable from it
  std::vector<WordStep> steps;           // by start position
  std::vector<std::uint32_t> step_begin;  // per position: its first step
  std::vector<std::uint32_t> live_steps;  // one position's steps not yet ruled out
  WeightMemo memo;
  PairMemory pairs;  // kept across decodes
  PruneBounds bounds;
  SearchRecord record;
  // The last search's sentences, the first path_count of `paths`; the
  // storage of both lists and of their texts is kept for the next search.
  std::vector<BeamPath> paths;
  std::size_t path_count = 0;
  std::vector<std::string> path_texts;
  std::vector<std::uint32_t> chain;

  // Forgets every answer and record, as a new scratch knows none, keeping
  // the storage (the pair memory's pages too, emptied).
  void forget() {
    pairs.forget();
    record.valid = false;
    record.context.reset();
    path_count = 0;
  }
};

// Up to three distinct whole-input sentences, best first. When the scratch
// holds the record of an earlier search with the same weighing (dictionary,
// learned pairs, the settings of DecoderSettings, previous text, a time its
// learned weights still hold) whose work at the first positions was the
// same (the same words leading no further than where both inputs still
// agree), the states it made there are kept and the search goes on from the
// first position that differs: the answer is the one a search from the
// start gives.
std::vector<BeamPath> beam_search(const BeamContext& ctx, BeamScratch& scratch);
// The same, held by the scratch (valid until its next search).
std::span<const BeamPath> beam_search_into(const BeamContext& ctx, BeamScratch& scratch);

}  // namespace decoder
}  // namespace vorn
