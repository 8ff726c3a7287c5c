// The lattice decoder: turns a raw composition into the ordered candidate
// list. A decode is a one-way pipeline:
//
//   V mode (v_mode.h) or the syllable lattice (pinyin/lattice.h)
//   -> words lying on the lattice (lattice_words.h)
//   -> whole-input sentences (beam_search.h, weighed by context_scorer.h)
//   -> candidates, ordered once (ranking.h, abbreviation.h).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/beam_search.h"
#include "core/candidate.h"
#include "core/config.h"
#include "core/lattice_words.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"

namespace vorn {

// What one decode reads. The caller holds the lexicon's read lock.
struct DecodeRequest {
  std::string_view composition;
  // The previously committed (or locked) text in its unconverted form.
  std::optional<std::string_view> context;
  const SystemDict& dict;
  const UserLexicon& lexicon;
  const EngineConfig& config;
  std::uint64_t now_ms = 0;
  bool keypad = false;
  std::int16_t utc_offset_minutes = 0;
  // Texts the user has just turned down for this composition: they go just
  // below the best candidate still welcome.
  std::span<const std::string> rejected = {};
  // A locked segment precedes the composition (its leading "v" is a letter).
  bool after_locked_segment = false;
};

// What a decode returns: the candidates, and the syllable spans of the best
// sentence (empty when there is none).
struct DecodeResult {
  std::vector<Candidate> candidates;
  std::vector<ByteSpan> spans;
};

// Decodes compositions. Holds no state between calls but reusable buffers,
// so one instance serves one thread (each session keeps its own).
class LatticeDecoder {
 public:
  // The candidates of the composition, best first (at most 64), and the
  // spans of the best sentence.
  DecodeResult decode(const DecodeRequest& request);

 private:
  decoder::EdgeIndex index_;
  decoder::EnumScratch enum_scratch_;
  decoder::BeamScratch beam_scratch_;
  std::vector<WordEdge> words_;
};

}  // namespace vorn
