// Log replay and snapshot load over arbitrary bytes. The first byte picks
// the mode; the checksummed modes fix the checksums up so that the JSON
// readers behind them are reached.
//   0: a raw log image          1: log payloads, one per line, framed here
//   2: a raw snapshot file      3: a snapshot payload, wrapped here
// Whatever loads must survive a snapshot round trip unchanged, and the
// lookups must run over it; the parallel snapshot reader must agree with
// the single one.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>

#include "base/hash.h"
#include "base/little_endian.h"
#include "dict/snapshot_codec.h"
#include "dict/snapshot_format.h"
#include "dict/user_lexicon.h"

namespace {

using vorn::UserLexicon;
using vorn::UserSnapshot;

// Aborts on a failed condition so the fuzzer records the input as a crash; unlike assert, it is
// not compiled out when NDEBUG is defined.
void check(bool ok) {
  if (!ok) std::abort();
}

// Brings a snapshot to a comparable form: last_clock is zeroed in words and English entries, and
// all four lists are sorted. Two snapshots that hold the same rows in another order, or with other
// clock values, then compare equal. It takes its argument by value, so the caller's snapshot is
// left unchanged.
UserSnapshot canonical(UserSnapshot s) {
  for (auto& w : s.words) w.last_clock = 0;
  for (auto& e : s.english) e.last_clock = 0;
  std::sort(s.words.begin(), s.words.end(), [](const auto& a, const auto& b) {
    // std::tie compares field by field, so rows with the same syllable_key are ordered by word,
    // then count, then last_ts_ms.
    return std::tie(a.syllable_key, a.word, a.count, a.last_ts_ms) < std::tie(b.syllable_key, b.word, b.count, b.last_ts_ms);
  });
  std::sort(s.bigrams.begin(), s.bigrams.end(),
            [](const auto& a, const auto& b) { return std::tie(a.prev, a.curr) < std::tie(b.prev, b.curr); });
  std::sort(s.suppressed.begin(), s.suppressed.end());
  std::sort(s.english.begin(), s.english.end(), [](const auto& a, const auto& b) {
    return std::tie(a.word, a.count, a.last_ts_ms) < std::tie(b.word, b.count, b.last_ts_ms);
  });
  return s;
}

// Encodes the lexicon's snapshot and loads it into a fresh lexicon, and requires both canonical
// snapshots to match. It then runs exact, initials and English lookups and bigram bonuses over the
// loaded rows, checks the score ranges, exports, suppresses one word and reads the stats.
void exercise(UserLexicon& lex) {
  const UserSnapshot before = lex.to_snapshot(lex.last_seq());
  auto bytes = vorn::user_lexicon::encode_snapshot(before);
  check(bytes.ok());
  UserLexicon again;
  check(again.load_snapshot_bytes(*bytes).ok());
  // Both snapshots are taken at lex.last_seq(), so any difference comes from the rows themselves.
  check(canonical(again.to_snapshot(lex.last_seq())) == canonical(before));

  // A fixed clock makes every score depend on the input alone.
  const std::uint64_t now = 1700000000000;
  std::size_t n = 0;
  for (const auto& w : before.words) {
    // At most 16 words are looked up, which bounds the work done for one input.
    if (++n > 16) break;
    auto ids = vorn::user_lexicon::parse_syllable_key(w.syllable_key);
    // Every exact or initials match must score between 100 and 3200 inclusive.
    for (const auto& r : lex.lookup_exact(ids, now)) check(r.score >= 100 && r.score <= 3200);
    for (const auto& r : lex.lookup_initials(vorn::user_lexicon::initials_of_key(w.syllable_key), now, 4))
      check(r.score >= 100 && r.score <= 3200);
  }
  for (const auto& b : before.bigrams) {
    const auto bonus = lex.bigram_bonus(b.prev, b.curr, now);
    // A bigram bonus must lie between 100 and 1800 inclusive.
    check(bonus >= 100 && bonus <= 1800);
  }
  for (const auto& e : before.english) {
    (void)lex.lookup_english_exact(e.word, now);
    (void)lex.lookup_english_prefix(std::string_view(e.word).substr(0, 2), now, 8);
  }
  (void)lex.export_tsv();
  // After the first word is suppressed, its exact lookup may not return more results than the
  // snapshot had words.
  if (!before.words.empty()) {
    lex.apply_suppress(before.words.front().word);
    check(lex.lookup_exact(vorn::user_lexicon::parse_syllable_key(before.words.front().syllable_key), now).size() <=
          before.words.size());
  }
  (void)lex.stats();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte is needed to pick the mode, so an empty input does nothing.
  if (size == 0) return 0;
  // The bytes after the mode byte are the data for every mode.
  const std::string_view in(reinterpret_cast<const char*>(data) + 1, size - 1);
  UserLexicon lex;
  // data[0] % 4 selects the mode. data[0] / 4, from 0 to 63, is passed as the second argument of
  // replay_wal_bytes in modes 0 and 1.
  switch (data[0] % 4) {
    case 0: {
      const auto r = lex.replay_wal_bytes(in, data[0] / 4);
      // Even on garbage, the replay may not claim more valid bytes than it was given.
      check(r.valid_bytes <= in.size());
      exercise(lex);
      break;
    }
    case 1: {
      std::string log;
      std::size_t start = 0;
      // The loop runs while start <= in.size(), so an empty input, or the empty piece after a
      // final newline, still becomes a frame. For example, "a\n" gives the payloads "a" and "".
      while (start <= in.size()) {
        std::size_t end = in.find('\n', start);
        if (end == std::string_view::npos) end = in.size();
        const std::string_view payload = in.substr(start, end - start);
        // Each frame is "VWAL", the payload length as a little-endian u32, the CRC-32 of the
        // payload, then the payload. Because every header is correct, the whole log must replay as
        // valid.
        log += "VWAL" + vorn::le::u32_bytes(static_cast<std::uint32_t>(payload.size())) + vorn::le::u32_bytes(vorn::hash::crc32(payload));
        log += payload;
        start = end + 1;
      }
      const auto r = lex.replay_wal_bytes(log, data[0] / 4);
      check(r.valid_bytes == log.size());
      exercise(lex);
      break;
    }
    case 2: {
      // A snapshot that fails to load must leave the lexicon's stats equal to the default ones.
      if (lex.load_snapshot_bytes(in).ok())
        exercise(lex);
      else
        check(lex.stats() == vorn::UserLexiconStats{});
      break;
    }
    default: {
      // Wraps the payload as a snapshot file: "VNUSER01", 1 as a little-endian u32, the payload's
      // CRC-32, then the payload.
      const std::string file = "VNUSER01" + vorn::le::u32_bytes(1) + vorn::le::u32_bytes(vorn::hash::crc32(in)) + std::string(in);
      const auto single = vorn::user_lexicon::parse_snapshot_json_sequential(in);
      const auto split = vorn::user_lexicon::parse_snapshot_json_split(in, 3);  // the parallel reader agrees
      // The two readers must agree both on success and on the parsed value.
      check(single.has_value() == split.has_value() && (!single || *single == *split));
      const bool parsed = single.has_value();
      const bool loaded = lex.load_snapshot_bytes(file).ok();
      // With the checksum correct, the file loads exactly when its payload parses.
      check(parsed == loaded);
      if (loaded) exercise(lex);
      break;
    }
  }
  return 0;
}
