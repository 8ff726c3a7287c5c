// The learned entries as the user lexicon stores them, and the whole
// learned state a snapshot holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// A learned word as stored in a snapshot. `last_clock` is never stored.
struct UserWordEntry {
  std::string word;
  std::string syllable_key;
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  std::uint64_t last_clock = 0;
  bool operator==(const UserWordEntry&) const = default;
};

// A learned English word; `word` keeps the casing of the latest commit.
struct EnglishWordEntry {
  std::string word;
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  std::uint64_t last_clock = 0;
  bool operator==(const EnglishWordEntry&) const = default;
};

// A learned pair of consecutive commits.
struct UserBigramEntry {
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  bool operator==(const UserBigramEntry&) const = default;
};

// One row of the snapshot's "bigrams" array: [prev, curr, count, last_ts_ms].
struct SnapshotBigram {
  std::string prev;
  std::string curr;
  std::uint32_t count = 0;
  std::uint64_t last_ts_ms = 0;
  bool operator==(const SnapshotBigram&) const = default;
};

// The whole learned state, as written to user_lexicon.vusr.
struct UserSnapshot {
  std::vector<UserWordEntry> words;
  std::vector<SnapshotBigram> bigrams;
  std::vector<std::string> suppressed;
  std::vector<EnglishWordEntry> english;
  std::uint64_t last_op_seq = 0;
  bool operator==(const UserSnapshot&) const = default;
};

}  // namespace vorn
