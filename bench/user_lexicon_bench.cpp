// The user lexicon on the typing path (a commit, every lookup), at start
// and compaction (log replay, snapshot write and load), and the memory its
// structures hold with 10k and 100k learned words.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "base/file.h"
#include "base/utf8.h"
#include "dict/snapshot_format.h"
#include "dict/user_lexicon.h"

namespace {

using vorn::SyllableId;
using vorn::UserLexicon;
using vorn::UserSnapshot;
namespace ul = vorn::user_lexicon;
using vorn::file::TempDir;

// A fixed current time in milliseconds; every timestamp below is kNow or an offset from it, so
// runs do not depend on the clock.
constexpr std::uint64_t kNow = 1700000000000;

struct Word {
  std::string text;
  std::vector<SyllableId> syllables;
};

// Random words with random Han characters and the length mix of a learned
// vocabulary: 3% one syllable, 60% two, 20% three, 15% four, 2% five.
std::vector<Word> make_words(std::size_t n, unsigned seed) {
  // r in 0 to 99 sets the length: 0 to 2 give 1, 3 to 62 give 2, 63 to 82 give 3, 83 to 97 give 4,
  // 98 and 99 give 5; e.g. r = 70 gives 3 syllables.
  std::mt19937 rng(seed);
  std::vector<Word> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned r = rng() % 100;
    const int len = r < 3 ? 1 : r < 63 ? 2 : r < 83 ? 3 : r < 98 ? 4 : 5;
    Word w;
    for (int k = 0; k < len; ++k) {
      w.syllables.push_back(static_cast<SyllableId>(1 + rng() % vorn::kSyllableCount));
      // One character per syllable, from the 0x51A6 code points starting at 0x4E00.
      vorn::utf8::append(w.text, static_cast<char32_t>(0x4E00 + rng() % 0x51A6));
    }
    out.push_back(std::move(w));
  }
  return out;
}

// Both the words (seed 1) and the rest (seed 99) are fixed, so make_snapshot(100000) in
// sample_rows produces the same rows as learned(100000) loads, and the lookups below ask for texts
// and keys the lexicon holds.
UserSnapshot make_snapshot(std::size_t words) {
  std::mt19937 rng(99);
  UserSnapshot s;
  const auto ws = make_words(words, 1);
  // Each word gets a count of 1 to 50 and a time up to 30 days before kNow.
  for (const auto& w : ws)
    s.words.push_back({w.text, ul::syllables_to_key(w.syllables), 1 + static_cast<std::uint32_t>(rng() % 50),
                       kNow - rng() % (30ull * 24 * 3600 * 1000), 0});
  // Pairs words 0 and 1, 2 and 3, and so on, giving n/2 pairs; with odd n the last word stays
  // unpaired.
  for (std::size_t i = 0; i + 1 < ws.size(); i += 2)
    s.bigrams.push_back({ws[i].text, ws[i + 1].text, 1 + static_cast<std::uint32_t>(rng() % 5), kNow - rng() % 100000});
  // n/50 English words of 3 to 10 random letters; equal words can be drawn.
  for (std::size_t i = 0; i < words / 50; ++i) {
    std::string e;
    const int len = 3 + static_cast<int>(rng() % 8);
    for (int k = 0; k < len; ++k) e.push_back(static_cast<char>('a' + rng() % 26));
    s.english.push_back({e, 1 + static_cast<std::uint32_t>(rng() % 9), kNow - rng() % 100000, 0});
  }
  // 100 suppressed texts, each a learned word plus "x"; ws must not be empty for the modulo.
  for (std::size_t i = 0; i < 100; ++i) s.suppressed.push_back(ws[i * 7 % ws.size()].text + "x");
  s.last_op_seq = words;
  return s;
}

// The snapshot file a lexicon with `n` learned words writes.
std::string snapshot_file(std::size_t n) {
  // The file is written by a lexicon that loaded the generated snapshot, so its bytes are what a
  // lexicon with n words writes, not the generated rows as they stand.
  UserLexicon lex;
  if (!lex.load_snapshot_bytes(*ul::encode_snapshot(make_snapshot(n))).ok()) std::abort();
  return *ul::encode_snapshot(lex.to_snapshot(n));
}

// A lexicon with `n` learned words, built once per size.
UserLexicon& learned(std::size_t n) {
  // The slot depends only on whether n reaches 100000, so the first size below 100000 that is
  // asked for fixes what slot 0 holds.
  static std::unique_ptr<UserLexicon> cache[2];
  auto& slot = cache[n >= 100000 ? 1 : 0];
  if (!slot) {
    slot = std::make_unique<UserLexicon>();
    if (!slot->load_snapshot_bytes(*ul::encode_snapshot(make_snapshot(n))).ok()) std::abort();
    // The "dz" phrases are what BM_LookupCustomPhrases asks for.
    slot->set_custom_phrases({{"dz", "地址一", 1}, {"dz", "地址二", 2}, {"yx", "邮箱", 1}});
  }
  return *slot;
}

