// The sentence search: a beam of partial sentences over the lattice's words, position by position.
#include "core/beam_search.h"

#include <algorithm>
#include <functional>
#include <string>

#include "base/checked.h"
#include "base/group_by_start.h"
#include "base/hash.h"

namespace vorn::decoder {
namespace {

// The search keeps at least this many states per position and examines at
// least this many sentences at the end.
constexpr std::uint64_t kMinBeam = 3;
constexpr std::uint64_t kMinFinalPaths = 3;
// It returns at most this many sentences.
constexpr std::size_t kMaxPaths = 3;
// Inputs shorter than this get no end-of-input weights.
constexpr std::size_t kMinEndWeightInput = 6;
// An end-of-input weight never falls below this; a positive one counts half.
constexpr std::int32_t kEndWeightFloor = -900;
constexpr std::int32_t kEndWeightDivisor = 2;
// The weighing of a position's words looks this many words ahead to start
// loading what it will read.
constexpr std::size_t kPrefetchAhead = 6;
// Survivor selection first sorts this many times the beam's states.
constexpr std::size_t kSortedPerBeam = 2;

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

// One run of the search over its context and scratch.
class BeamSearch {
 public:
  BeamSearch(const BeamContext& ctx, BeamScratch& s)
      : ctx_(ctx),
        s_(s),
        len_(ctx.input_len),
        beam_(std::max<std::uint64_t>(ctx.config.beam_width, kMinBeam)),
        per_context_(ctx.config.beam_branching == 0
                         ? 1
                         : static_cast<std::size_t>(std::min<std::uint64_t>(ctx.config.beam_branching, beam_))),
        final_count_(std::max<std::uint64_t>(ctx.config.max_final_paths, kMinFinalPaths)),
        start_word_(start_word(ctx.context)),
        scorer_(ctx.lexicon, ctx.config, ctx.now_ms, s.memo, s.pairs) {}

  void run() {
    s_.path_count = 0;
    if (len_ == 0) return;
    mark_apostrophes();
    group_words_by_start();
    mark_completing_positions();
    weigh_end_of_input();
    list_steps();
    const std::size_t resume = resume_point();
    s_.record.valid = false;
    if (resume == 0) {
      reset_states();
    } else {
      keep_states_before(resume);
    }
    std::vector<std::uint32_t>& arena_begin = s_.record.arena_begin;
    arena_begin.resize(len_ + 1);
    for (std::size_t p = resume; p < len_; ++p) {
      arena_begin[p] = static_cast<std::uint32_t>(s_.arena.size());
      at_ = static_cast<std::uint32_t>(p);
      if (s_.states[p].empty()) continue;
      if (s_.apostrophe[p] != 0) {
        carry_past_apostrophes(p);
        continue;
      }
      select_survivors(s_.states[p]);
      extend_survivors(p);
    }
    arena_begin[len_] = static_cast<std::uint32_t>(s_.arena.size());
    backtrack();
    save_record(resume != 0);
  }

 private:
  static LastWord start_word(std::optional<std::string_view> context) {
    if (context && !context->empty()) {
      const WordHashes h = word_hashes(*context);
      return LastWord{*context, h.whole, h.last, h.char_count, false};
    }
    LastWord start;
    start.hash = start_marker_hash();
    start.char_hash = start.hash;
    start.at_start = true;
    return start;
  }

  LastWord last_of(const BeamState& st) const {
    if (st.word == BeamState::kStartWord) return start_word_;
    const WordEdge& w = ctx_.words[st.word];
    return LastWord{w.text, w.hashes.whole, w.hashes.last, w.char_count, false};
  }

  void mark_apostrophes() {
    s_.apostrophe.assign(len_ + 1, 0);
    for (std::uint16_t a : ctx_.apostrophes) {
      if (a < len_) s_.apostrophe[a] = 1;
    }
  }

  // Words by start position, enumeration order kept within a position.
  void group_words_by_start() {
    const std::size_t len = len_;
    group_by_start(
        ctx_.words, len, [len](const WordEdge& w) { return w.end > w.start && w.end <= len; }, s_.word_begin,
        s_.word_order);
  }

