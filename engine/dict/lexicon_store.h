// The user lexicon's in-memory store: words, word pairs and English words the
// user committed, the texts the user deleted, custom phrases, and their usage
// scores. It knows nothing of files: the user lexicon (user_lexicon.h) keeps
// it in step with its log and snapshot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "dict/custom_phrase_table.h"
#include "dict/entries.h"
#include "dict/learned_words.h"
#include "dict/lexicon_entries.h"
#include "dict/lexicon_keys.h"
#include "dict/log_format.h"
#include "dict/path_filter.h"
#include "dict/ranked_lists.h"
#include "dict/usage_score.h"
#include "pinyin/syllable.h"

namespace vorn {

// Counters reported by UserLexicon::stats, in this order.
struct UserLexiconStats {
  std::uint64_t words = 0;           // learned (word, syllable key) entries
  std::uint64_t total_commits = 0;   // "userCommits"
  std::uint64_t bigrams = 0;         // learned pairs
  std::uint64_t suppressed = 0;      // deleted texts
  std::uint64_t custom_phrases = 0;  // custom phrases loaded
  std::uint64_t pending_ops = 0;     // operations since the last compaction
  bool operator==(const UserLexiconStats&) const = default;
};

// One row of a word-list import.
struct ImportRow {
  std::string text;
  std::vector<SyllableId> syllables;
  std::uint32_t weight = 0;
};

namespace user_lexicon {

// Imported weights are capped at this many commits.
inline constexpr std::uint32_t kMaxImportWeight = 100;

}  // namespace user_lexicon

class LexiconStore {
 public:
  // ---- Learning. The word, key and texts are taken as valid.
  void apply_commit_word(std::string_view word, std::string_view key, std::uint64_t ts_ms);
  void apply_commit_bigram(std::string_view previous, std::string_view current, std::uint64_t ts_ms);
  void apply_commit_english(std::string_view word, std::string_view lower_key, std::uint64_t ts_ms);
  void apply_suppress(std::string_view text);
  void apply_clear_suppress(std::string_view text);
  // One operation of the log.
  void apply(const WalOp& op);
  // Merges import rows; returns the rows merged.
  std::size_t import_rows(std::span<const ImportRow> rows, std::uint64_t ts_ms);
  // Whether import_rows merges the row (a text of valid UTF-8 and syllables).
  static bool importable(const ImportRow& row);

  // ---- Queries.
  bool is_suppressed(std::string_view text) const;
  // The counters, with `pending_ops` from the caller.
  UserLexiconStats stats(std::uint64_t pending_ops) const;
  bool has_bigrams() const { return !bigrams_.empty(); }
  std::vector<ScoredWord> lookup_exact(std::span<const SyllableId> syllables, std::uint64_t now_ms,
                                       std::size_t max) const;
  // The same into `out` (emptied first), reusing its room.
  void lookup_exact_into(std::span<const SyllableId> syllables, std::uint64_t now_ms, std::size_t max,
                         std::vector<ScoredWord>& out) const;
  std::vector<ScoredWord> lookup_initials(std::string_view initials, std::uint64_t now_ms, std::size_t max) const;
  std::uint16_t bigram_bonus(std::string_view previous, std::string_view current, std::uint64_t now_ms) const;
  // The same, and the last time up to which it holds (see StableScore).
  user_lexicon::StableScore stable_bigram_bonus(std::string_view previous, std::string_view current,
                                                std::uint64_t now_ms) const;
  bool has_bigrams_from(std::string_view previous) const;
  // A number no other store or state of the pairs ever had: it changes
  // with every pair learned, loaded or forgotten.
  std::uint64_t pairs_version() const { return pairs_version_.value(); }
  // The same for the words and deleted texts that lookup_exact reads: it
  // changes with every word learned, deleted, restored, imported, loaded or
  // forgotten.
  std::uint64_t words_version() const { return words_version_.value(); }
  std::optional<ScoredWord> lookup_english_exact(std::string_view text, std::uint64_t now_ms) const;
  std::vector<ScoredWord> lookup_english_prefix(std::string_view prefix, std::uint64_t now_ms,
                                                std::size_t max) const;
  std::string export_tsv() const;
  std::optional<UserWordEntry> word_entry(std::string_view word, std::string_view key) const;
  std::optional<EnglishWordEntry> english_entry(std::string_view word) const;
  std::optional<UserBigramEntry> bigram_entry(std::string_view previous, std::string_view current) const;

  // ---- Custom phrases.
  void set_custom_phrases(std::vector<CustomPhrase> phrases);
  std::span<const CustomPhrase> lookup_custom_phrases(std::string_view code) const;
  std::vector<CustomPhrase> all_custom_phrases() const;

  // ---- Snapshots.
  UserSnapshot to_snapshot(std::uint64_t last_op_seq) const;
  // True when nothing has been learned or loaded yet.
  bool holds_nothing_learned() const;
  // Loads a checked snapshot payload into a store that holds nothing
  // learned; returns its last operation's sequence number, or nullopt (the
  // store unchanged) when the payload does not parse.
  std::optional<std::uint64_t> load_snapshot_payload(std::string_view payload);
  // Empties words, pairs, deleted texts and English words, and their counters.
  void forget_learned();

  std::uint64_t total_commits() const { return total_commits_; }
  std::uint64_t commit_clock() const { return commit_clock_; }

