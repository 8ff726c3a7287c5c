// System dictionary: load (map, checksum) and the per-key-press
// lookups, over a synthetic dictionary of realistic size (about 80k entries,
// 2M bigrams, 4k character and 40k phrase conversions).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "base/file.h"
#include "base/hash.h"
#include "base/utf8.h"
#include "dict/builder.h"
#include "dict/format.h"
#include "dict/system_dict.h"

namespace {

using namespace vorn;

// The sizes of the synthetic dictionary that make_fixture builds: kSingles plus kPhrases give its
// 80,000 entries, and kPhrases also sets how many lookup keys exist, one per 50 phrases, so 1,440.
constexpr std::size_t kSingles = 8000;
constexpr std::size_t kPhrases = 72000;
constexpr std::size_t kBigrams = 2000000;
// Character conversions map the consecutive code points 0x4E00+i to 0x8000+i, so 3,883 of them
// cover 0x4E00 to 0x4F2A.
constexpr std::size_t kS2tChars = 3883;
constexpr std::size_t kS2tPhrases = 40000;

// Appends n code points drawn from the 3,001 points 0x4E00 to 0x4E00+3000 (both ends included), as
// UTF-8, so equal texts can come up more than once.
std::string random_han(std::mt19937& rng, std::size_t n) {
  std::uniform_int_distribution<int> ch(0x4E00, 0x4E00 + 3000);  // a common-character-sized range
  std::string s;
  for (std::size_t i = 0; i < n; ++i) utf8::append(s, static_cast<char32_t>(ch(rng)));
  return s;
}

// Holds the loaded dictionary together with the inputs the lookup benchmarks cycle through; only
// the dictionary is set at construction, and make_fixture fills the other fields afterwards.
struct Fixture {
  explicit Fixture(SystemDict d) : dict(std::move(d)) {}
  std::filesystem::path path;
  std::size_t file_size = 0;
  // The syllables of every 50th phrase (i = 0, 50, …, 71,950), so each key was added as an entry's
  // reading.
  std::vector<std::vector<SyllableId>> phrase_keys;  // readings that exist
  // Parallel to phrase_keys: the first letter of each syllable's text, one letter per syllable.
  std::vector<std::string> initials_keys;
  // Two per text pair, in order: the real hashes, then the same previous hash with the current
  // hash XORed, so lookups alternate between a stored pair and an altered one (2,000 in all).
  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // hashed bigrams, half present
  std::vector<std::pair<std::string, std::string>> text_pairs;
  SystemDict dict;
};

// The fixed seed makes every run build the same dictionary, file and keys.
Fixture make_fixture() {
  std::mt19937 rng(2024);
  // Syllable ids are drawn from 1 to kSyllableCount, so id 0 never appears.
  std::uniform_int_distribution<int> syl(1, kSyllableCount);
  std::uniform_int_distribution<int> len(2, 4);
  std::uniform_real_distribution<double> freq(1, 100000);
  DictBuilder b;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < kSingles; ++i) {
    b.entries.push_back({random_han(rng, 1), {static_cast<SyllableId>(syl(rng))}, freq(rng)});
    words.push_back(b.entries.back().text);
  }
  std::vector<std::vector<SyllableId>> keys;
  for (std::size_t i = 0; i < kPhrases; ++i) {
    std::vector<SyllableId> s(static_cast<std::size_t>(len(rng)));
    for (auto& x : s) x = static_cast<SyllableId>(syl(rng));
    b.entries.push_back({random_han(rng, s.size()), s, freq(rng)});
    words.push_back(b.entries.back().text);
    // Keeps the reading of one phrase in 50 as a key that is sure to have entries.
    if (i % 50 == 0) keys.push_back(s);
  }
  // Bigrams pick both words from all 80,000 texts, singles and phrases alike.
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::uniform_int_distribution<int> weight(-2000, 2000);
  b.bigrams.reserve(kBigrams);
  for (std::size_t i = 0; i < kBigrams; ++i) {
    const int w = weight(rng);
    // A zero weight becomes 1, so every bigram has a nonzero weight between -2000 and 2000, with 1
    // twice as likely as any other value.
    b.bigrams.push_back({words[pick(rng)], words[pick(rng)], double(w == 0 ? 1 : w)});
  }
  std::vector<std::pair<std::string, std::string>> text_pairs;
  // Every 997th bigram, from index 0 to 996,003, so the 1,000 text pairs are spread over the first
  // half of the 2M bigrams.
  for (std::size_t i = 0; i < 1000; ++i) text_pairs.emplace_back(b.bigrams[i * 997].prev, b.bigrams[i * 997].curr);
  for (std::size_t i = 0; i < kS2tChars; ++i) b.s2t_chars[0x4E00 + static_cast<char32_t>(i)] = 0x8000 + static_cast<char32_t>(i);
  std::uniform_int_distribution<int> plen(2, 4);
  while (b.s2t_phrases.size() < kS2tPhrases) b.s2t_phrases[random_han(rng, static_cast<std::size_t>(plen(rng)))] = random_han(rng, 2);

