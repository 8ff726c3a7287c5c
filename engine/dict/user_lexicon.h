// The learning user lexicon: words, word pairs and English words the user
// committed, the texts the user deleted, custom phrases, their usage scores,
// and their persistence through a write-ahead log and a snapshot.
//
// Not internally synchronised: the owner guards it with a read-write lock
// (const members under the read lock, the others under the write lock). The
// only thing shared with another thread is the flag of a running background
// compaction, whose thread works on files alone. The lexicon never reads a
// clock: every time is milliseconds since the Unix epoch passed in.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/result.h"
#include "dict/entries.h"
#include "dict/format.h"
#include "dict/user_lexicon_files.h"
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

// A lookup result: the text and its usage score (100..3200).
struct ScoredWord {
  std::string word;
  std::int16_t score = 0;
  bool operator==(const ScoredWord&) const = default;
};

// One row of a word-list import.
struct ImportRow {
  std::string text;
  std::vector<SyllableId> syllables;
  std::uint32_t weight = 0;
};

namespace user_lexicon {

// A background compaction is due at this many operations or log bytes.
inline constexpr std::uint64_t kCompactOps = 1000;
inline constexpr std::uint64_t kCompactBytes = 1048576;

// Imported weights are capped at this many commits.
inline constexpr std::uint32_t kMaxImportWeight = 100;

// Syllable texts joined by single spaces; an id outside the inventory gives
// an empty text between its separators.
std::string syllables_to_key(std::span<const SyllableId> syllables);

// The ids of the white-space-separated tokens that name a syllable (as they
// stand, or once normalised); other tokens are dropped.
std::vector<SyllableId> parse_syllable_key(std::string_view key);

// The first character of each white-space-separated token, concatenated.
std::string initials_of_key(std::string_view key);

// 2 to 32 bytes, each an ASCII letter.
bool is_english_word(std::string_view text);

// The recency bonus for a distance of `commit_clock` - `last_clock` commits.
std::uint32_t recency_bonus(std::uint64_t commit_clock, std::uint64_t last_clock);

// The usage score shared by every learned item, clamped to 100..3200.
std::int16_t usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                         std::uint32_t recency_bonus);

// The score cap of a learned pair.
inline constexpr std::int16_t kMaxBigramBonus = 1800;

}  // namespace user_lexicon

// What a replay did; the file's own tail beyond `valid_bytes` is damage.
struct WalReplay {
  std::uint64_t applied = 0;        // records applied
  std::uint64_t skipped = 0;        // records filtered by sequence or unparsable
  std::uint64_t valid_bytes = 0;    // end of the last intact record
  std::uint64_t file_bytes = 0;     // size of the image read
  std::uint64_t damaged_spans = 0;  // damaged places read past to intact records after them
  std::uint64_t damaged_bytes = 0;  // bytes passed over there
};

class UserLexicon {
 public:
  // An empty lexicon without a directory: it never touches a file.
  UserLexicon();
  static UserLexicon in_memory() { return UserLexicon(); }

  // The start-up sequence over a user directory: loads user_lexicon.vusr,
  // replays user_lexicon.wal.compact and then user_lexicon.wal with their
  // sequence filters, sizes the live log, then deletes a leftover
  // user_lexicon.vusr.tmp. When a log was read past damage, what was saved
  // goes into a snapshot at once (and both logs away), so that nothing
  // intact depends on a damaged log and nothing is appended behind damage.
  // Fails when the snapshot is bad or an existing file cannot be read;
  // changes no file then.
  static Result<UserLexicon, DictError> open(const std::filesystem::path& dir);

  UserLexicon(UserLexicon&& other) noexcept;
  UserLexicon& operator=(UserLexicon&&) = delete;
  UserLexicon(const UserLexicon&) = delete;
  UserLexicon& operator=(const UserLexicon&) = delete;
  // Waits for a background compaction; synchronises and closes the live log.
  ~UserLexicon();

  void set_base_dir(std::filesystem::path dir);
  const std::optional<std::filesystem::path>& base_dir() const { return base_dir_; }

  // ---- Learning (write lock). Invalid input is ignored; errors of the log
  // append and of compaction are kept inside (see memory_ahead_of_disk).

  // Learns `word` under its syllables and, when `previous` is not empty, the
  // pair (previous, word). Ignored when the word or the syllables are empty
  // or the word is not valid UTF-8 (an invalid `previous` learns no pair).
  void record_commit(std::string_view word, std::span<const SyllableId> syllables, std::string_view previous,
                     std::uint64_t ts_ms);
  void record_english_commit(std::string_view word, std::uint64_t ts_ms);
  // Deletes a text from the candidates until it is committed again.
  void suppress_word(std::string_view text);
  // Merges rows without log records, then compacts; returns the rows merged.
  std::size_t import_entries(std::span<const ImportRow> rows, std::uint64_t ts_ms);

