#include "core/decoder.h"

#include <algorithm>
#include <limits>

#include "base/checked.h"
#include "base/hash.h"
#include "base/text.h"
#include "base/utf8.h"
#include "core/ranking.h"
#include "core/v_mode.h"

namespace vorn {
namespace decoder {
namespace {

// Byte just past the character starting at `pos` (an invalid byte is one
// character of its own).
std::size_t next_char(std::string_view s, std::size_t pos) {
  std::size_t p = pos;
  if (utf8::decode(s, p)) return p;
  return pos + 1;
}

std::int32_t clamp_i32(std::int64_t v) { return saturating_cast<std::int32_t>(v); }

// Most syllable paths a node may follow, besides incomplete edges.
constexpr std::size_t kMaxEdgesPerNode = 6;
// Edge expansions allowed from one start position.
constexpr unsigned kMaxExpansions = 64;
// The tail trimming after one start position's enumeration.
constexpr std::size_t kTrimThreshold = 16;
constexpr std::size_t kTrimKeep = 12;

// Depth-first walk over the syllable paths from one start position.
class PathWalker {
 public:
  PathWalker(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out)
      : ctx_(ctx), start_(start), input_len_(ctx.index.input_len), scratch_(scratch), out_(out) {}

  void walk(std::size_t pos, std::int32_t penalty, bool typo) {
    if (expansions_ >= kMaxExpansions || depth_ >= kMaxPathSyllables) return;
    if (ctx_.index.is_apostrophe(pos)) ++pos;
    std::size_t taken = 0;
    for (const SyllableEdge& edge : ctx_.index.at(pos)) {
      const bool incomplete = edge.kind == SyllableEdgeKind::Incomplete;
      if (incomplete) {
        if (edge.end != input_len_) continue;
        if (depth_ >= 2 && !(depth_ == 2 && start_ == 0)) continue;
      } else {
        if (taken >= kMaxEdgesPerNode) continue;
        ++taken;
        ++expansions_;
      }
      syllables_[depth_] = edge.syllable;
      spans_[depth_] = ByteSpan{edge.start, edge.end};
      ++depth_;
      const std::int32_t path_penalty = clamp_i32(std::int64_t{penalty} + edge.penalty);
      const bool path_typo = typo || edge.kind == SyllableEdgeKind::Typo;
      emit(path_penalty, path_typo, incomplete, edge.end);
      if (expansions_ < kMaxExpansions && !incomplete) walk(edge.end, path_penalty, path_typo);
      --depth_;
    }
  }

 private:
  std::size_t system_limit(bool incomplete) const {
    if (depth_ == 1) {
      if (start_ == 0) return input_len_ == 1 ? 10 : 24;
      return incomplete ? 2 : 16;
    }
    return incomplete ? 4 : 12;
  }

  WordEdge make_edge(std::string_view text, bool typo, bool incomplete, std::uint16_t end) const {
    WordEdge w;
    w.text = text;
    w.hashes = word_hashes(text);
    w.char_count = w.hashes.char_count;
    w.start = static_cast<std::uint16_t>(start_);
    w.end = end;
    w.syllable_count = static_cast<std::uint8_t>(depth_);
    for (std::size_t i = 0; i < depth_; ++i) {
      w.syllables[i] = syllables_[i];
      w.spans[i] = spans_[i];
    }
    w.typo = typo ? 1 : 0;
    w.incomplete = incomplete ? 1 : 0;
    return w;
  }

  void emit(std::int32_t penalty, bool typo, bool incomplete, std::uint16_t end) {
    const std::span<const SyllableId> path(syllables_.data(), depth_);
    const std::int64_t n = static_cast<std::int64_t>(depth_);
    const std::int64_t bonus = std::int64_t{ctx_.config.syllable_bonus} * n;
    std::vector<DictEntryRef>& entries = scratch_.entries;
    ctx_.dict.lookup_exact_into(path, system_limit(incomplete), entries);

    std::vector<ScoredWord> learned = ctx_.lexicon.lookup_exact(path, ctx_.now_ms);
    for (ScoredWord& word : learned) {
      std::int64_t quarter = 0;
      for (const DictEntryRef& e : entries) {
        if (e.text == word.word) {
          quarter = e.score / 4;
          break;
        }
      }
      scratch_.user_texts.push_back(std::move(word.word));
      WordEdge w = make_edge(scratch_.user_texts.back(), typo, incomplete, end);
      w.from_user = 1;
      w.score = clamp_i32(std::int64_t{word.score} + quarter + bonus - penalty);
      out_.push_back(w);
    }
    for (const DictEntryRef& e : entries) {
      if (ctx_.lexicon.is_suppressed(e.text)) continue;
      WordEdge w = make_edge(e.text, typo, incomplete, end);
      w.score = clamp_i32(std::int64_t{e.score} + (n >= 2 ? bonus : 0) - penalty);
      out_.push_back(w);
    }
  }

