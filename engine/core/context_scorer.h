// The weight of one word following another in a sentence: the system
// dictionary's pair and two-word-context weights, its two back-offs (from the
// last character, and to the next word's first character) and the learned
// pair weight, with a memo of the system weights per start position.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "base/zeroed_pages.h"
#include "core/config.h"
#include "core/decoder_types.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"

namespace vorn::decoder {

// What a partial sentence knows of its last word (or of the previous
// committed text, or of the start of input).
struct LastWord {
  std::string_view text;
  std::uint32_t hash = 0;
  std::uint32_t char_hash = 0;
  std::uint8_t char_count = 0;
  bool at_start = false;
};

namespace weights {

// A pair's system weight never falls below this.
inline constexpr std::int64_t kPairFloor = -1200;
// A back-off weight counts this fraction of the weight it backs off to.
inline constexpr std::int64_t kBackOffNumerator = 9;
inline constexpr std::int64_t kBackOffDenominator = 16;
// A two-word context is formed of words of at most this many characters
// each, and at most kContextMaxChars in all.
inline constexpr std::uint8_t kContextWordMaxChars = 2;
inline constexpr std::uint8_t kContextMaxChars = 4;
// The prefix and separator of a two-word context's key: "2:" last "|" word.
inline constexpr std::string_view kContextPrefix = "2:";
inline constexpr std::string_view kContextSeparator = "|";

}  // namespace weights

// The system weights between the previous words of the states kept at one
// position and the words starting there, each asked of the dictionary once.
// A row holds one kind of weight for one previous hash, a cell per word.
class WeightMemo {
 public:
  enum Kind : std::uint32_t { Pair = 0, FirstChar = 1, LastChar = 2 };
  static constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
  static constexpr std::int32_t kUnset = std::numeric_limits<std::int32_t>::min();

  // Forgets every row; rows now hold `width` cells.
  void start(std::size_t width) {
    width_ = width;
    keys_.clear();
    cells_.clear();
  }
  std::size_t row(Kind kind, std::uint32_t prev) {
    const std::uint64_t key = (std::uint64_t{kind} << 32) | prev;
    for (std::size_t r = 0; r < keys_.size(); ++r) {
      if (keys_[r] == key) return r;
    }
    keys_.push_back(key);
    cells_.resize(cells_.size() + width_, kUnset);
    return keys_.size() - 1;
  }
  // The cell of word `j` in `row`, computed by `weigh` the first time.
  bool known(std::size_t row, std::size_t j) const { return cells_[row * width_ + j] != kUnset; }
  template <typename F>
  std::int32_t get(std::size_t row, std::size_t j, F weigh) {
    std::int32_t& cell = cells_[row * width_ + j];
    if (cell == kUnset) cell = weigh();
    return cell;
  }

 private:
  std::size_t width_ = 0;
  std::vector<std::uint64_t> keys_;
  std::vector<std::int32_t> cells_;
};

// The system dictionary's pair weights and runs asked for lately, kept
// across decodes: a key press asks again for nearly every pair the key
// before it asked for, and a lookup in the table reads several of its
// lines. Direct-mapped tables, the older entry giving way, emptied when the
// dictionary changes. The weights' table starts small (a first key touches
// few pages) and doubles, emptied, each time it has taken twice as many
// weights as it holds, up to kMaxWeights.
class PairMemory {
 public:
  // Empties the memory unless it holds answers of `dict`.
  void use(const SystemDict& dict) {
    if (dict_ == &dict && crc_ == dict.header().crc32) return;
    dict_ = &dict;
    crc_ = dict.header().crc32;
    if (!emptied_) {
      runs_ = ZeroedPages<RunSlot>(kRuns);
      take_weights(kMinWeights);
    }
    emptied_ = false;
  }
  // Forgets every answer and the dictionary, as a new memory knows none,
  // but keeps the pages it has (emptied) for the next use().
  void forget() {
    dict_ = nullptr;
    crc_ = 0;
    if (runs_.empty()) return;
    // All-zero bytes are empty entries (the types are trivially copyable).
    std::memset(static_cast<void*>(runs_.data()), 0, kRuns * sizeof(RunSlot));
    if (weight_count_ == kMinWeights) {
      std::memset(static_cast<void*>(weights_.data()), 0, weight_count_ * sizeof(Weight));
      stored_ = 0;
    } else {
      take_weights(kMinWeights);
    }
    emptied_ = true;
  }

