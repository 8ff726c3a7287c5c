// The lattice decoder's pipeline: lattice, words, sentence search, ranking.
#include "core/decoder.h"

#include <algorithm>

#include "base/text.h"
#include "core/ranking.h"
#include "core/v_mode.h"
#include "pinyin/lattice.h"

namespace vorn {

DecodeResult LatticeDecoder::decode(const DecodeRequest& request) {
  DecodeResult result;
  const std::string_view composition = request.composition;
  const EngineConfig& config = request.config;
  if (composition.empty()) return result;

  // A lone "v" is a letter still being typed.
  if (composition.size() > 1 && v_mode::applies(config, composition, request.after_locked_segment)) {
    std::vector<Candidate> v = v_mode::evaluate_v_mode(composition);
    if (!v.empty()) {
      result.candidates = std::move(v);
      ranking::demote_rejected(result.candidates, request.rejected);
      return result;
    }
  }

  const std::string lowered = text::ascii_lower(composition);
  const SyllableLattice lattice = decoder::lattice_for(lowered, config, request.keypad);

  index_.build(lattice);
  enum_scratch_.clear(request.dict);
  const decoder::EnumContext enum_ctx{index_, request.dict, request.lexicon, config, request.now_ms};
  const std::span<const WordEdge> words = decoder::enum_all_paths(enum_ctx, enum_scratch_);

  const decoder::BeamContext beam_ctx{lattice.input_len, lattice.apostrophes, words,  request.context,
                                      request.dict,      request.lexicon,     config, request.now_ms};
  const std::vector<BeamPath> paths = decoder::beam_search(beam_ctx, beam_scratch_);

  const ranking::AssemblyContext assembly{request, lowered, lattice, paths, words};
  result.candidates = ranking::assemble(assembly);
  if (!paths.empty()) {
    for (const WordEdge& w : paths.front().words) {
      for (const ByteSpan& sp : w.span_list()) result.spans.push_back(sp);
    }
  }
  return result;
}

}  // namespace vorn