  // Failing to build or write the dictionary aborts, since none of the fixture's benchmarks can
  // run without it.
  auto bytes = std::move(b).build_bytes();
  if (!bytes) std::abort();
  // The dictionary the lookups use is read from the bytes in memory; the same bytes go to a file
  // for BM_LoadMapped.
  Fixture f(SystemDict::from_bytes(bytes.value()).value());
  f.path = std::filesystem::temp_directory_path() / "vorn_system_dict_bench.vdict";
  const std::string_view data(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  if (!file::write_atomic(f.path, data, false)) std::abort();
  f.file_size = bytes->size();
  f.phrase_keys = std::move(keys);
  for (const auto& k : f.phrase_keys) {
    std::string letters;
    // Each initials key takes the first character of each syllable's text, e.g. three syllables
    // give a three-letter key.
    for (SyllableId s : k) letters.push_back(syllable::text_of(s).front());
    f.initials_keys.push_back(letters);
  }
  for (std::size_t i = 0; i < text_pairs.size(); ++i) {
    const auto& [p, c] = text_pairs[i];
    f.pairs.emplace_back(format::text_hash(p), format::text_hash(c));
    f.pairs.emplace_back(format::text_hash(p), format::text_hash(c) ^ 0x5A5A5A5Au);  // absent
  }
  f.text_pairs = std::move(text_pairs);
  std::fprintf(stderr, "synthetic dictionary: %u entries, %u bigrams, %zu bytes\n", f.dict.entry_count(),
               f.dict.bigram_count(), f.file_size);
  return f;
}

// Built on the first call only, as a function-local static, and shared by every benchmark that
// calls it; BM_Crc32 and BM_LoadRealDictionary never do, so they run without building it.
Fixture& fixture() {
  static Fixture f = make_fixture();
  return f;
}

// Each iteration opens the temporary file again, so the time covers mapping and checksumming the
// whole file, per the file's description.
void BM_LoadMapped(benchmark::State& state) {
  auto& f = fixture();
  for (auto _ : state) {
    auto d = SystemDict::open(f.path);
    if (!d) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(d);
  }
  // Throughput counts the whole file once per iteration.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.file_size));
  state.counters["MB"] = static_cast<double>(f.file_size) / 1e6;
}
BENCHMARK(BM_LoadMapped)->Unit(benchmark::kMillisecond);

// The checksum's raw speed over a buffer that stays in the cache (4 KiB,
// 256 KiB) and over one the size of the dictionary's body (36 MiB, read from
// memory), by each method (0 zlib's table, 1 the 128-bit fold, 2 the 512-bit
// fold; one the processor lacks is skipped).
void BM_Crc32(benchmark::State& state) {
  // range(1) picks the method and range(0) the buffer size in bytes.
  const auto method = static_cast<hash::Crc32Method>(state.range(1));
  if (!hash::crc32_method_available(method)) {
    state.SkipWithError("this processor lacks the method");
    return;
  }
  // Random bytes from a fixed seed, filled before the timed loop so only the checksum is measured.
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(state.range(0)));
  std::mt19937 rng(7);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  for (auto _ : state) benchmark::DoNotOptimize(hash::crc32_update_by(method, 0, buffer));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}
// Each of the 3 sizes is run with each of the 3 methods, 9 runs in all.
BENCHMARK(BM_Crc32)->ArgsProduct({{4096, 256 << 10, 36 << 20}, {0, 1, 2}});