  // The positions from which words (and apostrophes) lead to the end. A
  // state anywhere else never becomes part of a sentence, nor bears on the
  // states of any position that does: such states are not made.
  void mark_completing_positions() {
    s_.completes.assign(len_ + 1, 0);
    s_.completes[len_] = 1;
    for (std::size_t p = len_; p-- > 0;) {
      if (s_.apostrophe[p] != 0) {
        std::size_t q = p + 1;
        while (q < len_ && s_.apostrophe[q] != 0) ++q;
        s_.completes[p] = s_.completes[q];
        continue;
      }
      for (std::uint32_t k = s_.word_begin[p]; k < s_.word_begin[p + 1] && s_.completes[p] == 0; ++k) {
        s_.completes[p] = s_.completes[ctx_.words[s_.word_order[k]].end];
      }
    }
  }

  // The end-of-input weight depends on the word alone. Trailing apostrophes
  // neither move the end nor make the input longer.
  void weigh_end_of_input() {
    s_.end_weight.assign(ctx_.words.size(), 0);
    const std::size_t whole = reading_end(len_, ctx_.apostrophes);
    if (whole < kMinEndWeightInput) return;
    const std::uint32_t end_hash = end_marker_hash();
    for (std::uint32_t wi : s_.word_order) {
      const WordEdge& w = ctx_.words[wi];
      if (w.end != whole || w.incomplete) continue;
      const std::int32_t e = s_.pairs.weight(w.hashes.whole, end_hash);
      s_.end_weight[wi] = e < 0 ? std::max(e, kEndWeightFloor)
                                : std::min<std::int32_t>(e / kEndWeightDivisor, ctx_.config.tail_bigram_cap);
    }
  }

  // The words each position's states may take, in enumeration order, with
  // what they add to a state's score before the context weight, in one
  // compact list: the search reads it once per survivor.
  void list_steps() {
    s_.steps.clear();
    s_.step_begin.assign(len_ + 1, 0);
    for (std::size_t p = 0; p < len_; ++p) {
      s_.step_begin[p] = static_cast<std::uint32_t>(s_.steps.size());
      for (std::uint32_t k = s_.word_begin[p]; k < s_.word_begin[p + 1]; ++k) {
        const std::uint32_t wi = s_.word_order[k];
        const WordEdge& w = ctx_.words[wi];
        if (s_.completes[w.end] == 0) continue;
        const std::int64_t gain = std::int64_t{w.score} + s_.end_weight[wi] - ctx_.config.word_penalty;
        s_.steps.push_back(WordStep{gain, wi, w.end});
      }
    }
    s_.step_begin[len_] = static_cast<std::uint32_t>(s_.steps.size());
  }

  void reset_states() {
    if (s_.states.size() < len_ + 1) s_.states.resize(len_ + 1);
    for (std::size_t p = 0; p <= len_; ++p) s_.states[p].clear();
    s_.arena.clear();
    s_.states[0].push_back(BeamState{0, 0, BeamState::kStartWord, 0, hash::kFnvOffset, 0});
    s_.bounds.reset(len_, s_.apostrophe, beam_, final_count_);
  }

  // ---- Picking up the last search's work.

  // The first position whose work may differ from the last search's: 0
  // unless the weighing is the same; else each position before it read the
  // same (its apostrophe or its steps and their words) and led only to
  // positions below `limit`, where both inputs still agree, or, when both
  // inputs are of one length with the same apostrophes, to their common
  // end as well (the same input searched again, after a change of
  // settings the search does not read).
  std::size_t resume_point() const {
    const SearchRecord& r = s_.record;
    if (!r.valid || !same_weighing()) return 0;
    std::size_t limit = std::min(r.input_len, len_);
    for (std::size_t p = 0; p < limit; ++p) {
      if (r.apostrophe[p] != s_.apostrophe[p]) limit = p;
    }
    const std::size_t reach = r.input_len == len_ && limit == len_ ? len_ + 1 : limit;
    std::size_t p = 0;
    while (p < limit && same_work_at(p, reach)) ++p;
    return p;
  }

  bool same_weighing() const {
    const SearchRecord& r = s_.record;
    const bool same_context = ctx_.context ? r.context && *r.context == *ctx_.context : !r.context;
    return r.sources.same(ctx_.dict, ctx_.lexicon, ctx_.config) && r.pairs_version == ctx_.lexicon.pairs_version() &&
           same_context && r.from_ms <= ctx_.now_ms && ctx_.now_ms <= r.until_ms;
  }