  const EnumContext& ctx_;
  const std::size_t start_;
  const std::size_t input_len_;
  EnumScratch& scratch_;
  std::vector<WordEdge>& out_;
  std::array<SyllableId, kMaxPathSyllables> syllables_{};
  std::array<ByteSpan, kMaxPathSyllables> spans_{};
  std::size_t depth_ = 0;
  unsigned expansions_ = 0;
};

}  // namespace

WordHashes word_hashes(std::string_view text) {
  WordHashes h;
  if (text.empty()) return h;
  h.whole = hash::fnv1a32(text);
  std::size_t pos = 0;
  std::size_t last_start = 0;
  std::size_t count = 0;
  while (pos < text.size()) {
    last_start = pos;
    pos = next_char(text, pos);
    if (count == 0) h.first = hash::fnv1a32(text.substr(0, pos));
    ++count;
  }
  h.last = hash::fnv1a32(text.substr(last_start));
  h.char_count = static_cast<std::uint8_t>(std::min<std::size_t>(count, 255));
  return h;
}

std::uint32_t start_marker_hash() { return hash::fnv1a32(std::string_view("^")); }
std::uint32_t end_marker_hash() { return hash::fnv1a32(std::string_view("$")); }

void EdgeIndex::build(const SyllableLattice& lattice) {
  input_len = lattice.input_len;
  begin.assign(input_len + 2, 0);
  for (const SyllableEdge& e : lattice.edges) {
    if (e.start < input_len) ++begin[std::size_t{e.start} + 2];
  }
  for (std::size_t p = 2; p < begin.size(); ++p) begin[p] += begin[p - 1];
  edges.resize(begin.back());
  // begin[p + 1] is the write cursor of position p while placing.
  for (const SyllableEdge& e : lattice.edges) {
    if (e.start < input_len) edges[begin[std::size_t{e.start} + 1]++] = e;
  }
  begin.pop_back();
  apostrophe.assign(input_len + 1, 0);
  for (std::uint16_t a : lattice.apostrophes) {
    if (a < input_len) apostrophe[a] = 1;
  }
}

std::span<const SyllableEdge> EdgeIndex::at(std::size_t pos) const {
  if (pos >= input_len || pos + 1 >= begin.size()) return {};
  return std::span<const SyllableEdge>(edges).subspan(begin[pos], begin[pos + 1] - begin[pos]);
}

void enum_paths(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out) {
  const std::size_t first = out.size();
  PathWalker walker(ctx, start, scratch, out);
  walker.walk(start, 0, false);

  const std::size_t added = out.size() - first;
  if (start == 0 || added <= kTrimThreshold) return;
  const std::size_t input_len = ctx.index.input_len;
  std::vector<WordEdge>& held = scratch.held;
  held.clear();
  std::size_t write = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    const WordEdge& w = out[i];
    if (w.syllable_count == 1 && w.incomplete != 0 && w.end == input_len) {
      held.push_back(w);
    } else {
      out[write++] = w;
    }
  }
  std::stable_sort(held.begin(), held.end(), [](const WordEdge& a, const WordEdge& b) { return a.score > b.score; });
  if (held.size() > kTrimKeep) held.resize(kTrimKeep);
  out.resize(write);
  out.insert(out.end(), held.begin(), held.end());
}

std::vector<BeamPath> beam_search(const BeamContext& ctx, BeamScratch& s) {
  std::vector<BeamPath> paths;
  const std::size_t len = ctx.input_len;
  if (len == 0) return paths;
  const EngineConfig& cfg = ctx.config;

  s.apostrophe.assign(len + 1, 0);
  for (std::uint16_t a : ctx.apostrophes) {
    if (a < len) s.apostrophe[a] = 1;
  }

  // Words by start position, enumeration order kept within a position.
  s.word_begin.assign(len + 2, 0);
  auto usable = [len](const WordEdge& w) { return w.start < len && w.end > w.start && w.end <= len; };
  for (const WordEdge& w : ctx.words) {
    if (usable(w)) ++s.word_begin[std::size_t{w.start} + 2];
  }
  for (std::size_t p = 2; p < s.word_begin.size(); ++p) s.word_begin[p] += s.word_begin[p - 1];
  s.word_order.resize(s.word_begin.back());
  for (std::size_t i = 0; i < ctx.words.size(); ++i) {
    const WordEdge& w = ctx.words[i];
    if (usable(w)) s.word_order[s.word_begin[std::size_t{w.start} + 1]++] = static_cast<std::uint32_t>(i);
  }

  if (s.states.size() < len + 1) s.states.resize(len + 1);
  for (std::size_t p = 0; p <= len; ++p) s.states[p].clear();
  s.arena.clear();

  {
    BeamState start;
    start.kind = 0;
    start.path_hash = hash::kFnvOffset;
    if (ctx.context && !ctx.context->empty()) {
      const WordHashes h = word_hashes(*ctx.context);
      start.text = *ctx.context;
      start.last_hash = h.whole;
      start.last_char_hash = h.last;
      start.char_count = h.char_count;
    } else {
      start.last_hash = start_marker_hash();
      start.last_char_hash = start.last_hash;
      start.at_start = 1;
    }
    s.states[0].push_back(start);
  }

  const std::size_t beam = std::max<std::uint64_t>(cfg.beam_width, 3);
  const std::size_t per_context =
      cfg.beam_branching == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(cfg.beam_branching, beam));
  const std::uint32_t end_hash = end_marker_hash();
  auto by_score = [](const BeamState& a, const BeamState& b) { return a.score > b.score; };