  // dict.pairs_from(prev).
  PairRun run(std::uint32_t prev) {
    if (prev == 0) return dict_->pairs_from(prev);
    RunSlot& r = runs_[slot(prev, kRuns)];
    if (r.prev != prev) {
      const PairRun run = dict_->pairs_from(prev);
      r = RunSlot{prev, run.from, run.to};
    }
    return PairRun{prev, r.from, r.to};
  }
  // dict.pair_weight(run, curr).
  std::int32_t weight(const PairRun& run, std::uint32_t curr) {
    if (run.empty() || curr == 0) return 0;
    Weight& w = weights_[slot((std::uint64_t{run.prev} << 32) | curr, weight_count_)];
    if (w.prev == run.prev && w.curr == curr) return w.weight;
    const std::int16_t weight = dict_->pair_weight(run, curr);
    store(w, Weight{run.prev, curr, weight});
    return weight;
  }
  // Starts loading the entry weight(run, curr) reads.
  void prefetch(const PairRun& run, std::uint32_t curr) const {
    if (run.empty() || curr == 0) return;
    __builtin_prefetch(&weights_[slot((std::uint64_t{run.prev} << 32) | curr, weight_count_)]);
  }
  // dict.bigram_bonus_hashed(prev, curr).
  std::int32_t weight(std::uint32_t prev, std::uint32_t curr) {
    if (prev == 0 || curr == 0) return 0;
    Weight& w = weights_[slot((std::uint64_t{prev} << 32) | curr, weight_count_)];
    if (w.prev == prev && w.curr == curr) return w.weight;
    // Through the run memory: the words asked about here are asked about
    // again as previous words.
    const PairRun pairs = run(prev);
    const std::int16_t weight = pairs.empty() ? std::int16_t{0} : dict_->pair_weight(pairs, curr);
    store(w, Weight{prev, curr, weight});
    return weight;
  }

 private:
  static constexpr std::size_t kMinWeights = 1024;
  static constexpr std::size_t kMaxWeights = 32768;
  static constexpr std::size_t kRuns = 4096;
  // An empty entry's hashes are 0, which no pair asked for has.
  struct Weight {
    std::uint32_t prev = 0;
    std::uint32_t curr = 0;
    std::int16_t weight = 0;
  };
  struct RunSlot {
    std::uint32_t prev = 0;
    std::uint32_t from = 0;
    std::uint32_t to = 0;
  };
  static std::size_t slot(std::uint64_t key, std::size_t count) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 40) & (count - 1);
  }
  // Pages of their own, zeroed: every entry is empty, only the pages of
  // the entries used are ever touched, and a table given up goes back to
  // the system at once.
  void take_weights(std::size_t count) {
    weights_ = ZeroedPages<Weight>(count);
    weight_count_ = count;
    stored_ = 0;
  }
  void store(Weight& at, const Weight& w) {
    if (++stored_ > 2 * weight_count_ && weight_count_ < kMaxWeights) {
      take_weights(2 * weight_count_);
      weights_[slot((std::uint64_t{w.prev} << 32) | w.curr, weight_count_)] = w;
      return;
    }
    at = w;
  }

  const SystemDict* dict_ = nullptr;
  std::uint32_t crc_ = 0;
  ZeroedPages<Weight> weights_;
  std::size_t weight_count_ = 0;
  std::size_t stored_ = 0;  // since the table was taken
  ZeroedPages<RunSlot> runs_;
  bool emptied_ = false;  // forget() left both tables empty, at their first sizes
};

class ContextScorer {
 public:
  // What is known of a previous state before looking at the next word.
  struct Previous {
    LastWord last;
    std::uint32_t context_hash = 0;  // its two-word context, 0 when none
    std::size_t pair_row = WeightMemo::kNoRow;
    std::size_t first_row = WeightMemo::kNoRow;
    std::size_t char_row = WeightMemo::kNoRow;
    // The dictionary's pairs from the last word, its last character and
    // the context, found once per state instead of once per word: without
    // any, every weight from it is 0.
    PairRun pairs;
    PairRun char_pairs;
    PairRun context_pairs;
    bool user_rows = false;
    bool back_off = false;
    bool context_possible = false;
    std::uint32_t context_prefix = 0;  // hash of "2:" last "|"
  };

  // `pairs` is in use for the dictionary searched.
  ContextScorer(const UserLexicon& lexicon, const EngineConfig& config, std::uint64_t now_ms, WeightMemo& memo,
                PairMemory& pairs)
      : pairs_(pairs),
        lexicon_(lexicon),
        config_(config),
        now_ms_(now_ms),
        memo_(memo),
        user_max_(lexicon.stats().bigrams == 0 ? 0 : user_lexicon::kMaxBigramBonus),
        any_max_(std::max<std::int64_t>({config.bigram_bonus_cap, weights::kPairFloor, config.skip_bigram_cap, 0})),
        back_off_max_(std::max<std::int64_t>(config.skip_bigram_cap, 0)) {}

  // Starts a position whose words number `width`.
  void start_position(std::size_t width) { memo_.start(width); }

