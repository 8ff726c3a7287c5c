// The learning user lexicon: words, word pairs and English words the user
// committed, the texts the user deleted, custom phrases, their usage scores,
// and their persistence through a write-ahead log and a snapshot. A thin
// facade over its parts: the in-memory store (lexicon_store.h), the log
// writer and reader (lexicon_log.h, over log_format.h), the snapshot
// (snapshot_format.h, snapshot_codec.h; user_lexicon_files.h writes it) and
// the compactor (lexicon_compactor.h).
//
// Not internally synchronised: the owner guards it with a read-write lock
// (const members under the read lock, the others under the write lock). The
// only thing shared with another thread is the flag of a running background
// compaction, whose thread works on files alone. The lexicon never reads a
// clock: every time is milliseconds since the Unix epoch passed in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "dict/entries.h"
#include "dict/dict_error.h"
#include "dict/lexicon_compactor.h"
#include "dict/lexicon_entries.h"
#include "dict/lexicon_log.h"
#include "dict/lexicon_store.h"
#include "dict/log_format.h"
#include "dict/user_lexicon_files.h"
#include "pinyin/syllable.h"

namespace vorn {

struct UserLexiconTestAccess;

namespace user_lexicon {

// A background compaction is due at this many operations or log bytes.
inline constexpr std::uint64_t kCompactOps = 1000;
inline constexpr std::uint64_t kCompactBytes = 1048576;

}  // namespace user_lexicon

class UserLexicon {
 public:
  // An empty lexicon without a directory: it never touches a file.
  UserLexicon();
  static UserLexicon in_memory() { return UserLexicon(); }

  // The start-up sequence over a user directory: loads user_lexicon.vusr,
  // replays user_lexicon.wal.compact and then user_lexicon.wal with their
  // sequence filters, counts the live log's bytes from its size on disk
  // (compaction falls due by them), then deletes a leftover
  // user_lexicon.vusr.tmp. When a log was read past damage, what was saved
  // goes into a snapshot at once (and both logs away), so that nothing
  // intact depends on a damaged log and nothing is appended behind damage.
  // Fails when the snapshot is bad or an existing file cannot be read;
  // changes no file then. `present`, when given, tells which of the files
  // the directory may hold (a listing of it just made, under the directory's
  // lock): no file it leaves out is looked for.
  // Files are read, and written, within `limits` (see FileLimits).
  static Result<UserLexicon, DictError> open(const std::filesystem::path& dir,
                                             std::optional<user_lexicon::FilesPresent> present = std::nullopt,
                                             user_lexicon::FileLimits limits = {});

  UserLexicon(UserLexicon&&) noexcept = default;
  UserLexicon& operator=(UserLexicon&&) = delete;
  UserLexicon(const UserLexicon&) = delete;
  UserLexicon& operator=(const UserLexicon&) = delete;
  // Waits for a background compaction; synchronises and closes the live log.
  ~UserLexicon();

  void set_base_dir(std::filesystem::path dir);
  // The bounds its files are read and written within.
  void set_file_limits(user_lexicon::FileLimits limits);
  const user_lexicon::FileLimits& file_limits() const { return limits_; }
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
  // An import whose words could take the snapshot past the share of its
  // bound an import may fill (FileLimits::import_snapshot_bytes) is refused
  // whole before any row is merged, with an error that says so.
  Result<std::size_t, DictError> import_entries(std::span<const ImportRow> rows, std::uint64_t ts_ms);

  // In-memory halves of learning, also used by log replay.
  void apply_commit_word(std::string_view word, std::string_view key, std::uint64_t ts_ms) {
    store_.apply_commit_word(word, key, ts_ms);
  }
  void apply_commit_bigram(std::string_view previous, std::string_view current, std::uint64_t ts_ms) {
    store_.apply_commit_bigram(previous, current, ts_ms);
  }
  void apply_commit_english(std::string_view word, std::string_view lower_key, std::uint64_t ts_ms) {
    store_.apply_commit_english(word, lower_key, ts_ms);
  }
  void apply_suppress(std::string_view text) { store_.apply_suppress(text); }
  void apply_clear_suppress(std::string_view text) { store_.apply_clear_suppress(text); }

  // ---- Queries (read lock).
  bool is_suppressed(std::string_view text) const { return store_.is_suppressed(text); }
  UserLexiconStats stats() const { return store_.stats(pending_ops_); }