  // Position p's work is the last search's and leads only below `reach`.
  bool same_work_at(std::size_t p, std::size_t reach) const {
    if (s_.apostrophe[p] != 0) return carry_target(p) < reach;
    const SearchRecord& r = s_.record;
    const std::uint32_t first = s_.step_begin[p];
    const std::uint32_t count = s_.step_begin[p + 1] - first;
    if (r.step_begin[p + 1] - r.step_begin[p] != count) return false;
    for (std::uint32_t k = 0; k < count; ++k) {
      const WordStep& now = s_.steps[first + k];
      const std::uint32_t then = r.step_begin[p] + k;
      const WordStep& was = r.steps[then];
      if (now.end >= reach || now.gain != was.gain || now.word != was.word || now.end != was.end) return false;
      if (!same_word(ctx_.words[now.word], then)) return false;
    }
    return true;
  }

  bool same_word(const WordEdge& w, std::uint32_t step) const {
    const SearchRecord& r = s_.record;
    const SearchRecord::WordKey& key = r.words[step];
    const std::uint32_t begin = step == 0 ? 0 : r.words[step - 1].text_end;
    return key.hashes == w.hashes && key.char_count == w.char_count &&
           std::string_view(r.texts).substr(begin, key.text_end - begin) == w.text;
  }

  // Keeps the states the last search made before `resume` (each
  // position's states were made in position order), its arena up to
  // there, and the bounds those states set.
  void keep_states_before(std::size_t resume) {
    const SearchRecord& r = s_.record;
    if (s_.states.size() < len_ + 1) s_.states.resize(len_ + 1);
    const auto made_before = [resume](const BeamState& st) { return st.made_at < resume; };
    for (std::size_t q = resume; q <= len_; ++q) {
      std::vector<BeamState>& here = s_.states[q];
      if (q > r.input_len) {
        here.clear();
      } else {
        here.erase(std::partition_point(here.begin(), here.end(), made_before), here.end());
      }
    }
    s_.arena.resize(r.arena_begin[resume]);
    s_.bounds.reset(len_, s_.apostrophe, beam_, final_count_);
    for (std::size_t q = resume; q <= len_; ++q) {
      for (const BeamState& st : s_.states[q]) {
        if (s_.apostrophe[st.made_at] == 0) s_.bounds.note(q, pair_of(ctx_.words[st.word], st.context_hash), st.score);
      }
    }
  }

  void save_record(bool resumed) {
    SearchRecord& r = s_.record;
    r.input_len = len_;
    r.apostrophe = s_.apostrophe;
    r.step_begin = s_.step_begin;
    r.steps.swap(s_.steps);
    r.words.clear();
    r.texts.clear();
    for (const WordStep& step : r.steps) {
      const WordEdge& w = ctx_.words[step.word];
      r.texts += w.text;
      r.words.push_back({w.hashes, w.char_count, static_cast<std::uint32_t>(r.texts.size())});
    }
    r.sources.take(ctx_.dict, ctx_.lexicon, ctx_.config);
    r.pairs_version = ctx_.lexicon.pairs_version();
    r.context = ctx_.context;
    const std::uint64_t until = scorer_.weights_hold_until();
    r.until_ms = resumed ? std::min(r.until_ms, until) : until;
    r.from_ms = ctx_.now_ms;
    r.valid = true;
  }

  // ---- The search.

  std::size_t carry_target(std::size_t p) const {
    std::size_t q = p + 1;
    while (q < len_ && s_.apostrophe[q] != 0) ++q;
    return q;
  }

  // An apostrophe takes no word: its states move on to the next letter.
  void carry_past_apostrophes(std::size_t p) {
    const std::vector<BeamState>& here = s_.states[p];
    std::vector<BeamState>& there = s_.states[carry_target(p)];
    const std::size_t first = there.size();
    there.insert(there.end(), here.begin(), here.end());
    for (std::size_t i = first; i < there.size(); ++i) there[i].made_at = static_cast<std::uint32_t>(p);
  }

  static std::uint64_t pair_of(const WordEdge& w, std::uint32_t context_hash) {
    return (std::uint64_t{w.hashes.whole} << 32) | context_hash;
  }