// ---- Commit ----

void BM_RecordCommit(benchmark::State& state) {
  // An on-disk lexicon in a fresh temporary directory, so each commit also writes records, unlike
  // BM_RecordCommitInMemory.
  TempDir dir;
  auto lex = std::move(UserLexicon::open(dir.path()).value());
  const auto words = make_words(1000, 3);
  std::size_t i = 0;
  std::uint64_t ts = kNow;
  for (auto _ : state) {
    const Word& w = words[i % words.size()];
    // The previous text is the word before w in the list, wrapping around: word 0 follows word
    // 999.
    lex.record_commit(w.text, w.syllables, words[(i + 999) % words.size()].text, ts++);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("word + pair records, background compaction every 500 commits");
}
BENCHMARK(BM_RecordCommit);

void BM_RecordCommitInMemory(benchmark::State& state) {
  UserLexicon lex;
  const auto words = make_words(1000, 3);
  std::size_t i = 0;
  std::uint64_t ts = kNow;
  for (auto _ : state) {
    const Word& w = words[i % words.size()];
    lex.record_commit(w.text, w.syllables, words[(i + 999) % words.size()].text, ts++);
    ++i;
  }
}
BENCHMARK(BM_RecordCommitInMemory);

// ---- Replay ----

void BM_ReplayLog1000(benchmark::State& state) {
  // 500 words, each logged as a word record and a pair record, 1,000 records with sequence numbers
  // 1 to 1,000.
  TempDir dir;
  std::string log;
  const auto words = make_words(500, 4);
  std::uint64_t seq = 0;
  for (std::size_t i = 0; i < 500; ++i) {
    const std::string key = ul::syllables_to_key(words[i].syllables);
    log += *ul::encode_wal_record({++seq, vorn::wal_op::CommitWord{words[i].text, key, kNow + i}});
    log += *ul::encode_wal_record(
        {++seq, vorn::wal_op::CommitBigram{i > 0 ? words[i - 1].text : "^", words[i].text, kNow + i}});
  }
  const auto path = dir.path() / ul::kWalFile;
  if (!vorn::file::write_atomic(path, log, false)) std::abort();
  for (auto _ : state) {
    UserLexicon fresh;
    // A fresh lexicon each iteration replays the whole log from sequence 0; anything other than
    // all 1,000 records applied marks the run as failed.
    auto r = fresh.replay_wal(path, 0);
    if (!r || r->applied != 1000) state.SkipWithError("replay");
    benchmark::DoNotOptimize(fresh.stats());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
  state.counters["bytes"] = static_cast<double>(log.size());
}
BENCHMARK(BM_ReplayLog1000)->Unit(benchmark::kMicrosecond);

// ---- Snapshots ----

void BM_SnapshotWrite(benchmark::State& state) {
  TempDir dir;
  const UserLexicon& lex = learned(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    if (!ul::write_snapshot_atomic(dir.path(), lex.to_snapshot(1)).ok()) state.SkipWithError("write");
  }
  // The size of the file the last iteration wrote.
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(dir.path() / ul::kSnapshotFile));
}
// The fastest of the repetitions, for machines shared with other work.
double fastest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

// Also reports the minimum over the repetitions, using fastest.
BENCHMARK(BM_SnapshotWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_SnapshotEncode(benchmark::State& state) {
  const UserLexicon& lex = learned(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ul::encode_snapshot(lex.to_snapshot(1)));
}
BENCHMARK(BM_SnapshotEncode)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

void BM_SnapshotLoad(benchmark::State& state) {
  TempDir dir;
  const auto path = dir.path() / ul::kSnapshotFile;
  // The snapshot is built and written once, outside the timed loop.
  if (!vorn::file::write_atomic(path, snapshot_file(static_cast<std::size_t>(state.range(0))), false)) std::abort();
  for (auto _ : state) {
    auto lex = std::make_unique<UserLexicon>();
    if (!lex->load_snapshot(path).ok()) state.SkipWithError("load");
    // Timing pauses while the lexicon is destroyed, so only the load is measured.
    state.PauseTiming();
    lex.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
}
BENCHMARK(BM_SnapshotLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);

// ---- Memory ----

// Bytes held by operator new in this process, on every thread (the snapshot
// is parsed on several).
std::atomic<std::int64_t> live_bytes{0};

// Counts bytes still live, from the replaced operator new and delete at the end of the file.
std::int64_t heap_in_use() { return live_bytes.load(); }

// The heap a lexicon loaded from the snapshot of `n` learned words holds (n
// words, n/2 learned pairs, n/50 English words, 100 deleted texts): in all
// and per learned word. A single run: the figure does not depend on time.
void BM_InMemoryBytes(benchmark::State& state) {
  // The file is encoded before the measurement, so the bytes made to build it are freed or held
  // before `before` is read.
  const std::string file = snapshot_file(static_cast<std::size_t>(state.range(0)));
  double bytes = 0;
  for (auto _ : state) {
    // lex is still alive when the difference is taken, so the figure is what loading leaves
    // allocated, including anything the load keeps beyond the lexicon.
    const std::int64_t before = heap_in_use();
    auto lex = std::make_unique<UserLexicon>();
    if (!lex->load_snapshot_bytes(file).ok()) state.SkipWithError("load");
    bytes = static_cast<double>(heap_in_use() - before);
  }
  state.counters["heap_bytes"] = bytes;
  state.counters["bytes_per_word"] = bytes / static_cast<double>(state.range(0));
  state.counters["snapshot_bytes"] = static_cast<double>(file.size());
}
// One iteration is enough, since the heap figure is the same on every pass.
BENCHMARK(BM_InMemoryBytes)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- Lookups with 100k learned words ----

std::vector<UserSnapshot>& sample_rows() {
  // Same seeds as learned(100000), so these rows are the lexicon's own contents.
  static std::vector<UserSnapshot> rows{make_snapshot(100000)};
  return rows;
}

void BM_LookupExact(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  const auto& s = sample_rows()[0];
  std::vector<std::vector<SyllableId>> keys;
  // 256 stored keys, taken every 331st word.
  for (std::size_t i = 0; i < 256; ++i) keys.push_back(ul::parse_syllable_key(s.words[i * 331 % s.words.size()].syllable_key));
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lex.lookup_exact(keys[i++ % keys.size()], kNow));
}
BENCHMARK(BM_LookupExact);

void BM_LookupInitials(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  const auto& s = sample_rows()[0];
  std::vector<std::string> keys;
  // Steps through the words 331 apart until it has 256 whose initials have exactly range(0)
  // letters.
  for (std::size_t i = 0; keys.size() < 256; ++i) {
    std::string k = ul::initials_of_key(s.words[i * 331 % s.words.size()].syllable_key);
    if (k.size() == static_cast<std::size_t>(state.range(0))) keys.push_back(k);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    auto r = lex.lookup_initials(keys[i++ % keys.size()], kNow, 8);
    benchmark::DoNotOptimize(r);
  }
  state.SetLabel(std::to_string(state.range(0)) + " letters, top 8");
}
BENCHMARK(BM_LookupInitials)->Arg(1)->Arg(2)->Arg(3);

void BM_BigramBonus(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  const auto& s = sample_rows()[0];
  std::size_t i = 0;
  for (auto _ : state) {
    // Every 97th stored pair, each a hit.
    const auto& b = s.bigrams[(i++ * 97) % s.bigrams.size()];
    benchmark::DoNotOptimize(lex.bigram_bonus(b.prev, b.curr, kNow));
  }
}
BENCHMARK(BM_BigramBonus);

void BM_BigramBonusUnknown(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  const auto& s = sample_rows()[0];
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& b = s.bigrams[(i++ * 97) % s.bigrams.size()];
    // The same pairs reversed; as generated, each pair's reverse is absent, so these are mostly
    // misses.
    benchmark::DoNotOptimize(lex.bigram_bonus(b.curr, b.prev, kNow));
  }
}
BENCHMARK(BM_BigramBonusUnknown);

void BM_LookupEnglishExact(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  const auto& s = sample_rows()[0];
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lex.lookup_english_exact(s.english[(i++ * 7) % s.english.size()].word, kNow));
}
BENCHMARK(BM_LookupEnglishExact);

