// Words lying on the syllable lattice, the first stage of a decode.
#include "core/lattice_words.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/checked.h"
#include "base/group_by_start.h"
#include "base/growing.h"

namespace vorn {
namespace decoder {
namespace {

// Most syllable paths a node may follow, besides incomplete edges.
constexpr std::size_t kMaxEdgesPerNode = 6;
// Edge expansions allowed from one start position.
constexpr unsigned kMaxExpansions = 64;
// The tail trimming after one start position's enumeration.
constexpr std::size_t kTrimThreshold = 16;
constexpr std::size_t kTrimKeep = 12;

bool has_incomplete_edge(std::span<const SyllableEdge> edges) {
  return std::any_of(edges.begin(), edges.end(),
                     [](const SyllableEdge& e) { return e.kind == SyllableEdgeKind::Incomplete; });
}

// Depth-first walk over the syllable paths from one start position.
class PathWalker {
 public:
  PathWalker(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out)
      : ctx_(ctx),
        start_(start),
        input_len_(ctx.index.input_len),
        scratch_(scratch),
        out_(out),
        dead_ends_skipped_(start != 0 && !has_incomplete_edge(ctx.index.at(start))),
        any_learned_(ctx.lexicon.stats().words != 0) {}

  const WalkReach& reach() const { return reach_; }

