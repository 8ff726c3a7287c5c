// The state every input session of one engine shares: the read-only system
// dictionary, the learning user lexicon, the settings and the memory of
// candidates the user has just turned down; its creation from a dictionary
// file and a user directory, its statistics and its shutdown.
//
// Locking. The lexicon, the settings and the rejected-candidate memory each
// sit behind their own read-write lock. Callers reach the lexicon and the
// settings only through the accessors below, which run one step under one
// lock and release it. No thread ever holds two of these locks at once: an
// accessor entered while the same thread already holds one of them (a
// callable that calls back into a core) is a programming error that would
// risk a deadlock, and stops the process at once with a message instead.
// The dictionary is immutable and needs no lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/file.h"
#include "base/result.h"
#include "core/config.h"
#include "dict/dict_error.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"

namespace vorn {

// The engine's statistics, in the order of their meaning: the dictionary's
// two counts and the first five counters of UserLexiconStats.
struct EngineStats {
  std::uint32_t system_entries = 0;    // "systemEntries"
  std::uint32_t system_bigrams = 0;    // "systemBigrams"
  std::uint64_t user_words = 0;        // "userWords"
  std::uint64_t user_commits = 0;      // "userCommits"
  std::uint64_t user_bigrams = 0;      // "userBigrams"
  std::uint64_t suppressed_words = 0;  // "suppressedWords"
  std::uint64_t custom_phrases = 0;    // "customPhrases"
  bool operator==(const EngineStats&) const = default;
};

// A candidate text the user turned down, with the time of that key event.
struct RejectedCandidate {
  std::string text;
  std::uint64_t timestamp_ms = 0;
  bool operator==(const RejectedCandidate&) const = default;
};

namespace engine_core {

// The files the engine reads from the user directory at creation.
inline constexpr std::string_view kConfigFile = "config.json";
inline constexpr std::string_view kCustomPhrasesFile = "custom_phrases.tsv";
// The largest settings and custom-phrase files read (the settings file is
// a few hundred bytes; a phrase list of this size holds some hundred
// thousand phrases).
inline constexpr std::uint64_t kMaxConfigBytes = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kMaxCustomPhrasesBytes = std::uint64_t{16} << 20;

// The text of the I/O error of a creation refused because another engine,
// in this process or another, holds the user directory.
inline constexpr std::string_view kUserDirInUse = "the user directory is in use by another engine";

// Limits of the rejected-candidate memory.
inline constexpr std::size_t kMaxRejectedInputs = 512;
inline constexpr std::size_t kMaxRejectedTexts = 8;
inline constexpr std::uint64_t kRejectionLifetimeMs = 10000;

// How many of the engine cores' locks the calling thread holds (0 or 1).
int locks_held_by_this_thread();

}  // namespace engine_core

class VornEngineCore {
  struct Token {};

 public:
  // Creates a core from the dictionary file and the user directory, both
  // UTF-8 paths: maps and checks the dictionary (a guarded mapping, else
  // memory of its own, so that the file may be replaced or even rewritten
  // in place while the engine runs), creates the user directory with its parents, loads the
  // user lexicon (snapshot, then the compaction log, then the live log, each
  // with its sequence filter), deletes a leftover temporary snapshot, reads
  // the custom phrases and the settings.
  // The user directory is locked (an exclusive flock on the directory
  // itself, no lock file) from before its first file is read until the core
  // is destroyed, after the last session let go of it and the lexicon
  // closed its files: a second core on the same directory fails to be
  // created meanwhile, in this process or another, and changes no file.
  // Fails on a path that is not UTF-8, a dictionary that is not a regular
  // file, cannot be read or fails its checks, a user directory that cannot
  // be created, a bad snapshot, or a lexicon file that exists but cannot be
  // read; a failed creation changes no file. An unreadable custom-phrase
  // file gives no phrases and an unreadable or invalid config.json the
  // default settings, each with a load warning. On failure, `failure` (when
  // given) receives a sentence naming the file or directory at fault.
  static Result<std::shared_ptr<VornEngineCore>, DictError> create(std::string_view dict_path,
                                                                  std::string_view user_dir,
                                                                  std::string* failure = nullptr);

  // What creation could not use and ran without, one line each naming its
  // file, why, and what is in force instead ("config.json: not a regular
  // file; the default settings are in force"); empty when nothing. Fixed
  // at creation: no lock.
  const std::vector<std::string>& load_warnings() const { return load_warnings_; }

  // Wraps ready parts (`dict` must not be null); the rejected-candidate
  // memory starts empty.
  static std::shared_ptr<VornEngineCore> from_parts(std::shared_ptr<const SystemDict> dict, UserLexicon lexicon,
                                                    EngineConfig config);

  VornEngineCore(Token, std::shared_ptr<const SystemDict> dict, UserLexicon lexicon, EngineConfig config);
  // The same with a settings snapshot (not null) that may be shared already.
  VornEngineCore(Token, std::shared_ptr<const SystemDict> dict, UserLexicon lexicon,
                 std::shared_ptr<const EngineConfig> config);
  VornEngineCore(const VornEngineCore&) = delete;
  VornEngineCore& operator=(const VornEngineCore&) = delete;

