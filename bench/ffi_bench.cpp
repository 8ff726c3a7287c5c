// The engine as a front end sees it, through the C interface and the real
// dictionary: the time of each vorn_session_process_key call while real
// sentences are typed key by key and committed with Space, the time to
// create an engine, and to start one and type a first key in a new process.
//
// BM_TypingKeys/<setup> types the development set's clauses and help-page
// sentences (data/devset/clauses.tsv, gnome_help.tsv) in one of the setups
// below, twice over from a fresh engine, and publishes the median, p99 and
// max of the single calls (each key's lesser time of the two runs: a stall
// of the machine seldom strikes the same key twice) as counters, with the
// first run's p99 and max beside them, and the slowest of the runs' first
// keys, each typed into an engine created just before. It prints the slowest keys (what
// had been typed, the key, its times).
//
// The dictionary is $VORN_SYSTEM_DICT, else the build's system.vdict. Peak
// memory of a process typing 1,000 sentences is measured by vorn-type
// --type-file (see the README).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/temp_dir.h"
#include "dict/user_lexicon_files.h"
#include "typing_samples.h"
#include "vorn_engine.h"

namespace {

using vorn::file::TempDir;
using namespace vorn::bench;

// The typing setups: the settings written through the C interface, the
// layout the sentences are typed in, and whether the user lexicon starts
// with 100,000 learned words.
struct Setup {
  const char* name;
  const char* settings_json;  // nullptr: the defaults
  bool xiaohe;
  bool learned;
};

constexpr std::size_t kLearnedWords = 100000;

constexpr std::array<Setup, 5> kSetups = {{
    {"default", nullptr, false, false},
    {"all_fuzzy", R"({"fuzzy_flags":4095})", false, false},
    {"xiaohe", R"({"pinyin_schema":"xiaohe"})", true, false},
    {"traditional", R"({"charset":"traditional"})", false, false},
    {"learned_100k", nullptr, false, true},
}};

// Slowest keys listed per setup.
constexpr std::size_t kWorstShown = 8;
// Runs over the sentences per setup.
constexpr int kRuns = 2;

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

constexpr std::uint32_t kSpaceCode = 0x31;

// Nanoseconds one call to vorn_session_process_key takes.
double timed_key(VornSession* session, const VornKeyEvent& e, VornKeyResult& r) {
  const auto t0 = std::chrono::steady_clock::now();
  vorn_session_process_key(session, &e, &r);
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::nano>(t1 - t0).count();
}

bool has_preedit(const VornKeyResult& r) { return r.preedit_text != nullptr && r.preedit_text[0] != '\0'; }

// One timed key: the sentence it belongs to and how many of its keys had
// been typed before it (the whole sentence for a Space).
struct KeyTime {
  double ns = 0;
  std::uint32_t sentence = 0;
  std::uint32_t typed = 0;
  bool space = false;
};

double percentile(const std::vector<double>& ns, double p) { return Samples{ns}.percentile(p); }

// Every key of a run, in typing order.
struct TypingRun {
  std::vector<KeyTime> keys;
  std::vector<double> first_ns;  // merged runs: the first run's times

  std::vector<double> all_ns() const { return times([](const KeyTime&) { return true; }); }
  // Times of the Space keys (true) or of the letters (false).
  std::vector<double> ns_where(bool space) const {
    return times([space](const KeyTime& k) { return k.space == space; });
  }
  // Keeps each key's lesser time. The runs type the same keys: the engine's
  // answers depend on nothing but the keys and their timestamps.
  void merge_least(const TypingRun& run) {
    if (keys.empty()) {
      keys = run.keys;
      first_ns = run.all_ns();
      return;
    }
    for (std::size_t i = 0; i < keys.size() && i < run.keys.size(); ++i) keys[i].ns = std::min(keys[i].ns, run.keys[i].ns);
  }