  Previous previous(const LastWord& last, std::uint32_t context_hash) {
    Previous p;
    p.last = last;
    p.context_hash = context_hash;
    p.back_off = !last.at_start;
    p.pair_row = memo_.row(WeightMemo::Pair, last.hash);
    if (p.back_off) p.first_row = memo_.row(WeightMemo::FirstChar, last.hash);
    if (p.back_off && last.char_count >= 2) p.char_row = memo_.row(WeightMemo::LastChar, last.char_hash);
    p.pairs = pairs_.run(last.hash);
    if (p.char_row != WeightMemo::kNoRow) p.char_pairs = pairs_.run(last.char_hash);
    if (context_hash != 0) p.context_pairs = pairs_.run(context_hash);
    p.user_rows = !last.at_start && lexicon_.has_bigrams_from(last.text);
    p.context_possible = !last.at_start && last.char_count <= weights::kContextWordMaxChars;
    if (p.context_possible) {
      p.context_prefix = hash::fnv1a32(weights::kContextPrefix);
      p.context_prefix = hash::fnv1a32_update(p.context_prefix, bytes_of(last.text));
      p.context_prefix = hash::fnv1a32_update(p.context_prefix, bytes_of(weights::kContextSeparator));
    }
    return p;
  }

  // False when no word's weight can exceed `need`.
  bool may_exceed(std::int64_t need) const { return any_max_ + user_max_ > need; }

  // Starts loading what weight(prev, j, w, ...) reads first when it is not
  // yet known at this position: a loop over many words asks for it a few
  // words ahead of their turn.
  void prefetch(const Previous& prev, std::size_t j, const WordEdge& w) const {
    if (!memo_.known(prev.pair_row, j)) pairs_.prefetch(prev.pairs, w.hashes.whole);
  }

  // weight(last, word): the weight of word `w` (the `j`-th word of the
  // position) after `prev`, or nullopt as soon as it is sure not to exceed
  // `need`.
  [[gnu::always_inline]] std::optional<std::int64_t> weight(const Previous& prev, std::size_t j, const WordEdge& w,
                                                             std::int64_t need) {
    if (!may_exceed(need)) return std::nullopt;
    const std::int32_t pair = memo_.get(prev.pair_row, j, [&] {
      return pairs_.weight(prev.pairs, w.hashes.whole);
    });
    const std::int32_t context = pairs_.weight(prev.context_pairs, w.hashes.whole);
    std::int64_t system = 0;
    if (pair != 0 || context != 0) {
      system = std::max(weights::kPairFloor,
                        std::min<std::int64_t>(std::int64_t{pair} + context, config_.bigram_bonus_cap));
    } else if (prev.back_off && (prev.last.char_count >= 2 || w.char_count >= 2)) {
      if (back_off_max_ + user_max_ <= need) return std::nullopt;
      system = back_off(prev, j, w);
    }
    if (system + user_max_ <= need) return std::nullopt;
    const std::int64_t user = prev.user_rows ? user_weight(prev.last.text, w.text) : 0;
    return system + user;
  }

  // The last time up to which every learned weight asked for so far holds.
  std::uint64_t weights_hold_until() const { return hold_until_; }

  // next_context(last, word): the two-word context after `w`, when both
  // words are short enough; 0 otherwise.
  std::uint32_t next_context(const Previous& prev, const WordEdge& w) const {
    if (!prev.context_possible || w.char_count > weights::kContextWordMaxChars ||
        prev.last.char_count + w.char_count > weights::kContextMaxChars) {
      return 0;
    }
    return hash::fnv1a32_update(prev.context_prefix, bytes_of(w.text));
  }

 private:
  static std::span<const std::uint8_t> bytes_of(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
  }

  std::int64_t user_weight(std::string_view last, std::string_view word) {
    const user_lexicon::StableScore s = lexicon_.stable_bigram_bonus(last, word, now_ms_);
    hold_until_ = std::min(hold_until_, s.until_ms);
    return s.score;
  }

  // The back-offs, when neither the pair nor the context has a weight: from
  // the last word's last character to the word, and from the last word to
  // the word's first character; the better one, scaled down and capped.
  std::int64_t back_off(const Previous& prev, std::size_t j, const WordEdge& w) {
    std::int32_t from_char = 0;
    if (prev.char_row != WeightMemo::kNoRow) {
      from_char = memo_.get(prev.char_row, j, [&] {
        return pairs_.weight(prev.char_pairs, w.hashes.whole);
      });
    }
    std::int32_t to_char = 0;
    if (w.char_count >= 2) {
      to_char = memo_.get(prev.first_row, j, [&] {
        return pairs_.weight(prev.pairs, w.hashes.first);
      });
    }
    return std::min<std::int64_t>(config_.skip_bigram_cap, std::int64_t{std::max(from_char, to_char)} *
                                                               weights::kBackOffNumerator /
                                                               weights::kBackOffDenominator);
  }

  PairMemory& pairs_;
  const UserLexicon& lexicon_;
  const EngineConfig& config_;
  const std::uint64_t now_ms_;
  WeightMemo& memo_;
  // Upper bounds: of the learned weight, of any system weight, of a back-off.
  const std::int64_t user_max_;
  const std::int64_t any_max_;
  const std::int64_t back_off_max_;
  std::uint64_t hold_until_ = std::numeric_limits<std::uint64_t>::max();
};

}  // namespace vorn::decoder