  for (std::size_t p = 0; p < len; ++p) {
    std::vector<BeamState>& here = s.states[p];
    if (here.empty()) continue;
    if (s.apostrophe[p] != 0) {
      std::size_t q = p + 1;
      while (q < len && s.apostrophe[q] != 0) ++q;
      s.states[q].insert(s.states[q].end(), here.begin(), here.end());
      here.clear();
      continue;
    }
    std::stable_sort(here.begin(), here.end(), by_score);
    s.kept.clear();
    for (const BeamState& st : here) {
      if (s.kept.size() >= beam) break;
      std::size_t same_pair = 0;
      bool repeated = false;
      for (const BeamState& k : s.kept) {
        if (k.last_hash == st.last_hash && k.context_hash == st.context_hash) {
          ++same_pair;
          if (k.path_hash == st.path_hash) repeated = true;
        }
      }
      if (repeated || same_pair >= per_context) continue;
      s.kept.push_back(st);
    }

    const std::uint32_t words_begin = s.word_begin[p];
    const std::uint32_t words_end = s.word_begin[p + 1];
    for (const BeamState& st : s.kept) {
      for (std::uint32_t k = words_begin; k < words_end; ++k) {
        const std::uint32_t wi = s.word_order[k];
        const WordEdge& w = ctx.words[wi];

        std::int64_t bigram = 0;
        const std::int32_t s1 = ctx.dict.bigram_bonus_hashed(st.last_hash, w.hashes.whole);
        const std::int32_t s2 = st.context_hash != 0 ? ctx.dict.bigram_bonus_hashed(st.context_hash, w.hashes.whole) : 0;
        if (s1 != 0 || s2 != 0) {
          bigram = std::max<std::int64_t>(-1200, std::min<std::int64_t>(s1 + s2, cfg.bigram_bonus_cap));
        } else if (st.at_start == 0 && (st.char_count >= 2 || w.char_count >= 2)) {
          const std::int32_t a = st.char_count >= 2 ? ctx.dict.bigram_bonus_hashed(st.last_char_hash, w.hashes.whole) : 0;
          const std::int32_t b = w.char_count >= 2 ? ctx.dict.bigram_bonus_hashed(st.last_hash, w.hashes.first) : 0;
          bigram = std::min<std::int64_t>(cfg.skip_bigram_cap, std::int64_t{std::max(a, b)} * 9 / 16);
        }

        std::int64_t end_bonus = 0;
        if (w.end == len && len >= 6 && w.incomplete == 0) {
          const std::int32_t e = ctx.dict.bigram_bonus_hashed(w.hashes.whole, end_hash);
          end_bonus = e < 0 ? std::max(e, -900) : std::min<std::int64_t>(e / 2, cfg.tail_bigram_cap);
        }

        const std::int64_t user = st.at_start != 0 ? 0 : ctx.lexicon.bigram_bonus(st.text, w.text, ctx.now_ms);

        BeamState next;
        next.kind = 1;
        next.text = w.text;
        next.score = clamp_i32(std::int64_t{st.score} + w.score + bigram + end_bonus + user - cfg.word_penalty);
        next.last_hash = w.hashes.whole;
        if (st.at_start == 0 && st.char_count <= 2 && w.char_count <= 2 && st.char_count + w.char_count <= 4) {
          std::uint32_t h = hash::fnv1a32(std::string_view("2:"));
          h = hash::fnv1a32_update(h, std::span(reinterpret_cast<const std::uint8_t*>(st.text.data()), st.text.size()));
          h = hash::fnv1a32_update(h, std::span(reinterpret_cast<const std::uint8_t*>("|"), 1));
          h = hash::fnv1a32_update(h, std::span(reinterpret_cast<const std::uint8_t*>(w.text.data()), w.text.size()));
          next.context_hash = h;
        }
        next.path_hash = (st.path_hash * hash::kFnvPrime) ^ w.hashes.whole;
        next.last_char_hash = w.hashes.last;
        next.char_count = w.char_count;
        next.back_pointer = static_cast<std::uint32_t>(s.arena.size());
        s.arena.push_back(BackPointer{st.kind, st.back_pointer, wi});
        s.states[w.end].push_back(next);
      }
    }
  }