  // The best states, in stable score order, with at most `per_context` of
  // one (last word, context) pair and no repeated path, into s_.kept.
  void select_survivors(const std::vector<BeamState>& here) {
    s_.order.clear();
    for (std::size_t i = 0; i < here.size(); ++i) s_.order.push_back(order_key(here[i].score, i));
    std::size_t sorted = sort_prefix(s_.order, kSortedPerBeam * beam_);
    s_.kept.clear();
    for (std::size_t i = 0; i < s_.order.size() && s_.kept.size() < beam_; ++i) {
      if (i == sorted) {
        std::sort(s_.order.begin() + static_cast<std::ptrdiff_t>(i), s_.order.end());
        sorted = s_.order.size();
      }
      const BeamState& st = here[static_cast<std::uint32_t>(s_.order[i])];
      const std::uint32_t last_hash = last_of(st).hash;
      std::size_t same_pair = 0;
      bool repeated = false;
      for (const BeamState& k : s_.kept) {
        if (last_of(k).hash == last_hash && k.context_hash == st.context_hash) {
          ++same_pair;
          if (k.path_hash == st.path_hash) repeated = true;
        }
      }
      if (repeated || same_pair >= per_context_) continue;
      s_.kept.push_back(st);
    }
  }

  // For each survivor, for each word starting here: bound, score, keep.
  void extend_survivors(std::size_t p) {
    const std::uint32_t first = s_.step_begin[p];
    const std::size_t width = s_.step_begin[p + 1] - first;
    if (width == 0) return;
    const WordStep* steps = s_.steps.data() + first;
    scorer_.start_position(width);
    // The survivors come best first and the floors only rise: a step whose
    // bound rules it out after one survivor is ruled out after every later
    // one, and is not looked at again.
    std::vector<std::uint32_t>& live = s_.live_steps;
    live.resize(width);
    for (std::size_t j = 0; j < width; ++j) live[j] = static_cast<std::uint32_t>(j);
    for (const BeamState& st : s_.kept) {
      if (live.empty()) break;
      const ContextScorer::Previous prev = scorer_.previous(last_of(st), st.context_hash);
      std::size_t still = 0;
      const std::size_t live_count = live.size();
      for (std::size_t i = 0; i < live_count; ++i) {
        if (i + kPrefetchAhead < live_count) prefetch_weight(st, prev, steps, live[i + kPrefetchAhead]);
        const std::uint32_t j = live[i];
        const WordStep& step = steps[j];
        const std::int64_t base = std::int64_t{st.score} + step.gain;
        const std::int64_t floor = s_.bounds.floor(step.end);
        if (!scorer_.may_exceed(floor - base)) continue;
        live[still++] = j;
        const WordEdge& w = ctx_.words[step.word];
        const std::optional<std::int64_t> weight = scorer_.weight(prev, j, w, floor - base);
        if (!weight) continue;
        const std::int32_t score = saturating_cast<std::int32_t>(base + *weight);
        if (score <= floor) continue;
        keep(st, step.word, w, score, scorer_.next_context(prev, w));
      }
      live.resize(still);
    }
  }

  // Starts loading the weight of step `j` after `st`, unless its bound
  // already rules it out.
  void prefetch_weight(const BeamState& st, const ContextScorer::Previous& prev, const WordStep* steps,
                       std::uint32_t j) {
    const WordStep& step = steps[j];
    if (!scorer_.may_exceed(s_.bounds.floor(step.end) - (std::int64_t{st.score} + step.gain))) return;
    scorer_.prefetch(prev, j, ctx_.words[step.word]);
  }

  void keep(const BeamState& from, std::uint32_t wi, const WordEdge& w, std::int32_t score,
            std::uint32_t context_hash) {
    BeamState next;
    next.word = wi;
    next.score = score;
    next.context_hash = context_hash;
    next.path_hash = (from.path_hash * hash::kFnvPrime) ^ w.hashes.whole;
    next.back_pointer = static_cast<std::uint32_t>(s_.arena.size());
    next.made_at = at_;
    s_.arena.push_back(BackPointer{from.word == BeamState::kStartWord, from.back_pointer, wi});
    s_.states[w.end].push_back(next);
    s_.bounds.note(w.end, pair_of(w, next.context_hash), next.score);
  }

