// The lattice decoder: turns a raw composition into the ordered candidate
// list. A decode is a one-way pipeline:
//
//   V mode (v_mode.h) or the syllable lattice (pinyin/lattice.h)
//   -> words lying on the lattice (lattice_words.h)
//   -> whole-input sentences (beam_search.h, weighed by context_scorer.h)
//   -> candidates, ordered once (ranking.h, abbreviation.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/beam_search.h"
#include "core/candidate.h"
#include "core/config.h"
#include "core/decode_request.h"
#include "core/lattice_words.h"
#include "core/ranking.h"
#include "core/work_sources.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/lattice.h"

namespace vorn {

// What a decode returns: the candidates, and the syllable spans of the best
// sentence (empty when there is none).
struct DecodeResult {
  std::vector<Candidate> candidates;
  std::vector<ByteSpan> spans;
};

// Decodes compositions. Holds no state between calls but reusable buffers
// and what the last decode read and found, which the next one takes up where
// its input and the settings that work reads (DecoderSettings) are unchanged
// (its answer is a fresh decoder's); one instance serves one thread (each
// session keeps its own).
class LatticeDecoder {
 public:
  LatticeDecoder() = default;
  LatticeDecoder(const LatticeDecoder&) = delete;
  LatticeDecoder& operator=(const LatticeDecoder&) = delete;
  // One of the decoders the pool keeps, freed, makes room for another.
  ~LatticeDecoder();

  // The candidates of the composition, best first (at most 64), and the
  // spans of the best sentence.
  DecodeResult decode(const DecodeRequest& request);

  // Takes back the storage of an answer the caller is done with, for the
  // next decodes to fill instead of allocating anew.
  void recycle(DecodeResult&& old) noexcept;

  // A decoder for a new session: one an ended session gave back when there
  // is one (its storage already taken, its memory already touched, so that
  // the new session's first keys neither map nor fault in pages), else a
  // new one with its word memory reserved now rather than on its first
  // key. Either way it answers as a new decoder does. Thread-safe.
  static std::unique_ptr<LatticeDecoder> take();
  // Keeps an ended session's decoder for take(), emptied but with its
  // storage: the first two decoders made (while they live) are kept,
  // process wide; the rest are freed (as is one that cannot be kept for
  // want of memory). Null is ignored. Thread-safe.
  static void give_back(std::unique_ptr<LatticeDecoder> decoder) noexcept;

 private:
  // Forgets what the decodes so far read and found, keeping the storage:
  // afterwards the decoder is a new one but for the memory it holds.
  void forget();

  // The lattice of the composition under the settings the kept work reads
  // (DecoderSettings): the one the last decode built when both are
  // unchanged (a charset or page size change, a decode again after a
  // selection was turned down), else a new one.
  const SyllableLattice& lattice_of(std::string_view lowered, const EngineConfig& config, bool keypad);

  // The last lattice built and what it was built from (valid only when
  // `lattice_valid_`).
  SyllableLattice lattice_;
  lattice::BuildScratch lattice_scratch_;
  std::string lattice_input_;
  decoder::DecoderSettings lattice_settings_;
  bool lattice_keypad_ = false;
  bool lattice_valid_ = false;

  decoder::EdgeIndex index_;
  decoder::EnumScratch enum_scratch_;
  decoder::BeamScratch beam_scratch_;
  ranking::Scratch ranking_scratch_;
  bool keepable_ = false;  // one of the decoders the pool keeps
  std::string lowered_;
  std::vector<ByteSpan> spare_spans_;
};

}  // namespace vorn
