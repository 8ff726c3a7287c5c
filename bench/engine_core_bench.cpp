// Engine creation over the real system dictionary: with an empty user
// directory, and with a snapshot of 100,000 learned words. The dictionary is
// the file named by VORN_SYSTEM_DICT, else system.vdict in the build
// directory; without it the benchmarks report an error and do nothing.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/temp_dir.h"
#include "core/engine_core.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "dict/user_lexicon_files.h"

namespace {

namespace fs = std::filesystem;
using vorn::VornEngineCore;
using vorn::file::TempDir;

std::optional<fs::path> system_dict_path() {
  const char* env = std::getenv("VORN_SYSTEM_DICT");
  fs::path path = env && *env ? fs::path(env) : fs::path(VORN_BINARY_DIR) / "system.vdict";
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

// A snapshot of `count` learned words taken from the dictionary's entries
// (and, past its end, pairs of entries joined), with varied counts and times.
vorn::UserSnapshot learned_words(const vorn::SystemDict& dict, std::size_t count) {
  vorn::UserSnapshot snap;
  snap.words.reserve(count);
  const std::uint32_t n = dict.entry_count();
  std::uint64_t x = 88172645463325252ull;  // xorshift state
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    return x;
  };
  for (std::size_t i = 0; snap.words.size() < count && n > 0; ++i) {
    const auto a = dict.get_entry(static_cast<std::uint32_t>(i % n));
    if (!a) continue;
    std::string text(a->text);
    std::string key = vorn::user_lexicon::syllables_to_key(a->syllables());
    if (i >= n) {
      const auto b = dict.get_entry(static_cast<std::uint32_t>(next() % n));
      if (!b) continue;
      text += b->text;
      key += " " + vorn::user_lexicon::syllables_to_key(b->syllables());
    }
    snap.words.push_back({std::move(text), std::move(key), static_cast<std::uint32_t>(1 + next() % 50),
                          1'700'000'000'000ull + i * 1000, 0});
  }
  snap.last_op_seq = count;
  return snap;
}

void run_creation(benchmark::State& state, const fs::path& dict, const fs::path& user_dir) {
  for (auto _ : state) {
    auto core = VornEngineCore::create(dict.string(), user_dir.string());
    if (!core) {
      state.SkipWithError(("creation failed: " + core.error().message()).c_str());
      break;
    }
    benchmark::DoNotOptimize(core->get());
    state.PauseTiming();
    { auto drop = std::move(core).value(); }
    state.ResumeTiming();
  }
}

void BM_CreateEmptyUserDir(benchmark::State& state) {
  const auto dict = system_dict_path();
  if (!dict) {
    state.SkipWithError("no system.vdict (set VORN_SYSTEM_DICT)");
    return;
  }
  TempDir dir;
  run_creation(state, *dict, dir.path());
}
BENCHMARK(BM_CreateEmptyUserDir)->Unit(benchmark::kMillisecond);

void BM_CreateWith100kWordSnapshot(benchmark::State& state) {
  const auto dict = system_dict_path();
  if (!dict) {
    state.SkipWithError("no system.vdict (set VORN_SYSTEM_DICT)");
    return;
  }
  TempDir dir;
  {
    auto loaded = vorn::SystemDict::open(*dict);
    if (!loaded) {
      state.SkipWithError(loaded.error().message().c_str());
      return;
    }
    const vorn::UserSnapshot snap = learned_words(*loaded, 100'000);
    if (!vorn::user_lexicon::write_snapshot_atomic(dir.path(), snap)) {
      state.SkipWithError("cannot write the snapshot");
      return;
    }
  }
  state.counters["snapshot_bytes"] =
      static_cast<double>(fs::file_size(dir.path() / vorn::user_lexicon::kSnapshotFile));
  run_creation(state, *dict, dir.path());
}
BENCHMARK(BM_CreateWith100kWordSnapshot)->Unit(benchmark::kMillisecond);

// The dictionary alone (map, checksum, bucket index), the part of creation
// that does not depend on the user directory.
void BM_MapAndCheckSystemDict(benchmark::State& state) {
  const auto dict = system_dict_path();
  if (!dict) {
    state.SkipWithError("no system.vdict (set VORN_SYSTEM_DICT)");
    return;
  }
  for (auto _ : state) {
    auto loaded = vorn::SystemDict::open(*dict);
    if (!loaded) {
      state.SkipWithError(loaded.error().message().c_str());
      break;
    }
    benchmark::DoNotOptimize(loaded->entry_count());
  }
}
BENCHMARK(BM_MapAndCheckSystemDict)->Unit(benchmark::kMillisecond);

}  // namespace