 private:
  using StringHash = user_lexicon::StringHash;
  using LearnedWord = user_lexicon::LearnedWord;
  using WordList = user_lexicon::WordList;
  using InitialsList = user_lexicon::InitialsList;
  using NodePool = user_lexicon::NodePool;
  using WordMap = user_lexicon::WordMap;
  using InitialsMap = user_lexicon::InitialsMap;

  struct BigramKeyView {
    std::string_view prev;
    std::string_view curr;
  };
  struct BigramKey {
    std::string prev;
    std::string curr;
  };
  struct BigramHash {
    using is_transparent = void;
    std::size_t operator()(const BigramKeyView& k) const;  // not noexcept: see StringHash
    std::size_t operator()(const BigramKey& k) const { return (*this)(BigramKeyView{k.prev, k.curr}); }
  };
  struct BigramEq {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
      return std::string_view(a.prev) == std::string_view(b.prev) &&
             std::string_view(a.curr) == std::string_view(b.curr);
    }
  };

  using BigramMap = std::unordered_map<BigramKey, UserBigramEntry, BigramHash, BigramEq>;
  using TextSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
  using EnglishMap = std::unordered_map<std::string, EnglishWordEntry, StringHash, std::equal_to<>>;

  // The list of `key` in words_, created empty when absent.
  WordMap::iterator word_list(std::string_view key);
  static LearnedWord* find_in(const WordList& list, std::string_view word);
  // Appends a new entry for `word` to `list`.
  LearnedWord* add_learned(WordMap::iterator list, std::string word);
  // Files the pair of `node`, the first entry of its list with its word,
  // under its initials with `weight`.
  void index_initials(LearnedWord& node, std::uint32_t weight, std::uint64_t ts_ms, std::uint64_t clock);
  LearnedWord* find_learned(std::string_view word, std::string_view key) const;
  void erase_from_suppressed(std::string_view text);

  // Snapshot loading: one word (in time order), the pairs and deleted texts,
  // the English words; and the fast path for a large snapshot.
  void install_word(UserWordEntry& w);
  void install_pairs(UserSnapshot& s);
  void install_english(std::vector<EnglishWordEntry>& english);
  std::optional<std::uint64_t> load_snapshot_split(std::string_view payload);

  // Ranking learned lists is what the decoder asks of the store most: a
  // list's order, with the scores and how long each holds, is remembered per
  // thread (RankMemory, ranked_lists.h) under the list's stamp, which changes
  // with its entries; scores move with the commit clock only through
  // the recency bonus of the last few commits, which the memory follows. What
  // changes more than single lists (deleted texts, imports, loading) takes a
  // new `version_`, a number no other store or state ever had, and the
  // memories start afresh; a store moved from is another store. A store's
  // states are numbered within a range of its own (RankMemory::kStateBits),
  // so that its end can be told to the memories whichever of its states
  // they hold.
  class Version {
   public:
    Version() : value_(fresh()) {}
    Version(Version&& o) noexcept : value_(o.value_) { o.value_ = fresh(); }
    Version& operator=(Version&& o) noexcept {
      if (this == &o) return *this;
      let_go();
      value_ = o.value_;
      o.value_ = fresh();
      return *this;
    }
    // A store that ends: this thread's ranking memory frees what it holds
    // of any of its states at once.
    ~Version() { let_go(); }
    Version(const Version&) = delete;
    Version& operator=(const Version&) = delete;
    void bump() {
      constexpr std::uint64_t kLast = (std::uint64_t{1} << user_lexicon::RankMemory::kStateBits) - 1;
      // A range used up starts another (whose end alone is then told).
      value_ = (value_ & kLast) == kLast ? fresh() : value_ + 1;
    }
    std::uint64_t value() const { return value_; }

   private:
    // The first state of a range no store had.
    static std::uint64_t fresh();
    void let_go() noexcept;
    std::uint64_t value_;
  };

  using RankMemory = user_lexicon::RankMemory;
  // This thread's memory for the store's state, started afresh when it held
  // another's.
  RankMemory& rank_memory() const { return RankMemory::of_thread(version_.value(), added_paths_); }
  // The list of these syllables in words_, or nullptr.
  const WordList* find_list(std::span<const SyllableId> syllables) const;
  // A change beyond single lists: the memories start afresh.
  void new_version() {
    version_.bump();
    words_version_.bump();
    added_paths_.clear();
  }
  // A new stamp for a changed list.
  std::uint64_t next_stamp() { return ++stamps_; }

  Version version_;
  Version pairs_version_;
  Version words_version_;
  std::uint64_t stamps_ = 0;
  // The packed paths of the keys words_ gained since the version began, in
  // order: a thread's memory that knew a path without a list reads on.
  std::vector<std::uint64_t> added_paths_;
  NodePool pool_;
  WordMap words_;
  user_lexicon::PathFilter path_filter_;
  InitialsMap initials_index_;
  BigramMap bigrams_;
  TextSet bigram_prevs_;  // every previous text of bigrams_ (pairs are never erased one by one)
  TextSet suppressed_;
  EnglishMap english_;
  user_lexicon::CustomPhraseTable custom_phrases_;
  std::uint64_t words_count_ = 0;
  std::uint64_t total_commits_ = 0;
  std::uint64_t commit_clock_ = 0;
};

}  // namespace vorn