  // The best finished sentences, followed back to the start, without
  // repeated texts, into s_.paths (its storage kept).
  void backtrack() {
    std::vector<BeamPath>& paths = s_.paths;
    std::size_t found = 0;
    const std::vector<BeamState>& finals = s_.states[len_];
    s_.order.clear();
    for (std::size_t i = 0; i < finals.size(); ++i) s_.order.push_back(order_key(finals[i].score, i));
    const std::size_t examine = sort_prefix(s_.order, final_count_);
    std::vector<std::uint32_t>& chain = s_.chain;
    for (std::size_t i = 0; i < examine && found < kMaxPaths; ++i) {
      const BeamState& st = finals[static_cast<std::uint32_t>(s_.order[i])];
      if (st.word == BeamState::kStartWord) continue;  // no word was taken
      chain.clear();
      for (std::uint32_t bp = st.back_pointer;;) {
        const BackPointer& b = s_.arena[bp];
        chain.push_back(b.word);
        if (b.from_start) break;
        bp = b.from;
      }
      if (s_.path_texts.size() <= found) s_.path_texts.resize(found + 1);
      std::string& text = s_.path_texts[found];
      text.clear();
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) text += ctx_.words[*it].text;
      const auto earlier = s_.path_texts.begin() + static_cast<std::ptrdiff_t>(found);
      if (std::find(s_.path_texts.begin(), earlier, text) != earlier) continue;
      if (paths.size() <= found) paths.resize(found + 1);
      BeamPath& path = paths[found];
      path.score = st.score;
      path.words.clear();
      path.words.reserve(chain.size());
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) path.words.push_back(ctx_.words[*it]);
      ++found;
    }
    // The sentences of earlier searches beyond these are dropped, their
    // storage kept.
    s_.path_count = found;
  }

  const BeamContext& ctx_;
  BeamScratch& s_;
  const std::size_t len_;
  const std::size_t beam_;
  const std::size_t per_context_;
  const std::size_t final_count_;
  const LastWord start_word_;
  ContextScorer scorer_;
  std::uint32_t at_ = 0;  // the position being worked on
};

}  // namespace

void PruneBounds::reset(std::size_t input_len, std::span<const std::uint8_t> apostrophe, std::size_t beam,
                        std::size_t final_count) {
  len_ = input_len;
  apostrophe_ = apostrophe;
  beam_ = beam;
  final_count_ = final_count;
  if (best_pairs_.size() < len_) best_pairs_.resize(len_);
  for (std::size_t p = 0; p < len_; ++p) best_pairs_[p].clear();
  pair_floor_.assign(len_, 0);
  final_scores_.clear();
  floors_.assign(len_ + 1, kNoFloor);
}

void PruneBounds::note(std::size_t q, std::uint64_t pair, std::int32_t score) {
  if (q == len_) {
    if (final_scores_.size() < final_count_) {
      final_scores_.push_back(score);
      std::push_heap(final_scores_.begin(), final_scores_.end(), std::greater<>());
    } else if (score > final_scores_.front()) {
      std::pop_heap(final_scores_.begin(), final_scores_.end(), std::greater<>());
      final_scores_.back() = score;
      std::push_heap(final_scores_.begin(), final_scores_.end(), std::greater<>());
    }
    if (final_scores_.size() >= final_count_) floors_[q] = final_scores_.front();
    return;
  }
  if (apostrophe_[q] != 0) return;
  auto& tops = best_pairs_[q];
  auto it = std::find_if(tops.begin(), tops.end(), [pair](const PairBest& t) { return t.pair == pair; });
  auto weaker = [](const PairBest& a, const PairBest& b) { return a.best < b.best; };
  if (it != tops.end()) {
    it->best = std::max(it->best, score);
  } else if (tops.size() < beam_) {
    tops.push_back({pair, score});
  } else if (score > pair_floor_[q]) {
    *std::min_element(tops.begin(), tops.end(), weaker) = {pair, score};
  } else {
    return;
  }
  if (tops.size() >= beam_) {
    pair_floor_[q] = std::min_element(tops.begin(), tops.end(), weaker)->best;
    floors_[q] = pair_floor_[q];
  }
}

std::span<const BeamPath> beam_search_into(const BeamContext& ctx, BeamScratch& scratch) {
  scratch.pairs.use(ctx.dict);
  BeamSearch(ctx, scratch).run();
  return std::span<const BeamPath>(scratch.paths).first(scratch.path_count);
}

std::vector<BeamPath> beam_search(const BeamContext& ctx, BeamScratch& scratch) {
  const std::span<const BeamPath> paths = beam_search_into(ctx, scratch);
  return std::vector<BeamPath>(paths.begin(), paths.end());
}

}  // namespace vorn::decoder
