// The lattice decoder's pipeline: lattice, words, sentence search, ranking.
#include "core/decoder.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <optional>
#include <utility>

#include "base/text.h"
#include "core/ranking.h"
#include "core/v_mode.h"
#include "pinyin/lattice.h"

namespace vorn {

namespace {

// The decoders of ended sessions, kept for the next sessions. Never
// destroyed: a session ending while the process exits may still give one
// back. Only the first kKept decoders made (while they live) are ever kept:
// each keeps the room its sessions made, so that the next session's keys
// fill it rather than allocate, and this room only grows to what the most
// demanding session so far needed. Decoders made beyond them, while the
// kept ones serve other sessions, are freed with their session.
struct DecoderPool {
  static constexpr std::size_t kKept = 2;
  DecoderPool() { kept.reserve(kKept); }
  std::mutex mutex;
  std::vector<std::unique_ptr<LatticeDecoder>> kept;
  std::atomic<std::size_t> keepable{0};  // decoders alive that are kept when given back
};

DecoderPool& decoder_pool() {
  static DecoderPool* const pool = new DecoderPool;
  return *pool;
}

}  // namespace

std::unique_ptr<LatticeDecoder> LatticeDecoder::take() {
  DecoderPool& pool = decoder_pool();
  {
    const std::lock_guard lock(pool.mutex);
    if (!pool.kept.empty()) {
      std::unique_ptr<LatticeDecoder> d = std::move(pool.kept.back());
      pool.kept.pop_back();
      return d;
    }
  }
  auto d = std::make_unique<LatticeDecoder>();
  try {
    d->enum_scratch_.reserve();
  } catch (const std::bad_alloc&) {
    // The first decode tries again.
  }
  if (pool.keepable.fetch_add(1) < DecoderPool::kKept) {
    d->keepable_ = true;
  } else {
    pool.keepable.fetch_sub(1);
  }
  return d;
}

void LatticeDecoder::give_back(std::unique_ptr<LatticeDecoder> decoder) noexcept {
  if (!decoder || !decoder->keepable_) return;
  DecoderPool& pool = decoder_pool();
  try {
    decoder->forget();
    const std::lock_guard lock(pool.mutex);
    pool.kept.push_back(std::move(decoder));  // never more than kKept: room is reserved
  } catch (...) {
    // Out of memory (or no lock to be had): the decoder is freed instead,
    // and the next one made is kept in its place.
  }
}

LatticeDecoder::~LatticeDecoder() {
  if (keepable_) decoder_pool().keepable.fetch_sub(1);
}

void LatticeDecoder::forget() {
  // Everything starts over but the storage: what the decodes so far read
  // and found is marked unknown or emptied in place, as a new decoder
  // knows none of it, so that the next session's keys fill the room this
  // one's made.
  lattice_valid_ = false;
  enum_scratch_.forget();
  beam_scratch_.forget();
}

void LatticeDecoder::recycle(DecodeResult&& old) noexcept {
  try {
    ranking_scratch_.give_all(old.candidates);
    if (old.spans.capacity() > spare_spans_.capacity()) spare_spans_.swap(old.spans);
  } catch (...) {
    // Out of memory: the storage is freed instead.
  }
}

const SyllableLattice& LatticeDecoder::lattice_of(std::string_view lowered, const EngineConfig& config, bool keypad) {
  // The settings lattice_for reads are among those the kept work depends on.
  const decoder::DecoderSettings settings = decoder::DecoderSettings::of(config);
  if (lattice_valid_ && lattice_input_ == lowered && lattice_keypad_ == keypad && lattice_settings_ == settings) {
    return lattice_;
  }
  lattice_valid_ = false;
  decoder::build_lattice_into(lattice_, lowered, config, keypad, lattice_scratch_);
  lattice_input_.assign(lowered);
  lattice_settings_ = settings;
  lattice_keypad_ = keypad;
  lattice_valid_ = true;
  return lattice_;
}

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

  lowered_.assign(composition);
  for (char& c : lowered_) c = text::ascii_lower(c);
  const std::string_view lowered = lowered_;
  const SyllableLattice& lattice = lattice_of(lowered, config, request.keypad);

  index_.build(lattice);
  enum_scratch_.clear(request.dict);
  const decoder::EnumContext enum_ctx{index_, request.dict, request.lexicon, config, request.now_ms};
  const std::span<const WordEdge> words = decoder::enum_all_paths(enum_ctx, enum_scratch_);

  const decoder::BeamContext beam_ctx{lattice.input_len, lattice.apostrophes, words,  request.context,
                                      request.dict,      request.lexicon,     config, request.now_ms};
  const std::span<const BeamPath> paths = decoder::beam_search_into(beam_ctx, beam_scratch_);

  const ranking::AssemblyContext assembly{request, lowered, lattice, paths, words, &ranking_scratch_};
  result.candidates = ranking::assemble(assembly);
  if (!paths.empty()) {
    result.spans.swap(spare_spans_);
    result.spans.clear();
    std::size_t count = 0;
    for (const WordEdge& w : paths.front().words) count += w.syllable_count;
    result.spans.reserve(count);
    for (const WordEdge& w : paths.front().words) {
      for (const ByteSpan& sp : w.span_list()) result.spans.push_back(sp);
    }
  }
  return result;
}

}  // namespace vorn