 private:
  template <typename Pred>
  std::vector<double> times(Pred pred) const {
    std::vector<double> out;
    for (const KeyTime& k : keys)
      if (pred(k)) out.push_back(k.ns);
    return out;
  }
};

// Types the sentence's keys, then Space until everything is committed.
void type_sentence(VornSession* session, std::string_view keys, std::uint32_t sentence, std::uint64_t& clock,
                   TypingRun& run) {
  VornKeyResult r{};
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const double ns = timed_key(session, key_event(0x00, keys[i], clock), r);
    run.keys.push_back({ns, sentence, static_cast<std::uint32_t>(i), false});
  }
  for (int i = 0; i < 32 && has_preedit(r); ++i) {
    const double ns = timed_key(session, key_event(kSpaceCode, ' ', clock), r);
    run.keys.push_back({ns, sentence, static_cast<std::uint32_t>(keys.size()), true});
  }
}

// An engine over the real dictionary and a fresh user directory, in one
// setup; with 100k learned words, their snapshot is written to the
// directory before the engine reads it.
class SetupEngine {
 public:
  explicit SetupEngine(const Setup& setup) {
    if (setup.learned && !write_learned_snapshot()) return;
    engine_ = vorn_engine_new(dict_path().c_str(), user_.str().c_str());
    if (engine_ != nullptr && setup.settings_json != nullptr &&
        !vorn_engine_set_config_json(engine_, setup.settings_json)) {
      vorn_engine_free(engine_);
      engine_ = nullptr;
    }
    // The first key follows creation at once: nothing the engine does
    // after creation may hold it up.
  }
  ~SetupEngine() { vorn_engine_free(engine_); }
  SetupEngine(const SetupEngine&) = delete;
  SetupEngine& operator=(const SetupEngine&) = delete;

  VornEngine* get() const { return engine_; }

 private:
  bool write_learned_snapshot() {
    auto dict = vorn::SystemDict::open(dict_path());
    if (!dict) return false;
    vorn::UserLexicon lexicon;
    learn_words(lexicon, dict.value(), kLearnedWords, 1'699'900'000'000);
    return vorn::user_lexicon::write_snapshot_atomic(user_.path(), lexicon.to_snapshot(kLearnedWords)).ok();
  }

  TempDir user_;
  VornEngine* engine_ = nullptr;
};

std::vector<std::string> sentences_of(const Setup& setup) {
  std::vector<std::string> out;
  for (const char* file : {"clauses", "gnome_help"}) {
    for (const std::string& syllables : devset_syllables(file)) {
      std::string keys = keys_of(syllables, setup.xiaohe);
      if (!keys.empty()) out.push_back(std::move(keys));
    }
  }
  return out;
}

void report_worst(const Setup& setup, const std::vector<std::string>& sentences, const TypingRun& run) {
  std::vector<std::size_t> order(run.keys.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const std::size_t shown = std::min(kWorstShown, order.size());
  const auto slower = [&run](std::size_t a, std::size_t b) { return run.keys[a].ns > run.keys[b].ns; };
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(), slower);
  std::fprintf(stderr, "slowest keys, %s (ms, the least of %d runs; then the first run's):\n", setup.name, kRuns);
  for (std::size_t i = 0; i < shown; ++i) {
    const KeyTime& k = run.keys[order[i]];
    const std::string& s = sentences[k.sentence];
    const std::string typed = s.substr(0, k.typed);
    const std::string key = k.space ? "Space" : std::string(1, s[k.typed]);
    std::fprintf(stderr, "  %7.3f %7.3f  %s + %s (%zu letters)\n", k.ns / 1e6, run.first_ns[order[i]] / 1e6,
                 typed.c_str(), key.c_str(), typed.size() + (k.space ? 0 : 1));
  }
}

