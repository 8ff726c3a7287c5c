// The engine as a front end sees it, through the C interface and the real
// dictionary: the time of each vorn_session_process_key call while real
// sentences are typed letter by letter and committed with Space (median,
// p99 and max of the individual calls, published as counters), and the time
// to create an engine.
//
// The dictionary is $VORN_SYSTEM_DICT, else the build's system.vdict; the
// sentences are the development set's clauses (data/devset/clauses.tsv)
// and a set of longer sentences. Peak memory of a process typing 1,000
// sentences is measured by vorn-type --type-file (see the README).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir.h"
#include "typing_samples.h"
#include "vorn_engine.h"

namespace {

namespace fs = std::filesystem;
using vorn::file::TempDir;
using namespace vorn::bench;

VornKeyEvent key_event(std::uint32_t code, char character, std::uint64_t& clock) {
  VornKeyEvent e;
  std::memset(&e, 0, sizeof e);
  e.platform = VORN_PLATFORM_MACOS;
  e.phase = VORN_PHASE_KEY_DOWN;
  e.key_code = code;
  e.character = static_cast<unsigned char>(character);
  e.timestamp_ms = (clock += 50);
  e.utc_offset_minutes = 480;
  return e;
}

// Times one call to vorn_session_process_key.
bool timed_key(VornSession* session, const VornKeyEvent& e, VornKeyResult& r, Samples& samples) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = vorn_session_process_key(session, &e, &r);
  const auto t1 = std::chrono::steady_clock::now();
  samples.ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  return ok;
}

struct TypingSamples {
  Samples all;
  Samples letters;  // keys that extend the composition
  Samples commits;  // Space: a commit, learned by the user lexicon
};

// Types the letters, then Space until everything is committed.
void type_sentence(VornSession* session, std::string_view letters, std::uint64_t& clock, TypingSamples& samples) {
  VornKeyResult r;
  for (char c : letters) {
    timed_key(session, key_event(0x00, c, clock), r, samples.letters);
    samples.all.ns.push_back(samples.letters.ns.back());
  }
  for (int i = 0; i < 32 && r.preedit_text != nullptr && r.preedit_text[0] != '\0'; ++i) {
    timed_key(session, key_event(0x31, ' ', clock), r, samples.commits);
    samples.all.ns.push_back(samples.commits.ns.back());
  }
}

void publish(benchmark::State& state, const TypingSamples& samples) {
  state.counters["keys"] = static_cast<double>(samples.all.ns.size());
  state.counters["median_us"] = samples.all.percentile(0.5) / 1000.0;
  state.counters["p99_us"] = samples.all.percentile(0.99) / 1000.0;
  state.counters["max_us"] = samples.all.max() / 1000.0;
  state.counters["letter_p99_us"] = samples.letters.percentile(0.99) / 1000.0;
  state.counters["commit_median_us"] = samples.commits.percentile(0.5) / 1000.0;
  state.counters["commit_p99_us"] = samples.commits.percentile(0.99) / 1000.0;
  state.counters["commit_max_us"] = samples.commits.max() / 1000.0;
}

void run_typing(benchmark::State& state, const std::vector<std::string>& sentences) {
  TempDir user;
  VornEngine* engine = vorn_engine_new(dict_path().c_str(), user.str().c_str());
  if (engine == nullptr || sentences.empty()) {
    state.SkipWithError("no system dictionary or no sentences");
    vorn_engine_free(engine);
    return;
  }
  VornSession* session = vorn_session_new(engine);
  TypingSamples samples;
  samples.all.ns.reserve(1 << 16);
  std::uint64_t clock = 1'700'000'000'000;
  std::size_t next = 0;
  for (auto _ : state) {
    type_sentence(session, sentences[next], clock, samples);
    next = (next + 1) % sentences.size();
  }
  publish(state, samples);
  state.SetItemsProcessed(static_cast<std::int64_t>(samples.all.ns.size()));
  vorn_session_free(session);
  vorn_engine_free(engine);
}

void BM_ProcessKeyDevsetClauses(benchmark::State& state) {
  static const std::vector<std::string> sentences = devset_sentences();
  run_typing(state, sentences);
}
BENCHMARK(BM_ProcessKeyDevsetClauses)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_ProcessKeyLongSentences(benchmark::State& state) {
  static const std::vector<std::string> sentences(std::begin(kLongSentences), std::end(kLongSentences));
  run_typing(state, sentences);
}
BENCHMARK(BM_ProcessKeyLongSentences)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

// vorn_engine_new over the real dictionary: with an empty user directory
// (arg 0), and over a user lexicon that learned the development set (arg 1).
void BM_EngineCreate(benchmark::State& state) {
  TempDir user;
  if (state.range(0) == 1) {
    VornEngine* engine = vorn_engine_new(dict_path().c_str(), user.str().c_str());
    if (engine != nullptr) {
      VornSession* session = vorn_session_new(engine);
      TypingSamples ignored;
      std::uint64_t clock = 1'700'000'000'000;
      for (const std::string& s : devset_sentences()) type_sentence(session, s, clock, ignored);
      vorn_session_free(session);
    }
    vorn_engine_free(engine);
  }
  Samples samples;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    VornEngine* engine = vorn_engine_new(dict_path().c_str(), user.str().c_str());
    const auto t1 = std::chrono::steady_clock::now();
    samples.ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    if (engine == nullptr) {
      state.SkipWithError("no system dictionary");
      break;
    }
    state.PauseTiming();
    vorn_engine_free(engine);
    state.ResumeTiming();
  }
  state.counters["median_ms"] = samples.percentile(0.5) / 1e6;
  state.counters["max_ms"] = samples.max() / 1e6;
}
BENCHMARK(BM_EngineCreate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
