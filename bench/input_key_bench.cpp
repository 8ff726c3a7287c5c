// One key press as the input method handles it: the input-method server
// delivers the event to the input controller, which passes it through the
// engine bridge to the engine, writes marked or committed text into the
// client and updates the candidate window (its bar laid out with Pango
// measuring the text; the headless panel draws nothing). Real sentences
// are typed letter by letter over the system dictionary and committed with
// Space; median, p99 and max of the single key presses are published as
// counters. The goal is p99 under 1 ms.
//
// The dictionary is $VORN_SYSTEM_DICT, else the build's system.vdict.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/temp_dir.h"
#include "bridge/engine_bridge.h"
#include "candidates/candidate_panel.h"
#include "candidates/status_hud_panel.h"
#include "input/app_delegate.h"
#include "input/input_controller.h"
#include "key_events.h"
#include "platform/headless/platform.h"
#include "platform/headless/text_client.h"
#include "typing_samples.h"

namespace {

using namespace vorn::app;
using namespace vorn::bench;

struct KeySamples {
  Samples all;
  Samples letters;
  Samples commits;

  void publish(benchmark::State& state) const {
    state.counters["keys"] = static_cast<double>(all.ns.size());
    state.counters["median_us"] = all.percentile(0.5) / 1000.0;
    state.counters["p99_us"] = all.percentile(0.99) / 1000.0;
    state.counters["max_us"] = all.max() / 1000.0;
    state.counters["letter_median_us"] = letters.percentile(0.5) / 1000.0;
    state.counters["letter_p99_us"] = letters.percentile(0.99) / 1000.0;
    state.counters["commit_median_us"] = commits.percentile(0.5) / 1000.0;
    state.counters["commit_p99_us"] = commits.percentile(0.99) / 1000.0;
  }
};

// The application launched over the headless platform, one client
// connected and active.
class LaunchedInputMethod {
 public:
  explicit LaunchedInputMethod(const std::filesystem::path& root) : platform_(root) {
    platform_.bundle->setResource("system", "vdict", dict_path());
    platform_.bundle->setInfoValue(platform::kInputControllerClassInfoKey,
                                   std::string(VornInputController::className));
    AppDelegate::main();
    server_ = platform_.inputMethodKit->lastServer();
    server_->connect(client_);
    server_->activate(client_);
  }
  ~LaunchedInputMethod() {
    AppDelegate::resetShared();
    VornCandidatePanel::setSettingsSource(nullptr);
    VornCandidatePanel::resetShared();
    StatusHUDPanel::resetShared();
    VornEngineBridge::resetShared();
  }

  bool hasEngine() const { return VornEngineBridge::shared()->hasEngine(); }

  void press(const platform::Event& e, Samples& samples, Samples& all) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(server_->deliver(client_, e));
    const auto t1 = std::chrono::steady_clock::now();
    samples.ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
    all.ns.push_back(samples.ns.back());
  }

  // Types the letters, then Space until nothing is marked.
  void typeSentence(const std::vector<platform::Event>& letters, KeySamples& samples) {
    for (const auto& e : letters) press(e, samples.letters, samples.all);
    for (int i = 0; i < 32 && client_->hasMarkedText(); ++i) press(space_, samples.commits, samples.all);
    client_->clearLog();
    platform_.mainLoop->advance(2);  // badge timers, if any
  }

 private:
  platform::ScopedHeadlessPlatform platform_;
  std::shared_ptr<platform::HeadlessInputMethodServer> server_;
  std::shared_ptr<platform::RecordingTextClient> client_ = std::make_shared<platform::RecordingTextClient>();
  platform::Event space_ = test::keyDown("space");
};

void runTyping(benchmark::State& state, const std::vector<std::string>& sentences) {
  vorn::file::TempDir root;
  LaunchedInputMethod im(root.path());
  if (!im.hasEngine() || sentences.empty()) {
    state.SkipWithError("no system dictionary or no sentences");
    return;
  }
  std::vector<std::vector<platform::Event>> keys;
  for (const auto& s : sentences) keys.push_back(test::typing(s));
  KeySamples samples;
  samples.all.ns.reserve(1 << 16);
  std::size_t next = 0;
  for (auto _ : state) {
    im.typeSentence(keys[next], samples);
    next = (next + 1) % keys.size();
  }
  samples.publish(state);
  state.SetItemsProcessed(static_cast<std::int64_t>(samples.all.ns.size()));
}

void BM_InputKeyDevsetClauses(benchmark::State& state) {
  static const std::vector<std::string> sentences = devset_sentences();
  runTyping(state, sentences);
}
BENCHMARK(BM_InputKeyDevsetClauses)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

void BM_InputKeyLongSentences(benchmark::State& state) {
  static const std::vector<std::string> sentences(std::begin(kLongSentences), std::end(kLongSentences));
  runTyping(state, sentences);
}
BENCHMARK(BM_InputKeyLongSentences)->Unit(benchmark::kMicrosecond)->MinTime(3.0);

}  // namespace