// Types every sentence in the setup of state.range(0), kRuns times over,
// each time from a new engine and user directory, and keeps each key's
// least time: a machine stall rarely hits the same key in every run.
void BM_TypingKeys(benchmark::State& state) {
  const Setup& setup = kSetups[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(setup.name);
  const std::vector<std::string> sentences = sentences_of(setup);
  TypingRun best;
  double first_key_ns = 0;  // the slowest first key of a fresh engine
  for (auto _ : state) {
    for (int i = 0; i < kRuns; ++i) {
      SetupEngine engine(setup);
      if (engine.get() == nullptr || sentences.empty()) {
        state.SkipWithError("no system dictionary or no sentences");
        return;
      }
      VornSession* session = vorn_session_new(engine.get());
      TypingRun run;
      std::uint64_t clock = 1'700'000'000'000;
      for (std::size_t k = 0; k < sentences.size(); ++k)
        type_sentence(session, sentences[k], static_cast<std::uint32_t>(k), clock, run);
      vorn_session_free(session);
      if (!run.keys.empty()) first_key_ns = std::max(first_key_ns, run.keys.front().ns);
      best.merge_least(run);
    }
  }
  const auto us = [](const std::vector<double>& ns, double p) { return percentile(ns, p) / 1000.0; };
  state.counters["keys"] = static_cast<double>(best.keys.size());
  state.counters["median_us"] = us(best.all_ns(), 0.5);
  state.counters["p99_us"] = us(best.all_ns(), 0.99);
  state.counters["max_us"] = us(best.all_ns(), 1.0);
  state.counters["first_run_p99_us"] = us(best.first_ns, 0.99);
  state.counters["first_run_max_us"] = us(best.first_ns, 1.0);
  state.counters["first_key_us"] = first_key_ns / 1000.0;
  state.counters["commit_p99_us"] = us(best.ns_where(true), 0.99);
  state.SetItemsProcessed(static_cast<std::int64_t>(best.keys.size()) * kRuns);
  report_worst(setup, sentences, best);
}
BENCHMARK(BM_TypingKeys)->DenseRange(0, kSetups.size() - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// vorn_engine_new over the real dictionary: with an empty user directory
// (arg 0), and over a user lexicon that learned the development set (arg 1).
void BM_EngineCreate(benchmark::State& state) {
  TempDir user;
  if (state.range(0) == 1) {
    VornEngine* engine = vorn_engine_new(dict_path().c_str(), user.str().c_str());
    if (engine != nullptr) {
      VornSession* session = vorn_session_new(engine);
      TypingRun ignored;
      std::uint64_t clock = 1'700'000'000'000;
      for (const std::string& s : devset_sentences()) type_sentence(session, s, 0, clock, ignored);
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

// Runs start_probe over the dictionary and an empty user directory of its
// own: its two figures (milliseconds) and the process's whole time, from
// spawning it to its end. False when it could not be run or failed.
struct ProbeRun {
  double start_ms = 0;
  double first_key_ms = 0;
  double process_ms = 0;
};

bool run_probe(ProbeRun& run) {
  TempDir user;
  const std::string dict = dict_path();
  const std::string user_dir = user.str();
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(VORN_START_PROBE), const_cast<char*>(dict.c_str()),
                  const_cast<char*>(user_dir.c_str()), nullptr};
  const auto t0 = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, VORN_START_PROBE, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; spawned == 0 && (n = ::read(out[0], buf, sizeof buf)) != 0;) {
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
    else if (errno != EINTR) break;
  }
  ::close(out[0]);
  int status = 0;
  if (spawned != 0 || ::waitpid(pid, &status, 0) != pid) return false;
  run.process_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
         std::sscanf(text.c_str(), "%lf %lf", &run.start_ms, &run.first_key_ms) == 2;
}

// The engine's start in a new process, as a front end starting up meets it:
// engine creation (with a session for a client) plus the first key, timed
// inside a fresh process each iteration (counters, median of the
// iterations: start_key_ms the two together, start_ms and first_key_ms
// each; process_ms the whole process, its start and end included). The
// iteration's own time is the whole process.
void BM_StartInNewProcess(benchmark::State& state) {
  Samples both, start, key, process;
  for (auto _ : state) {
    ProbeRun run;
    if (!run_probe(run)) {
      state.SkipWithError("start_probe failed (no system dictionary?)");
      break;
    }
    both.ns.push_back(run.start_ms + run.first_key_ms);
    start.ns.push_back(run.start_ms);
    key.ns.push_back(run.first_key_ms);
    process.ns.push_back(run.process_ms);
  }
  state.counters["start_key_ms"] = both.percentile(0.5);
  state.counters["start_key_max_ms"] = both.max();
  state.counters["start_ms"] = start.percentile(0.5);
  state.counters["first_key_ms"] = key.percentile(0.5);
  state.counters["process_ms"] = process.percentile(0.5);
}
BENCHMARK(BM_StartInNewProcess)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
