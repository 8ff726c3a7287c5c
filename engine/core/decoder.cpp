#include "core/decoder.h"

#include <algorithm>
#include <functional>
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
    const std::size_t limit = system_limit(incomplete);
    ctx_.dict.lookup_exact_into(path, limit, entries);

    // Learned words obey the same limit (best first), so that a large
    // imported lexicon cannot make a key press arbitrarily slow.
    std::vector<ScoredWord> learned = ctx_.lexicon.lookup_exact(path, ctx_.now_ms, limit);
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

std::size_t reading_end(std::size_t input_len, std::span<const std::uint16_t> apostrophes) {
  std::size_t end = input_len;
  for (auto a = apostrophes.rbegin(); a != apostrophes.rend() && end > 0 && *a == end - 1; ++a) --end;
  return end;
}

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

namespace {

// What a state knows of its last word (or of the previous committed text).
struct LastWord {
  std::string_view text;
  std::uint32_t hash = 0;
  std::uint32_t char_hash = 0;
  std::uint8_t char_count = 0;
  bool at_start = false;
};

// Sort key of a state: score descending, then position in its list
// ascending, the order of a stable sort by score.
std::uint64_t order_key(std::int32_t score, std::size_t index) {
  const std::uint32_t ascending = static_cast<std::uint32_t>(score) ^ 0x80000000u;
  return (std::uint64_t{~ascending} << 32) | static_cast<std::uint32_t>(index);
}

// Orders `keys` so that its first min(want, size) entries are the smallest,
// sorted; returns that count.
std::size_t sort_prefix(std::vector<std::uint64_t>& keys, std::size_t want) {
  const std::size_t k = std::min(want, keys.size());
  const auto mid = keys.begin() + static_cast<std::ptrdiff_t>(k);
  if (k < keys.size()) std::nth_element(keys.begin(), mid, keys.end());
  std::sort(keys.begin(), mid);
  return k;
}

constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();
constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);

}  // namespace