  // In-memory halves of learning, also used by log replay.
  void apply_commit_word(std::string_view word, std::string_view key, std::uint64_t ts_ms);
  void apply_commit_bigram(std::string_view previous, std::string_view current, std::uint64_t ts_ms);
  void apply_commit_english(std::string_view word, std::string_view lower_key, std::uint64_t ts_ms);
  void apply_suppress(std::string_view text);
  void apply_clear_suppress(std::string_view text);

  // ---- Queries (read lock).
  bool is_suppressed(std::string_view text) const;
  UserLexiconStats stats() const;

  // Learned words under exactly these syllables, best first (stable).
  std::vector<ScoredWord> lookup_exact(std::span<const SyllableId> syllables, std::uint64_t now_ms,
                                       std::size_t max = SIZE_MAX) const;
  // Learned words whose syllables start with these letters, one per syllable;
  // best first (stable), at most `max`.
  std::vector<ScoredWord> lookup_initials(std::string_view initials, std::uint64_t now_ms, std::size_t max) const;
  // 0 for an unknown pair, else 100..1800.
  std::uint16_t bigram_bonus(std::string_view previous, std::string_view current, std::uint64_t now_ms) const;
  // True when some learned pair starts with `previous`; a caller about to ask
  // for many pairs from one previous text checks this once.
  bool has_bigrams_from(std::string_view previous) const;
  std::optional<ScoredWord> lookup_english_exact(std::string_view text, std::uint64_t now_ms) const;
  // Learned English words strictly longer than `prefix` that begin with it
  // (case-insensitively); best first, ties by text; at most `max`.
  std::vector<ScoredWord> lookup_english_prefix(std::string_view prefix, std::uint64_t now_ms,
                                                std::size_t max) const;

  // ---- Custom phrases (set: write lock; reads: read lock).
  void set_custom_phrases(std::vector<CustomPhrase> phrases);
  // The phrases of exactly this code in rank order; valid until the next change.
  std::span<const CustomPhrase> lookup_custom_phrases(std::string_view code) const;
  std::vector<CustomPhrase> all_custom_phrases() const;

  // Header line plus "word\tsyllable key\tcount\n" per learned word.
  std::string export_tsv() const;

  // Copies of single entries, for inspection.
  std::optional<UserWordEntry> word_entry(std::string_view word, std::string_view key) const;
  std::optional<EnglishWordEntry> english_entry(std::string_view word) const;  // any casing
  std::optional<UserBigramEntry> bigram_entry(std::string_view previous, std::string_view current) const;

  // ---- Files (write lock, except to_snapshot).

  // Frames and appends one record to user_lexicon.wal (nothing for an
  // in-memory lexicon). A damaged tail left by an earlier run or a failed
  // append is cut off before the first byte is written.
  Status<DictError> append_wal(const WalOp& op);
  // Applies the records of one log with a sequence number above `after_seq`
  // (or 0). Reads past a damaged record to the next intact one; stops
  // quietly at a torn or damaged tail. Replaying the live log remembers
  // where its intact part ends, so that appending cuts the tail there.
  Result<WalReplay, DictError> replay_wal(const std::filesystem::path& path, std::uint64_t after_seq);
  // The same over a log image already in memory.
  WalReplay replay_wal_bytes(std::string_view bytes, std::uint64_t after_seq);

  UserSnapshot to_snapshot(std::uint64_t last_op_seq) const;
  // Loads a snapshot into a lexicon that holds no words yet; on error the
  // lexicon is unchanged.
  Status<DictError> load_snapshot(const std::filesystem::path& path);
  Status<DictError> load_snapshot_bytes(std::string_view bytes);

  // ---- Compaction and lifecycle (write lock).

  // Starts a background compaction when the log holds 1000 operations or
  // 1 MiB; compacts in the foreground instead when an earlier one was left
  // unfinished, when memory holds changes no file has, or when no thread can
  // be started. True when a compaction was started or done.
  Result<bool, DictError> maybe_compact();
  // Writes a snapshot of memory and deletes both logs.
  Status<DictError> compact();
  // compact() unless there is nothing to fold in; else syncs the live log.
  Status<DictError> shutdown_compact();
  // Forgets everything learned (custom phrases stay) and deletes the four
  // files; fails when an existing file could not be deleted.
  Status<DictError> reset();
  // Waits for a background compaction to end.
  void wait_for_compaction();

  // ---- State.
  std::uint64_t pending_ops() const { return pending_ops_; }
  std::uint64_t wal_bytes() const { return wal_bytes_; }
  void set_wal_bytes(std::uint64_t bytes) { wal_bytes_ = bytes; }
  std::uint64_t last_seq() const { return last_seq_; }
  std::uint64_t snapshot_seq() const { return snapshot_seq_; }
  std::uint64_t unsynced_records() const { return unsynced_records_; }
  std::uint64_t total_commits() const { return total_commits_; }
  std::uint64_t commit_clock() const { return commit_clock_; }
  bool compaction_running() const;
  // True while memory may hold a change that neither log nor snapshot has:
  // after a failed append or a failed compaction (an import's words reach
  // disk only through its compaction). The next compaction then works from
  // memory, and shutdown always writes a snapshot; only a successful
  // snapshot of memory clears it.
  bool memory_ahead_of_disk() const { return memory_ahead_of_disk_; }

