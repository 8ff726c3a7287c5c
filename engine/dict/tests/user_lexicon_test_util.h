// Helpers shared by the user lexicon tests.
#pragma once

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/file.h"
#include "dict/user_lexicon.h"
#include "test_support/temp_dir.h"

namespace vorn {

// What the lexicon's tests reach inside it: how the compaction thread is
// started (to simulate a failed start, the spawner may throw
// std::system_error) and the live log's byte count (to make a compaction
// fall due without writing a megabyte).
struct UserLexiconTestAccess {
  static void set_thread_spawner(UserLexicon& lex, user_lexicon::Compactor::ThreadSpawner spawner) {
    lex.compactor_.set_spawner(spawner);
  }
  static void set_wal_bytes(UserLexicon& lex, std::uint64_t bytes) { lex.wal_bytes_ = bytes; }
};

}  // namespace vorn

namespace vorn::testing {

// The ids of a space-separated pinyin text ("ni hao").
inline std::vector<SyllableId> syl(std::string_view pinyin) { return user_lexicon::parse_syllable_key(pinyin); }

// The texts of a lookup's answer, in order.
inline std::vector<std::string> words_of(const std::vector<ScoredWord>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(s.word);
  return out;
}

inline std::string read_bytes(const std::filesystem::path& path) {
  auto r = file::read_file(path);
  return r ? std::move(*r) : std::string();
}

inline void write_bytes(const std::filesystem::path& path, std::string_view bytes) {
  if (!file::write_atomic(path, bytes, /*durable=*/false)) std::abort();
}

inline bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A snapshot with every array sorted, so that two lexicons can be compared
// whatever their hash maps' iteration order.
inline UserSnapshot canonical(UserSnapshot s) {
  auto word_less = [](const UserWordEntry& a, const UserWordEntry& b) {
    return std::tie(a.syllable_key, a.word, a.count, a.last_ts_ms) <
           std::tie(b.syllable_key, b.word, b.count, b.last_ts_ms);
  };
  for (auto& w : s.words) w.last_clock = 0;
  for (auto& e : s.english) e.last_clock = 0;
  std::sort(s.words.begin(), s.words.end(), word_less);
  std::sort(s.bigrams.begin(), s.bigrams.end(), [](const SnapshotBigram& a, const SnapshotBigram& b) {
    return std::tie(a.prev, a.curr) < std::tie(b.prev, b.curr);
  });
  std::sort(s.suppressed.begin(), s.suppressed.end());
  std::sort(s.english.begin(), s.english.end(),
            [](const EnglishWordEntry& a, const EnglishWordEntry& b) { return a.word < b.word; });
  s.last_op_seq = 0;
  return s;
}

inline UserSnapshot state_of(const UserLexicon& lex) { return canonical(lex.to_snapshot(0)); }

// Opens a lexicon that must open (an empty one, and a test failure, if not).
inline UserLexicon open_ok(const std::filesystem::path& dir) {
  auto r = UserLexicon::open(dir);
  if (!r) {
    ADD_FAILURE() << "opening " << dir << " failed: " << r.error().message();
    return UserLexicon();
  }
  return std::move(r).value();
}

}  // namespace vorn::testing
