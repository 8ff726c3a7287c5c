#include "core/lattice_words.h"

#include <algorithm>

#include "base/checked.h"
#include "base/hash.h"
#include "base/utf8.h"

namespace vorn {
namespace decoder {
namespace {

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
    w.typo = typo;
    w.incomplete = incomplete;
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
      w.from_user = true;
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

SyllableLattice lattice_for(std::string_view lowered, const EngineConfig& config, bool keypad) {
  const FuzzyFlags fuzzy(config.fuzzy_flags & 0xfffu);
  if (keypad) return lattice::keypad_digits_to_lattice(lowered, fuzzy);
  return lattice::build_syllable_lattice_with_options(
      lowered, config.pinyin_schema, fuzzy,
      config.enable_typo_correction ? lattice::kOptionTypoCorrection : std::uint8_t{0});
}

WordHashes word_hashes(std::string_view text) {
  WordHashes h;
  if (text.empty()) return h;
  h.whole = hash::fnv1a32(text);
  std::size_t pos = 0;
  std::size_t last_start = 0;
  std::size_t count = 0;
  while (pos < text.size()) {
    last_start = pos;
    pos = utf8::scalar_end(text, pos);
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
  group_by_start(std::span<const SyllableEdge>(lattice.edges), input_len, [](const SyllableEdge&) { return true; },
                 begin, order_);
  edges.resize(order_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) edges[i] = lattice.edges[order_[i]];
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
    if (w.syllable_count == 1 && w.incomplete && w.end == input_len) {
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

void enum_all_paths(const EnumContext& ctx, EnumScratch& scratch, std::vector<WordEdge>& out) {
  for (std::size_t p = 0; p < ctx.index.input_len; ++p) {
    if (!ctx.index.at(p).empty()) enum_paths(ctx, p, scratch, out);
  }
}

}  // namespace decoder
}  // namespace vorn