  // How the background compaction thread is started; a test replaces it to
  // simulate a failed start (it may throw std::system_error).
  using ThreadSpawner = std::thread (*)(std::function<void()> work);
  void set_thread_spawner(ThreadSpawner spawner) { spawner_ = spawner; }

 private:
  // Transparent string hashing, so that lookups by string_view allocate
  // nothing. Deliberately not noexcept: that makes the standard library keep
  // each node's hash code instead of recomputing it while walking a bucket.
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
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

  // One learned (word, syllable key) pair. The initials index files the same
  // pair with counters of its own, merged separately; `indexed` says whether
  // this node is the one the index refers to.
  struct LearnedWord {
    std::string word;
    std::string_view key;          // the key of its list in words_ (stable)
    LearnedWord* next = nullptr;   // the next entry of that list; in the pool, the next free node
    std::uint32_t count = 0;
    std::uint32_t index_count = 0;
    std::uint64_t last_ts_ms = 0;
    std::uint64_t last_clock = 0;
    std::uint64_t index_ts_ms = 0;
    std::uint64_t index_clock = 0;
    bool indexed = false;
  };
  // The entries of one syllable key, in the order they were learned.
  struct WordList {
    LearnedWord* head = nullptr;
    LearnedWord* tail = nullptr;
  };
  // Learned-word nodes, allocated in chunks so that loading a large snapshot
  // costs no allocation per word; node addresses never change.
  class NodePool {
   public:
    NodePool() = default;
    NodePool(NodePool&& other) noexcept;
    NodePool& operator=(NodePool&&) = delete;
    LearnedWord* make();
    void release(LearnedWord* node);
    void clear();

   private:
    static constexpr std::size_t kChunk = 1024;
    std::vector<std::unique_ptr<LearnedWord[]>> chunks_;
    std::size_t used_ = kChunk;  // nodes handed out from the last chunk
    LearnedWord* free_ = nullptr;
  };
  using WordMap = std::unordered_map<std::string, WordList, StringHash, std::equal_to<>>;
  using InitialsMap = std::unordered_map<std::string, std::vector<LearnedWord*>, StringHash, std::equal_to<>>;
  using BigramMap = std::unordered_map<BigramKey, UserBigramEntry, BigramHash, BigramEq>;
  using TextSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;
  using EnglishMap = std::unordered_map<std::string, EnglishWordEntry, StringHash, std::equal_to<>>;
  using PhraseMap = std::unordered_map<std::string, std::vector<CustomPhrase>, StringHash, std::equal_to<>>;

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

  std::optional<std::filesystem::path> file_path(std::string_view name) const;
  // Opens the live log for appending, cutting a damaged tail first.
  Status<DictError> open_wal();
  void close_wal(bool sync);
  void join_compaction_thread();
  // A record that could not be written: counts towards the threshold and
  // leaves memory ahead of the files.
  void note_unlogged_op();
  // Snapshot loading: one word (in time order), the pairs and deleted texts,
  // the English words; and the fast path for a large snapshot.
  void install_word(UserWordEntry& w);
  void install_pairs(UserSnapshot& s);
  void install_english(std::vector<EnglishWordEntry>& english);
  std::optional<Status<DictError>> load_snapshot_split(std::string_view payload);
  // Empties words, pairs, deleted texts and English words, and their counters.
  void forget_learned();

  std::optional<std::filesystem::path> base_dir_;
  NodePool pool_;
  WordMap words_;
  InitialsMap initials_index_;
  BigramMap bigrams_;
  TextSet bigram_prevs_;  // every previous text of bigrams_ (pairs are never erased one by one)
  TextSet suppressed_;
  EnglishMap english_;
  PhraseMap custom_phrases_;
  std::uint64_t words_count_ = 0;
  std::uint64_t custom_phrase_count_ = 0;

  std::shared_ptr<std::atomic<bool>> compaction_running_;
  std::thread compaction_thread_;
  ThreadSpawner spawner_;

  std::uint64_t pending_ops_ = 0;
  std::uint64_t wal_bytes_ = 0;
  std::uint64_t last_seq_ = 0;
  std::uint64_t snapshot_seq_ = 0;
  std::uint64_t unsynced_records_ = 0;
  std::uint64_t total_commits_ = 0;
  std::uint64_t commit_clock_ = 0;
  bool memory_ahead_of_disk_ = false;

  // The live log, opened on the first append; -1 when closed.
  int wal_fd_ = -1;
  // Length of the intact part of the open log (where the next record goes).
  std::uint64_t wal_end_ = 0;
  // When set, the live log is cut to this length before anything is appended.
  std::optional<std::uint64_t> wal_cut_to_;
};

}  // namespace vorn