  std::vector<BeamState>& finals = s.states[len];
  std::stable_sort(finals.begin(), finals.end(), by_score);
  const std::size_t examine = std::min<std::size_t>(finals.size(), std::max<std::uint64_t>(cfg.max_final_paths, 3));
  std::vector<std::string> texts;
  std::vector<std::uint32_t> chain;
  for (std::size_t i = 0; i < examine && paths.size() < 3; ++i) {
    const BeamState& st = finals[i];
    if (st.kind == 0) continue;  // no word was taken
    chain.clear();
    for (std::uint32_t bp = st.back_pointer;;) {
      const BackPointer& b = s.arena[bp];
      chain.push_back(b.word);
      if (b.from_kind == 0) break;
      bp = b.from;
    }
    std::string text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += ctx.words[*it].text;
    if (std::find(texts.begin(), texts.end(), text) != texts.end()) continue;
    texts.push_back(std::move(text));
    BeamPath path;
    path.score = st.score;
    path.words.reserve(chain.size());
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.words.push_back(ctx.words[*it]);
    paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace decoder

DecodeResult LatticeDecoder::decode(std::string_view composition, std::optional<std::string_view> context,
                                    const SystemDict& dict, const UserLexicon& lexicon, const EngineConfig& config,
                                    std::uint64_t now_ms, bool keypad, std::int16_t utc_offset_minutes) {
  DecodeResult result;
  if (composition.empty()) return result;

  if (config.enable_v_mode && config.pinyin_schema == static_cast<std::uint8_t>(PinyinSchema::FullPinyin) &&
      composition.size() > 1 && (composition[0] == 'v' || composition[0] == 'V')) {
    std::vector<Candidate> v = v_mode::evaluate_v_mode(composition);
    if (!v.empty()) {
      result.candidates = std::move(v);
      return result;
    }
  }

  const std::string lowered = text::ascii_lower(composition);
  const FuzzyFlags fuzzy(config.fuzzy_flags & 0xfffu);
  const SyllableLattice lattice =
      keypad ? lattice::t9_digits_to_dag(lowered, fuzzy)
             : lattice::build_syllable_dag_with_options(
                   lowered, static_cast<PinyinSchema>(config.pinyin_schema), fuzzy,
                   config.enable_typo_correction ? lattice::kOptionTypoCorrection : std::uint8_t{0});

  index_.build(lattice);
  enum_scratch_.clear();
  words_.clear();
  const decoder::EnumContext enum_ctx{index_, dict, lexicon, config, now_ms};
  for (std::size_t p = 0; p < index_.input_len; ++p) {
    if (!index_.at(p).empty()) decoder::enum_paths(enum_ctx, p, enum_scratch_, words_);
  }

  const decoder::BeamContext beam_ctx{lattice.input_len, lattice.apostrophes, words_, context, dict, lexicon,
                                      config, now_ms};
  const std::vector<BeamPath> paths = decoder::beam_search(beam_ctx, beam_scratch_);

  const ranking::AssemblyContext assembly{composition, lowered, lattice,     paths, words_, dict, lexicon,
                                          config,      now_ms,  keypad, utc_offset_minutes};
  result.candidates = ranking::assemble(assembly);
  if (!paths.empty()) {
    for (const WordEdge& w : paths.front().words) {
      for (const ByteSpan& sp : w.span_list()) result.spans.push_back(sp);
    }
  }
  return result;
}

}  // namespace vorn