std::vector<BeamPath> beam_search(const BeamContext& ctx, BeamScratch& s) {
  std::vector<BeamPath> paths;
  const std::size_t len = ctx.input_len;
  if (len == 0) return paths;
  const EngineConfig& cfg = ctx.config;
  const SystemDict& dict = ctx.dict;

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

  // The end-of-input weight depends on the word alone. Trailing apostrophes
  // neither move the end nor make the input longer.
  const std::uint32_t end_hash = end_marker_hash();
  const std::size_t whole = reading_end(len, ctx.apostrophes);
  s.end_bonus.assign(ctx.words.size(), 0);
  if (whole >= 6) {
    for (std::uint32_t wi : s.word_order) {
      const WordEdge& w = ctx.words[wi];
      if (w.end != whole || w.incomplete != 0) continue;
      const std::int32_t e = dict.bigram_bonus_hashed(w.hashes.whole, end_hash);
      s.end_bonus[wi] = e < 0 ? std::max(e, -900) : std::min<std::int32_t>(e / 2, cfg.tail_bigram_cap);
    }
  }

  if (s.states.size() < len + 1) s.states.resize(len + 1);
  for (std::size_t p = 0; p <= len; ++p) s.states[p].clear();
  s.arena.clear();

  LastWord start_word;
  if (ctx.context && !ctx.context->empty()) {
    const WordHashes h = word_hashes(*ctx.context);
    start_word = LastWord{*ctx.context, h.whole, h.last, h.char_count, false};
  } else {
    start_word.hash = start_marker_hash();
    start_word.char_hash = start_word.hash;
    start_word.at_start = true;
  }
  auto last_of = [&](const BeamState& st) {
    if (st.word == BeamState::kStartWord) return start_word;
    const WordEdge& w = ctx.words[st.word];
    return LastWord{w.text, w.hashes.whole, w.hashes.last, w.char_count, false};
  };
  s.states[0].push_back(BeamState{0, 0, BeamState::kStartWord, 0, hash::kFnvOffset});

  const std::size_t beam = std::max<std::uint64_t>(cfg.beam_width, 3);
  const std::size_t per_context =
      cfg.beam_branching == 0 ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(cfg.beam_branching, beam));
  const std::size_t final_count = std::max<std::uint64_t>(cfg.max_final_paths, 3);

  // Pruning. A state at a position is never kept when B states of distinct
  // (last word, context) pairs precede it in score order (the first state of
  // each pair is always kept), nor examined at the end behind max_final_paths
  // better ones; such a state is not made, and when an upper bound of its
  // score already rules it out, neither are its lookups.
  if (s.best_pairs.size() < len) s.best_pairs.resize(len);
  for (std::size_t p = 0; p < len; ++p) s.best_pairs[p].clear();
  s.pair_floor.assign(len, 0);
  s.final_scores.clear();
  auto ruled_out = [&](std::size_t q, std::int64_t upper) {
    if (q == len) return s.final_scores.size() >= final_count && upper <= s.final_scores.front();
    if (s.apostrophe[q] != 0) return false;
    return s.best_pairs[q].size() >= beam && upper <= s.pair_floor[q];
  };
  auto note = [&](std::size_t q, std::uint64_t pair, std::int32_t score) {
    if (q == len) {
      if (s.final_scores.size() < final_count) {
        s.final_scores.push_back(score);
        std::push_heap(s.final_scores.begin(), s.final_scores.end(), std::greater<>());
      } else if (score > s.final_scores.front()) {
        std::pop_heap(s.final_scores.begin(), s.final_scores.end(), std::greater<>());
        s.final_scores.back() = score;
        std::push_heap(s.final_scores.begin(), s.final_scores.end(), std::greater<>());
      }
      return;
    }
    if (s.apostrophe[q] != 0) return;
    auto& tops = s.best_pairs[q];
    auto it = std::find_if(tops.begin(), tops.end(), [pair](const auto& t) { return t.pair == pair; });
    if (it != tops.end()) {
      it->best = std::max(it->best, score);
    } else if (tops.size() < beam) {
      tops.push_back({pair, score});
    } else if (score > s.pair_floor[q]) {
      auto weakest = std::min_element(tops.begin(), tops.end(), [](const auto& a, const auto& b) { return a.best < b.best; });
      *weakest = {pair, score};
    } else {
      return;
    }
    if (tops.size() >= beam) {
      s.pair_floor[q] = std::min_element(tops.begin(), tops.end(), [](const auto& a, const auto& b) {
                          return a.best < b.best;
                        })->best;
    }
  };
  const std::int64_t user_max = ctx.lexicon.stats().bigrams == 0 ? 0 : user_lexicon::kMaxBigramBonus;
  const std::int64_t any_bigram_max =
      std::max<std::int64_t>({cfg.bigram_bonus_cap, -1200, cfg.skip_bigram_cap, 0});
  const std::int64_t back_off_max = std::max<std::int64_t>(cfg.skip_bigram_cap, 0);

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

    // The best states, in stable score order, with at most `per_context` of
    // one (last word, context) pair and no repeated path.
    s.order.clear();
    for (std::size_t i = 0; i < here.size(); ++i) s.order.push_back(order_key(here[i].score, i));
    std::size_t sorted = sort_prefix(s.order, 2 * beam);
    s.kept.clear();
    for (std::size_t i = 0; i < s.order.size() && s.kept.size() < beam; ++i) {
      if (i == sorted) {
        std::sort(s.order.begin() + static_cast<std::ptrdiff_t>(i), s.order.end());
        sorted = s.order.size();
      }
      const BeamState& st = here[static_cast<std::uint32_t>(s.order[i])];
      const std::uint32_t last_hash = last_of(st).hash;
      std::size_t same_pair = 0;
      bool repeated = false;
      for (const BeamState& k : s.kept) {
        if (last_of(k).hash == last_hash && k.context_hash == st.context_hash) {
          ++same_pair;
          if (k.path_hash == st.path_hash) repeated = true;
        }
      }
      if (repeated || same_pair >= per_context) continue;
      s.kept.push_back(st);
    }

    const std::uint32_t words_begin = s.word_begin[p];
    const std::size_t width = s.word_begin[p + 1] - words_begin;
    if (width == 0) continue;
    s.memo_keys.clear();
    s.memo.clear();
    // The memo row of one kind of weight (0 pair, 1 first character, 2 last
    // character) for one previous hash.
    auto row = [&](std::uint32_t kind, std::uint32_t prev) {
      const std::uint64_t key = (std::uint64_t{kind} << 32) | prev;
      for (std::size_t r = 0; r < s.memo_keys.size(); ++r) {
        if (s.memo_keys[r] == key) return r;
      }
      s.memo_keys.push_back(key);
      s.memo.resize(s.memo.size() + width, kUnset);
      return s.memo_keys.size() - 1;
    };

    for (const BeamState& st : s.kept) {
      const LastWord last = last_of(st);
      const bool back_off = !last.at_start;
      const std::size_t pair_row = row(0, last.hash);
      const std::size_t first_row = back_off ? row(1, last.hash) : kNoRow;
      const std::size_t char_row = back_off && last.char_count >= 2 ? row(2, last.char_hash) : kNoRow;
      const std::uint8_t from_kind = st.word == BeamState::kStartWord ? 0 : 1;
      // Previous words without any bigram record give 0 for every pair:
      // asked once per state instead of once per word.
      const bool pair_rows = dict.has_bigrams_from(last.hash);
      const bool char_rows = char_row != kNoRow && dict.has_bigrams_from(last.char_hash);
      const bool context_rows = st.context_hash != 0 && dict.has_bigrams_from(st.context_hash);
      const bool user_rows = !last.at_start && ctx.lexicon.has_bigrams_from(last.text);
      // The two-word context "2:" + last + "|" + word, when both are short.
      const bool context_possible = !last.at_start && last.char_count <= 2;
      std::uint32_t context_prefix = 0;
      if (context_possible) {
        context_prefix = hash::fnv1a32(std::string_view("2:"));
        context_prefix = hash::fnv1a32_update(
            context_prefix, std::span(reinterpret_cast<const std::uint8_t*>(last.text.data()), last.text.size()));
        context_prefix = hash::fnv1a32_update(context_prefix, std::span(reinterpret_cast<const std::uint8_t*>("|"), 1));
      }

      for (std::size_t j = 0; j < width; ++j) {
        const std::uint32_t wi = s.word_order[words_begin + j];
        const WordEdge& w = ctx.words[wi];
        const std::int64_t base = std::int64_t{st.score} + w.score + s.end_bonus[wi] - cfg.word_penalty;
        if (ruled_out(w.end, base + any_bigram_max + user_max)) continue;

        std::int32_t& s1 = s.memo[pair_row * width + j];
        if (s1 == kUnset) s1 = pair_rows ? dict.bigram_bonus_hashed(last.hash, w.hashes.whole) : 0;
        const std::int32_t s2 = context_rows ? dict.bigram_bonus_hashed(st.context_hash, w.hashes.whole) : 0;
        std::int64_t bigram = 0;
        if (s1 != 0 || s2 != 0) {
          bigram = std::max<std::int64_t>(-1200, std::min<std::int64_t>(std::int64_t{s1} + s2, cfg.bigram_bonus_cap));
        } else if (back_off && (last.char_count >= 2 || w.char_count >= 2)) {
          if (ruled_out(w.end, base + back_off_max + user_max)) continue;
          std::int32_t a = 0;
          if (char_row != kNoRow) {
            std::int32_t& m = s.memo[char_row * width + j];
            if (m == kUnset) m = char_rows ? dict.bigram_bonus_hashed(last.char_hash, w.hashes.whole) : 0;
            a = m;
          }
          std::int32_t b = 0;
          if (w.char_count >= 2) {
            std::int32_t& m = s.memo[first_row * width + j];
            if (m == kUnset) m = pair_rows ? dict.bigram_bonus_hashed(last.hash, w.hashes.first) : 0;
            b = m;
          }
          bigram = std::min<std::int64_t>(cfg.skip_bigram_cap, std::int64_t{std::max(a, b)} * 9 / 16);
        }

        if (ruled_out(w.end, base + bigram + user_max)) continue;
        const std::int64_t user = user_rows ? ctx.lexicon.bigram_bonus(last.text, w.text, ctx.now_ms) : 0;

        BeamState next;
        next.word = wi;
        next.score = clamp_i32(base + bigram + user);
        if (ruled_out(w.end, next.score)) continue;
        if (context_possible && w.char_count <= 2 && last.char_count + w.char_count <= 4) {
          next.context_hash = hash::fnv1a32_update(
              context_prefix, std::span(reinterpret_cast<const std::uint8_t*>(w.text.data()), w.text.size()));
        }
        next.path_hash = (st.path_hash * hash::kFnvPrime) ^ w.hashes.whole;
        next.back_pointer = static_cast<std::uint32_t>(s.arena.size());
        s.arena.push_back(BackPointer{from_kind, st.back_pointer, wi});
        s.states[w.end].push_back(next);
        note(w.end, (std::uint64_t{w.hashes.whole} << 32) | next.context_hash, next.score);
      }
    }
  }

  std::vector<BeamState>& finals = s.states[len];
  s.order.clear();
  for (std::size_t i = 0; i < finals.size(); ++i) s.order.push_back(order_key(finals[i].score, i));
  const std::size_t examine = sort_prefix(s.order, final_count);
  std::vector<std::string> texts;
  std::vector<std::uint32_t> chain;
  for (std::size_t i = 0; i < examine && paths.size() < 3; ++i) {
    const BeamState& st = finals[static_cast<std::uint32_t>(s.order[i])];
    if (st.word == BeamState::kStartWord) continue;  // no word was taken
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
  // What the lattice cannot read (a digit or a CJK character left behind when
  // a V-mode composition lost its "v") no candidate covers: the text as typed
  // goes first, so that choosing never drops it.
  if (!keypad && !lattice::is_pinyin_text(composition, static_cast<PinyinSchema>(config.pinyin_schema)) &&
      std::none_of(result.candidates.begin(), result.candidates.end(),
                   [&](const Candidate& c) { return c.text == composition; })) {
    result.candidates.insert(result.candidates.begin(),
                             v_mode::passthrough(std::string(composition), composition.size()));
    if (result.candidates.size() > ranking::kMaxCandidates) result.candidates.pop_back();
  }
  if (!paths.empty()) {
    for (const WordEdge& w : paths.front().words) {
      for (const ByteSpan& sp : w.span_list()) result.spans.push_back(sp);
    }
  }
  return result;
}

}  // namespace vorn