void BM_LookupEnglishPrefix(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  const char* prefixes[] = {"ab", "th", "qu", "mo", "ze"};
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lex.lookup_english_prefix(prefixes[i++ % 5], kNow, 8));
  // The label reports how many English words the lexicon holds, counted through a snapshot after
  // the timed loop.
  state.SetLabel(std::to_string(lex.to_snapshot(0).english.size()) + " English words");
}
BENCHMARK(BM_LookupEnglishPrefix);

void BM_LookupCustomPhrases(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  for (auto _ : state) benchmark::DoNotOptimize(lex.lookup_custom_phrases("dz"));
}
BENCHMARK(BM_LookupCustomPhrases);

void BM_IsSuppressed(benchmark::State& state) {
  const UserLexicon& lex = learned(100000);
  // Every suppressed text ends in "x", so this asks for a text that is not suppressed.
  for (auto _ : state) benchmark::DoNotOptimize(lex.is_suppressed("你好"));
}
BENCHMARK(BM_IsSuppressed);

}  // namespace

// Every allocation counted by its usable size (what the heap gives it).
// (g++ takes the free() below for a mismatch once it sees this operator new
// inlined into the deletes; both are the replacements here.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
// Counts the usable size malloc gives, which can exceed n; a request for 0 bytes still gets 1, so
// each call returns a distinct pointer.
void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  // Relaxed order suffices: only the running total matters, not its order relative to other
  // memory.
  live_bytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  return p;
}
// The array forms pass through to the single-object forms, so they are counted the same way.
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  // Subtracts the same usable size that operator new added, so each allocation's bytes cancel out
  // once it is freed.
  live_bytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
// The sized deletes ignore the size and subtract the usable size, keeping the total consistent
// with operator new.
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