  // ---- Dictionary (no lock).
  const SystemDict& system_dict() const { return *dict_; }
  const std::shared_ptr<const SystemDict>& shared_system_dict() const { return dict_; }

  // ---- User lexicon. f(const UserLexicon&) under the read lock (lookups,
  // statistics, export); f(UserLexicon&) under the write lock (learning,
  // suppression, import, flush, reset). Returns f's result by value; a view
  // f takes of the lexicon (a span, a string_view) must not outlive the call.
  template <typename F>
  auto with_lexicon_read(F&& f) const {
    const LockScope scope;
    const std::shared_lock lock(lexicon_mutex_);
    return std::forward<F>(f)(static_cast<const UserLexicon&>(lexicon_));
  }
  template <typename F>
  auto with_lexicon_write(F&& f) {
    const LockScope scope;
    const std::unique_lock lock(lexicon_mutex_);
    return std::forward<F>(f)(lexicon_);
  }

  // ---- Settings: an immutable shared snapshot, replaced whole by every
  // change, so that a reader takes it once and reads it without a lock.
  // The snapshot in force, taken under the read lock.
  std::shared_ptr<const EngineConfig> settings() const;
  // A copy of the settings.
  EngineConfig config_copy() const;
  // f(const EngineConfig&) on the snapshot in force, counted as holding the
  // settings lock; returns f's result by value.
  template <typename F>
  auto with_config_read(F&& f) const {
    const LockScope scope;
    const std::shared_ptr<const EngineConfig> snapshot = load_settings();
    return std::forward<F>(f)(*snapshot);
  }
  // f(EngineConfig&) on a copy of the settings under the write lock; the
  // copy replaces the snapshot when f returns (and not when it throws).
  // Returns f's result by value.
  template <typename F>
  auto update_config(F&& f) {
    const LockScope scope;
    const std::unique_lock lock(config_mutex_);
    auto next = std::make_shared<EngineConfig>(*config_);
    if constexpr (std::is_void_v<decltype(std::forward<F>(f)(*next))>) {
      std::forward<F>(f)(*next);
      config_ = std::move(next);
    } else {
      auto result = std::forward<F>(f)(*next);
      config_ = std::move(next);
      return result;
    }
  }
  // Replaces the whole record.
  void set_config(EngineConfig config);
  // Parses a settings text outside the lock and, when it is valid, replaces
  // the whole record; false (settings unchanged) otherwise.
  bool set_config_json(std::string_view json);
  // The settings as compact JSON (copied under the read lock, written outside).
  std::string config_json() const;

  // ---- Statistics: the dictionary's counts and the lexicon's counters, the
  // latter read under the lexicon's read lock.
  EngineStats stats() const;

  // Replaces the custom phrases with those of a custom-phrase text (rows
  // code, text, optional rank); the text is parsed outside the lock.
  void reload_custom_phrases_tsv(std::string_view text);

  // The final compaction (UserLexicon::shutdown_compact) under the write lock.
  Status<DictError> shutdown();

  // ---- Rejected-candidate memory. `raw_input` is the composition's raw
  // text, lower-cased by the caller; times are the key events' timestamps.

  // Remembers that `text` was turned down for `raw_input` at `time_ms`.
  // Ignored when either is empty. A map already holding 512 raw inputs is
  // emptied first; a text noted again only takes the new time; a ninth text
  // for one raw input drops the oldest.
  void note_rejected_candidate(std::string_view raw_input, std::string_view text, std::uint64_t time_ms);
  // Forgets every note of `text` for `raw_input`.
  void clear_rejected_candidate(std::string_view raw_input, std::string_view text);
  // The texts turned down for `raw_input` at most 10,000 ms before `now_ms`
  // (a note stamped after `now_ms` counts as age 0), in the order noted.
  std::vector<std::string> rejected_texts(std::string_view raw_input, std::uint64_t now_ms) const;

 private:
  // Marks the calling thread as holding one of the cores' locks for its
  // lifetime; stops the process when the thread already holds one.
  class LockScope {
   public:
    LockScope();
    ~LockScope();
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;
  };

  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  using RejectedMap =
      std::unordered_map<std::string, std::vector<RejectedCandidate>, StringHash, std::equal_to<>>;

  const std::shared_ptr<const SystemDict> dict_;

  // Declared before the lexicon, so that it is released after the lexicon
  // has closed its files; none for a core made of parts.
  file::DirectoryLock user_dir_lock_;
  std::vector<std::string> load_warnings_;  // set once at creation

  mutable std::shared_mutex lexicon_mutex_;
  UserLexicon lexicon_;

  // The snapshot under its lock, without the thread's lock count.
  std::shared_ptr<const EngineConfig> load_settings() const {
    const std::shared_lock lock(config_mutex_);
    return config_;
  }

  mutable std::shared_mutex config_mutex_;
  std::shared_ptr<const EngineConfig> config_;

  mutable std::shared_mutex rejected_mutex_;
  RejectedMap rejected_;
};

}  // namespace vorn