  void walk(std::size_t pos, std::int32_t penalty, bool typo) {
    if (expansions_ >= kMaxExpansions || depth_ >= kMaxPathSyllables) return;
    if (ctx_.index.is_apostrophe(pos)) ++pos;
    std::size_t taken = 0;
    reach_.horizon = std::max<std::size_t>(reach_.horizon, pos + 1);
    prefetch_lists(ctx_.index.at(pos));
    for (const SyllableEdge& edge : ctx_.index.at(pos)) {
      reach_.horizon = std::max<std::size_t>(reach_.horizon, edge.end);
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
      const std::int32_t path_penalty = saturating_cast<std::int32_t>(std::int64_t{penalty} + edge.penalty);
      const bool path_typo = typo || edge.kind == SyllableEdgeKind::Typo;
      if (!dead_ends_skipped_ || ctx_.index.completes[edge.end] != 0) emit(path_penalty, path_typo, incomplete, edge.end);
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

  WordEdge make_edge(const PathWord& word, bool typo, bool incomplete, std::uint16_t end) const {
    WordEdge w;
    w.text = word.text;
    w.hashes = word.hashes;
    w.char_count = w.hashes.char_count;
    w.start = static_cast<std::uint16_t>(start_);
    w.end = end;
    w.syllable_count = static_cast<std::uint8_t>(depth_);
    for (std::size_t i = 0; i < depth_; ++i) {
      w.syllables[i] = syllables_[i];
      w.spans[i] = spans_[i];
    }
    w.typo = typo;
    w.incomplete = incomplete;
    return w;
  }

  // Starts loading where the word lists of the paths one edge longer are
  // looked up: the walk asks for them one after the other.
  void prefetch_lists(std::span<const SyllableEdge> edges) {
    const std::span<const SyllableId> path(syllables_.data(), depth_ + 1);
    for (const SyllableEdge& edge : edges) {
      syllables_[depth_] = edge.syllable;
      scratch_.system_words.prefetch(path);
      if (any_learned_) scratch_.learned_words.prefetch(path);
    }
  }

  // The system words of the path (the suppressed ones too), at most `max`.
  std::span<const PathWord> system_words(std::span<const SyllableId> path, std::size_t max) {
    PathWordMemo& memo = scratch_.system_words;
    if (auto found = memo.find(path, max)) return *found;
    ctx_.dict.lookup_exact_into(path, max, scratch_.entries);
    for (const DictEntryRef& e : scratch_.entries) memo.add(e.text, e.score);
    return memo.finish_store(path, max);
  }

  // The learned words of the path, best first, at most `max`.
  std::span<const PathWord> learned_words(std::span<const SyllableId> path, std::size_t max) {
    if (!any_learned_) return {};
    PathWordMemo& memo = scratch_.learned_words;
    if (auto found = memo.find(path, max)) return *found;
    ctx_.lexicon.lookup_exact_into(path, ctx_.now_ms, max, scratch_.learned);
    for (const ScoredWord& w : scratch_.learned) memo.add(w.word, w.score);
    return memo.finish_store(path, max);
  }

  void emit(std::int32_t penalty, bool typo, bool incomplete, std::uint16_t end) {
    const std::span<const SyllableId> path(syllables_.data(), depth_);
    const std::int64_t n = static_cast<std::int64_t>(depth_);
    const std::int64_t bonus = std::int64_t{ctx_.config.syllable_bonus} * n;
    const std::size_t limit = system_limit(incomplete);
    const std::span<const PathWord> entries = system_words(path, limit);

    // Learned words obey the same limit (best first), so that a large
    // imported lexicon cannot make a key press arbitrarily slow.
    const std::span<const PathWord> learned = learned_words(path, limit);
    if (!learned.empty()) reach_.learned = true;
    for (const PathWord& word : learned) {
      std::int64_t quarter = 0;
      for (const PathWord& e : entries) {
        if (e.hashes.whole == word.hashes.whole && e.text == word.text) {
          quarter = e.score / 4;
          break;
        }
      }
      WordEdge w = make_edge(word, typo, incomplete, end);
      w.from_user = true;
      w.score = saturating_cast<std::int32_t>(std::int64_t{word.score} + quarter + bonus - penalty);
      out_.push_back(w);
    }
    for (const PathWord& e : entries) {
      if (ctx_.lexicon.is_suppressed(e.text)) continue;
      WordEdge w = make_edge(e, typo, incomplete, end);
      w.score = saturating_cast<std::int32_t>(std::int64_t{e.score} + (n >= 2 ? bonus : 0) - penalty);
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
  WalkReach reach_;
  // Words ending where nothing goes on to the end are left out: no sentence
  // holds them. Not from the first position (its words are candidates of
  // their own), nor from a start with incomplete edges, whose words' count
  // decides the tail trimming.
  const bool dead_ends_skipped_;
  const bool any_learned_;  // the user lexicon holds words
};


}  // namespace

void PathWordMemo::clear() {
  // A slot of an earlier generation is free.
  if (++generation_ == 0) {
    std::fill_n(slots_.data(), slot_count_, Slot{});
    generation_ = 1;
  }
  paths_ = 0;
  words_.clear();
  stored_ = 0;
  long_texts_.clear();
  block_ = 0;
  used_ = 0;
}

std::size_t PathWordMemo::slot_of(std::uint64_t key) const {
  const std::size_t mask = slot_count_ - 1;
  std::size_t i = home_of(key);
  while (slots_[i].generation == generation_ && slots_[i].key != key) i = (i + 1) & mask;
  return i;
}

void PathWordMemo::resize_slots(std::size_t count) {
  // Zeroed pages: every slot is free (generation 0), and only the pages of
  // the slots used are ever touched.
  ZeroedPages<Slot> old(std::move(slots_));
  const std::size_t old_count = slot_count_;
  slots_ = ZeroedPages<Slot>(count);
  slot_count_ = count;
  for (std::size_t i = 0; i < old_count; ++i) {
    if (old[i].generation == generation_) slots_[slot_of(old[i].key)] = old[i];
  }
}

void PathWordMemo::reserve(std::size_t words, std::size_t paths) {
  words_.reserve(words);
  std::size_t count = 1024;
  while (count < 2 * paths) count *= 2;
  if (count > slot_count_) resize_slots(count);
}

std::string_view PathWordMemo::keep_text(std::string_view text) {
  if (text.size() > kTextBlock) {
    long_texts_.push_back(std::make_unique<char[]>(text.size()));
    std::copy(text.begin(), text.end(), long_texts_.back().get());
    return {long_texts_.back().get(), text.size()};
  }
  if (blocks_.empty() || used_ + text.size() > kTextBlock) {
    if (!blocks_.empty()) ++block_;
    if (block_ == blocks_.size()) blocks_.push_back(std::make_unique<char[]>(kTextBlock));
    used_ = 0;
  }
  char* at = blocks_[block_].get() + used_;
  std::copy(text.begin(), text.end(), at);
  used_ += text.size();
  return {at, text.size()};
}

std::optional<std::span<const PathWord>> PathWordMemo::find(std::span<const SyllableId> path, std::size_t max) const {
  const std::uint64_t key = key_of(path);
  if (key == 0 || slot_count_ == 0) return std::nullopt;
  const Slot& f = slots_[slot_of(key)];
  if (f.generation != generation_) return std::nullopt;
  // A list shorter than its limit is the path's whole list.
  if (f.max < max && f.count >= f.max) return std::nullopt;
  return std::span<const PathWord>(words_).subspan(f.first, std::min<std::size_t>(f.count, max));
}

void PathWordMemo::add(std::string_view text, std::int16_t score) {
  const std::string_view held = keep_text(text);
  words_.push_back(PathWord{held, word_hashes(held), score});
}

std::span<const PathWord> PathWordMemo::finish_store(std::span<const SyllableId> path, std::size_t max) {
  const std::size_t first = stored_;
  const std::size_t count = words_.size() - first;
  stored_ = words_.size();
  if (const std::uint64_t key = key_of(path); key != 0) {
    if (2 * (paths_ + 1) > slot_count_) resize_slots(slot_count_ == 0 ? 1024 : 2 * slot_count_);
    Slot& slot = slots_[slot_of(key)];
    if (slot.generation != generation_) ++paths_;
    slot = Slot{key, generation_, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(count),
                static_cast<std::uint32_t>(std::min<std::size_t>(max, UINT32_MAX))};
  }
  return std::span<const PathWord>(words_).subspan(first, count);
}

namespace {

// The bound on what the system words keep (a few sentences' worth: under
// 1 MB once full); one decode may add to it. The room is taken before the
// first decode, untouched until used, so that no key press later has to
// move what is kept.
constexpr std::size_t kMaxSystemWords = 4096;
constexpr std::size_t kMaxSystemPaths = 4096;
constexpr std::size_t kOneDecode = 4096;

}  // namespace

void EnumScratch::reserve() { system_words.reserve(kMaxSystemWords + kOneDecode, kMaxSystemPaths + kOneDecode); }

void EnumScratch::clear(const SystemDict& dict) {
  entries.clear();
  if (system_dict == nullptr) reserve();
  if (system_dict != &dict || system_crc != dict.header().crc32 || system_words.word_count() > kMaxSystemWords ||
      system_words.path_count() > kMaxSystemPaths) {
    system_words.clear();
    ++system_clears;
    system_dict = &dict;
    system_crc = dict.header().crc32;
  }
  learned_words.clear();
  held.clear();
}

void EnumScratch::forget() {
  entries.clear();
  learned.clear();
  system_words.clear();
  system_dict = nullptr;
  system_crc = 0;
  learned_words.clear();
  system_clears = 0;
  held.clear();
  words.clear();
  record.valid = false;
  record.words_version = 0;
  record.system_clears = 0;
}

SyllableLattice lattice_for(std::string_view lowered, const EngineConfig& config, bool keypad) {
  SyllableLattice lattice;
  lattice::BuildScratch scratch;
  build_lattice_into(lattice, lowered, config, keypad, scratch);
  return lattice;
}

void build_lattice_into(SyllableLattice& lattice, std::string_view lowered, const EngineConfig& config, bool keypad,
                        lattice::BuildScratch& scratch) {
  const FuzzyFlags fuzzy(config.fuzzy_flags & FuzzyFlags::kAll);
  if (keypad) {
    lattice::keypad_digits_to_lattice_into(lattice, lowered, fuzzy, scratch);
    return;
  }
  lattice::build_syllable_lattice_into(
      lattice, lowered, config.pinyin_schema, fuzzy,
      config.enable_typo_correction ? lattice::kOptionTypoCorrection : std::uint8_t{0}, scratch);
}

EdgeIndex& EdgeIndex::operator=(const EdgeIndex& other) {
  if (this == &other) return *this;
  input_len = other.input_len;
  assign_growing(edges, other.edges);
  assign_growing(begin, other.begin);
  assign_growing(apostrophe, other.apostrophe);
  assign_growing(reached, other.reached);
  assign_growing(completes, other.completes);
  assign_growing(order_, other.order_);
  return *this;
}

void EdgeIndex::build(const SyllableLattice& lattice) {
  input_len = lattice.input_len;
  group_by_start(std::span<const SyllableEdge>(lattice.edges), input_len, begin, order_);
  reserve_growing(edges, order_.size());
  edges.resize(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) edges[i] = lattice.edges[order_[i]];
  reserve_growing(apostrophe, input_len + 1);
  reserve_growing(reached, input_len + 1);
  reserve_growing(completes, input_len + 1);
  apostrophe.assign(input_len + 1, 0);
  for (std::uint16_t a : lattice.apostrophes) {
    if (a < input_len) apostrophe[a] = 1;
  }
  reached.assign(input_len + 1, 0);
  completes.assign(input_len + 1, 0);
  reached[0] = 1;
  for (std::size_t p = 0; p < input_len; ++p) {
    if (!reached[p]) continue;
    if (apostrophe[p] != 0) reached[p + 1] = 1;
    for (const SyllableEdge& e : at(p)) reached[e.end] = 1;
  }
  completes[input_len] = 1;
  for (std::size_t p = input_len; p-- > 0;) {
    if (apostrophe[p] != 0 && completes[p + 1] != 0) completes[p] = 1;
    for (const SyllableEdge& e : at(p)) {
      if (completes[e.end] != 0) completes[p] = 1;
    }
  }
}

std::span<const SyllableEdge> EdgeIndex::at(std::size_t pos) const {
  if (pos >= input_len || pos + 1 >= begin.size()) return {};
  return std::span<const SyllableEdge>(edges).subspan(begin[pos], begin[pos + 1] - begin[pos]);
}

namespace {

// enum_paths, and what its walk read.
WalkReach walk_from(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out) {
  const std::size_t first = out.size();
  PathWalker walker(ctx, start, scratch, out);
  walker.walk(start, 0, false);
  const WalkReach reach = walker.reach();

  const std::size_t added = out.size() - first;
  if (start == 0 || added <= kTrimThreshold) return reach;
  const std::size_t input_len = ctx.index.input_len;
  std::vector<WordEdge>& held = scratch.held;
  held.clear();
  std::size_t write = first;
  for (std::size_t i = first; i < out.size(); ++i) {
    const WordEdge& w = out[i];
    if (w.syllable_count == 1 && w.incomplete && w.end == input_len) {
      held.push_back(w);
    } else {
      out[write++] = w;
    }
  }
  // The best kTrimKeep by score, ties in their order: those of a stable
  // sort, found on their places without its buffer.
  std::vector<std::uint32_t>& order = scratch.held_order;
  order.resize(held.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
  const std::size_t keep = std::min(held.size(), kTrimKeep);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep), order.end(),
                    [&held](std::uint32_t a, std::uint32_t b) {
                      if (held[a].score != held[b].score) return held[a].score > held[b].score;
                      return a < b;
                    });
  out.resize(write);
  for (std::size_t i = 0; i < keep; ++i) out.push_back(held[order[i]]);
  return reach;
}

// The first position where two lattices differ in what a walk reads (its
// edges, whether it is an apostrophe, whether it leads to the end), or the
// shorter one's length.
std::size_t first_difference(const EdgeIndex& a, const EdgeIndex& b) {
  const std::size_t n = std::min(a.input_len, b.input_len);
  for (std::size_t x = 0; x < n; ++x) {
    if (a.apostrophe[x] != b.apostrophe[x] || a.completes[x] != b.completes[x]) return x;
    const std::span<const SyllableEdge> ea = a.at(x);
    const std::span<const SyllableEdge> eb = b.at(x);
    if (!std::equal(ea.begin(), ea.end(), eb.begin(), eb.end())) return x;
  }
  return n;
}

// Below which position the record's starts may be taken again (0: none).
std::size_t reusable_below(const EnumContext& ctx, const EnumScratch& scratch) {
  const EnumRecord& r = scratch.record;
  if (!r.valid || !r.sources.same(ctx.dict, ctx.lexicon, ctx.config) ||
      r.words_version != ctx.lexicon.words_version() || r.system_clears != scratch.system_clears) {
    return 0;
  }
  return first_difference(r.index, ctx.index);
}

// How many of the first starts keep their words: those the record holds
// for which nothing their walks read changed and no learned word turned up.
// A lattice of the record's length that is the same at every position is
// the same lattice (its end has no edges and leads to the end in both), so
// every walk read the same, the walks reaching the end too: the input
// decoded again after a change of settings the words do not read.
std::size_t starts_kept(const EnumContext& ctx, const EnumScratch& scratch) {
  const std::size_t reusable = reusable_below(ctx, scratch);
  const EnumRecord& r = scratch.record;
  const bool whole = reusable == ctx.index.input_len && r.index.input_len == ctx.index.input_len;
  std::size_t kept = 0;
  while (kept < reusable && (whole || r.horizon[kept] < reusable) && r.learned[kept] == 0) ++kept;
  return kept;
}

// The words of start `p`, or none when nothing leads there.
WalkReach words_of_start(const EnumContext& ctx, std::size_t p, EnumScratch& scratch) {
  // The words of a start nothing leads to would be of use to no sentence;
  // those of the first position are candidates of their own.
  if (ctx.index.at(p).empty() || (p != 0 && ctx.index.reached[p] == 0)) return WalkReach{p, false};
  return walk_from(ctx, p, scratch, scratch.words);
}

void finish_record(const EnumContext& ctx, EnumScratch& scratch) {
  EnumRecord& r = scratch.record;
  r.index = ctx.index;
  r.sources.take(ctx.dict, ctx.lexicon, ctx.config);
  r.words_version = ctx.lexicon.words_version();
  r.system_clears = scratch.system_clears;
  r.valid = true;
}

}  // namespace

void enum_paths(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out) {
  walk_from(ctx, start, scratch, out);
}

std::span<const WordEdge> enum_all_paths(const EnumContext& ctx, EnumScratch& scratch) {
  const std::size_t kept = starts_kept(ctx, scratch);
  EnumRecord& r = scratch.record;
  scratch.words.resize(kept == 0 ? 0 : r.first[kept]);
  r.valid = false;
  const std::size_t len = ctx.index.input_len;
  r.first.resize(len + 1);
  r.horizon.resize(len);
  r.learned.resize(len);
  for (std::size_t p = kept; p < len; ++p) {
    r.first[p] = static_cast<std::uint32_t>(scratch.words.size());
    const WalkReach reach = words_of_start(ctx, p, scratch);
    r.horizon[p] = static_cast<std::uint32_t>(reach.horizon);
    r.learned[p] = reach.learned ? 1 : 0;
  }
  r.first[len] = static_cast<std::uint32_t>(scratch.words.size());
  finish_record(ctx, scratch);
  return scratch.words;
}

}  // namespace decoder
}  // namespace vorn