// The shipped dictionary, when the build generated it (or VORN_SYSTEM_DICT
// names one). Argument 1 adds a first pair lookup.
void BM_LoadRealDictionary(benchmark::State& state) {
  // A nonempty VORN_SYSTEM_DICT takes precedence over the file in the build directory.
  const char* env = std::getenv("VORN_SYSTEM_DICT");
  const std::filesystem::path path = env && *env ? env : std::filesystem::path(VORN_BINARY_DIR) / "system.vdict";
  if (!std::filesystem::exists(path)) {
    state.SkipWithError("no system.vdict: build the system_dict target");
    for (auto _ : state) {
    }
    return;
  }
  // Argument 1 also times one bigram lookup after each open.
  const bool looked_up = state.range(0) == 1;
  const auto size = std::filesystem::file_size(path);
  for (auto _ : state) {
    auto d = SystemDict::open(path);
    if (!d) {
      state.SkipWithError("load failed");
      break;
    }
    // The hashes 1 and 2 are arbitrary; the call only makes the loaded dictionary touch its bigram
    // data.
    if (looked_up) benchmark::DoNotOptimize(d->bigram_bonus_hashed(1, 2));
    benchmark::DoNotOptimize(d);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_LoadRealDictionary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LookupExactSingle(benchmark::State& state) {
  auto& f = fixture();
  std::vector<DictEntryRef> out;
  // s walks the ids 1 to kSyllableCount in turn: s % kSyllableCount + 1 turns kSyllableCount back
  // into 1.
  SyllableId s = 1;
  for (auto _ : state) {
    // At most 64 results; out is kept across iterations rather than created in the loop.
    f.dict.lookup_exact_into(std::span<const SyllableId>(&s, 1), 64, out);
    benchmark::DoNotOptimize(out.data());
    s = static_cast<SyllableId>(s % kSyllableCount + 1);
  }
}
BENCHMARK(BM_LookupExactSingle);

void BM_LookupExactPhrase(benchmark::State& state) {
  auto& f = fixture();
  std::vector<DictEntryRef> out;
  std::size_t i = 0;
  for (auto _ : state) {
    // Keys cycle through phrase_keys, each known to have at least one entry.
    f.dict.lookup_exact_into(f.phrase_keys[i], 16, out);
    benchmark::DoNotOptimize(out.data());
    if (++i == f.phrase_keys.size()) i = 0;
  }
}
BENCHMARK(BM_LookupExactPhrase);

void BM_LookupExactMiss(benchmark::State& state) {
  auto& f = fixture();
  std::vector<DictEntryRef> out;
  std::size_t i = 0;
  for (auto _ : state) {
    auto key = f.phrase_keys[i];
    // The last syllable moves to the next id, wrapping kSyllableCount to 1, so the key mostly has
    // no entry, though a random reading may still exist.
    key.back() = static_cast<SyllableId>(key.back() % kSyllableCount + 1);
    f.dict.lookup_exact_into(key, 16, out);
    benchmark::DoNotOptimize(out.data());
    if (++i == f.phrase_keys.size()) i = 0;
  }
}
BENCHMARK(BM_LookupExactMiss);

void BM_LookupInitials(benchmark::State& state) {
  auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    // This form returns its results in a fresh value each call, unlike lookup_initials_into below,
    // which fills a reused vector.
    auto r = f.dict.lookup_initials(f.initials_keys[i], 16);
    benchmark::DoNotOptimize(r.data());
    if (++i == f.initials_keys.size()) i = 0;
  }
}
BENCHMARK(BM_LookupInitials);

void BM_LookupInitialsInto(benchmark::State& state) {
  auto& f = fixture();
  std::vector<DictEntryRef> out;
  std::size_t i = 0;
  for (auto _ : state) {
    f.dict.lookup_initials_into(f.initials_keys[i], 16, out);
    benchmark::DoNotOptimize(out.data());
    if (++i == f.initials_keys.size()) i = 0;
  }
}
BENCHMARK(BM_LookupInitialsInto);

void BM_BigramBonusHashed(benchmark::State& state) {
  auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    // Alternates a stored pair with its altered twin, so hits and misses come in equal numbers.
    benchmark::DoNotOptimize(f.dict.bigram_bonus_hashed(f.pairs[i].first, f.pairs[i].second));
    if (++i == f.pairs.size()) i = 0;
  }
}
BENCHMARK(BM_BigramBonusHashed);

void BM_BigramBonusText(benchmark::State& state) {
  auto& f = fixture();
  std::size_t i = 0;
  for (auto _ : state) {
    // Looks up by the texts themselves rather than by precomputed hashes.
    benchmark::DoNotOptimize(f.dict.bigram_bonus(f.text_pairs[i].first, f.text_pairs[i].second));
    if (++i == f.text_pairs.size()) i = 0;
  }
}
BENCHMARK(BM_BigramBonusText);

void BM_ConvertS2tSentence(benchmark::State& state) {
  auto& f = fixture();
  const std::string sentence = "我们今天在北京的公园里发现了一些很有意思的历史文物和后来的记录。";
  for (auto _ : state) benchmark::DoNotOptimize(f.dict.convert_s2t(sentence));
  // Items are the sentence's Unicode scalars, so the rate reads as characters converted per
  // second.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * utf8::count_scalars(sentence)));
}
BENCHMARK(BM_ConvertS2tSentence);

}  // namespace