  // Learned words under exactly these syllables, best first (stable).
  std::vector<ScoredWord> lookup_exact(std::span<const SyllableId> syllables, std::uint64_t now_ms,
                                       std::size_t max = SIZE_MAX) const {
    return store_.lookup_exact(syllables, now_ms, max);
  }
  // The same into `out` (emptied first), reusing its room and its strings'.
  void lookup_exact_into(std::span<const SyllableId> syllables, std::uint64_t now_ms, std::size_t max,
                         std::vector<ScoredWord>& out) const {
    store_.lookup_exact_into(syllables, now_ms, max, out);
  }
  // Learned words whose syllables start with these letters, one per syllable;
  // best first (stable), at most `max`.
  std::vector<ScoredWord> lookup_initials(std::string_view initials, std::uint64_t now_ms, std::size_t max) const {
    return store_.lookup_initials(initials, now_ms, max);
  }
  // 0 for an unknown pair, else 100..1800.
  std::uint16_t bigram_bonus(std::string_view previous, std::string_view current, std::uint64_t now_ms) const {
    return store_.bigram_bonus(previous, current, now_ms);
  }
  // The same, and the last time up to which it holds (see StableScore).
  user_lexicon::StableScore stable_bigram_bonus(std::string_view previous, std::string_view current,
                                                std::uint64_t now_ms) const {
    return store_.stable_bigram_bonus(previous, current, now_ms);
  }
  // True when some learned pair starts with `previous`; a caller about to ask
  // for many pairs from one previous text checks this once.
  bool has_bigrams_from(std::string_view previous) const { return store_.has_bigrams_from(previous); }
  // Changes with every pair learned, loaded or forgotten, and differs
  // between lexicons.
  std::uint64_t pairs_version() const { return store_.pairs_version(); }
  // The same for the words and deleted texts the lookups by syllables read.
  std::uint64_t words_version() const { return store_.words_version(); }
  std::optional<ScoredWord> lookup_english_exact(std::string_view text, std::uint64_t now_ms) const {
    return store_.lookup_english_exact(text, now_ms);
  }
  // Learned English words strictly longer than `prefix` that begin with it
  // (case-insensitively); best first, ties by text; at most `max`.
  std::vector<ScoredWord> lookup_english_prefix(std::string_view prefix, std::uint64_t now_ms,
                                                std::size_t max) const {
    return store_.lookup_english_prefix(prefix, now_ms, max);
  }

  // ---- Custom phrases (set: write lock; reads: read lock).
  void set_custom_phrases(std::vector<CustomPhrase> phrases) { store_.set_custom_phrases(std::move(phrases)); }
  // The phrases of exactly this code in rank order; valid until the next change.
  std::span<const CustomPhrase> lookup_custom_phrases(std::string_view code) const {
    return store_.lookup_custom_phrases(code);
  }
  std::vector<CustomPhrase> all_custom_phrases() const { return store_.all_custom_phrases(); }

  // Header line plus "word\tsyllable key\tcount\n" per learned word.
  std::string export_tsv() const { return store_.export_tsv(); }

  // Copies of single entries, for inspection.
  std::optional<UserWordEntry> word_entry(std::string_view word, std::string_view key) const {
    return store_.word_entry(word, key);
  }
  std::optional<EnglishWordEntry> english_entry(std::string_view word) const {  // any casing
    return store_.english_entry(word);
  }
  std::optional<UserBigramEntry> bigram_entry(std::string_view previous, std::string_view current) const {
    return store_.bigram_entry(previous, current);
  }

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

  UserSnapshot to_snapshot(std::uint64_t last_op_seq) const { return store_.to_snapshot(last_op_seq); }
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
  // Writes a snapshot of memory and deletes both logs. A snapshot past its
  // bound is not written: the error says so, memory counts as ahead of the
  // files, and the logs stay (the next try waits for the next threshold).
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
  std::uint64_t last_seq() const { return last_seq_; }
  std::uint64_t snapshot_seq() const { return snapshot_seq_; }
  std::uint64_t unsynced_records() const { return log_.unsynced_records(); }
  std::uint64_t total_commits() const { return store_.total_commits(); }
  std::uint64_t commit_clock() const { return store_.commit_clock(); }
  bool compaction_running() const { return compactor_.running(); }
  // True while memory may hold a change that neither log nor snapshot has:
  // after a failed append or a failed compaction (an import's words reach
  // disk only through its compaction). The next compaction then works from
  // memory, and shutdown always writes a snapshot; only a successful
  // snapshot of memory clears it.
  bool memory_ahead_of_disk() const { return memory_ahead_of_disk_; }

 private:
  // The tests' seam (defined by the tests alone): replaces how the
  // compaction thread is started and sets the live log's byte count.
  friend struct UserLexiconTestAccess;

  std::optional<std::filesystem::path> file_path(std::string_view name) const;
  // False only while user_lexicon.wal.compact is known to be absent: none
  // was there at open, or this lexicon deleted it since, and no compaction
  // set the live log aside under that name meanwhile.
  bool compact_log_may_exist() const;
  // A record that could not be written: counts towards the threshold and
  // leaves memory ahead of the files.
  void note_unlogged_op();

  std::optional<std::filesystem::path> base_dir_;
  user_lexicon::FileLimits limits_;
  LexiconStore store_;
  user_lexicon::LogWriter log_;
  user_lexicon::Compactor compactor_;

  std::uint64_t pending_ops_ = 0;
  std::uint64_t wal_bytes_ = 0;
  std::uint64_t last_seq_ = 0;
  std::uint64_t snapshot_seq_ = 0;
  bool memory_ahead_of_disk_ = false;
  bool compact_log_absent_ = false;  // see compact_log_may_exist
};

}  // namespace vorn
