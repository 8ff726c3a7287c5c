// LatticeDecoder::decode on the real system dictionary, as a key press sees
// it: each call decodes the first N letters of one of eight everyday
// sentences (N = 5, 10, 20, 40), in turn. Variants: the defaults, all fuzzy
// flags, the Xiaohe double-pinyin layout, traditional characters, and a user
// lexicon of 100k learned words. Every call is timed on its own; the counters
// median_us and p99_us give the per-call latency.
//
// Needs system.vdict (VORN_SYSTEM_DICT, else the build directory's); without
// it every benchmark reports an error and measures nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/decoder.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/shuangpin.h"
#include "pinyin/syllable.h"
#include "typing_samples.h"

namespace {

using namespace vorn;

constexpr std::uint64_t kNow = 1'700'000'000'000ULL;
constexpr std::size_t kLearnedWords = 100000;

// Syllables of everyday sentences, each long enough for 40 letters in either
// scheme.
const char* const kSentences[] = {
    "wo shi zhong guo ren wo ai bei jing tian an men tian an men shang tai yang sheng",
    "jin tian tian qi hen hao wo men yi qi qu gong yuan san bu ran hou chi wan fan",
    "zhe ge shu ru fa de su du hen kuai er qie zhun que lv ye fei chang gao ne",
    "wo men zai zhe li xue xi zhong wen bing qie jue de hen you yi si de shi qing",
    "ji suan ji ke xue shi yan jiu xin xi yu ji suan de li lun he ying yong de xue ke",
    "qing ni ba zhe fen wen jian fa song dao wo de you xiang li xie xie ni de bang zhu",
    "ming tian xia wu san dian wo men zai hui yi shi kai hui tao lun xin chan pin de she ji",
    "ta shuo ta xia ge xing qi yao qu shang hai chu chai dan shi hai mei you ding ji piao",
};

std::filesystem::path dict_path() {
  if (const char* env = std::getenv("VORN_SYSTEM_DICT"); env != nullptr && *env != '\0') return env;
  return std::filesystem::path(VORN_BINARY_DIR) / "system.vdict";
}

const SystemDict* dictionary() {
  static const std::unique_ptr<SystemDict> dict = [] {
    auto d = SystemDict::open(dict_path());
    return d ? std::make_unique<SystemDict>(std::move(d).value()) : nullptr;
  }();
  return dict.get();
}

std::vector<std::string> compositions(bool double_pinyin) {
  std::vector<std::string> out;
  for (const char* sentence : kSentences) out.push_back(bench::keys_of(sentence, double_pinyin));
  return out;
}

// 100k learned words (bench::learn_words), learned a day ago.
const UserLexicon& learned_lexicon(const SystemDict& dict) {
  static const std::unique_ptr<UserLexicon> lex = [&dict] {
    auto l = std::make_unique<UserLexicon>();
    bench::learn_words(*l, dict, kLearnedWords, kNow - 86'400'000ULL);
    return l;
  }();
  return *lex;
}

enum class Variant { Default, Fuzzy, DoublePinyin, Traditional, Learned };

void BM_Decode(benchmark::State& state, Variant variant) {
  const SystemDict* dict = dictionary();
  if (dict == nullptr) {
    state.SkipWithError(("no system dictionary at " + dict_path().string()).c_str());
    return;
  }
  const std::size_t letters = static_cast<std::size_t>(state.range(0));
  EngineConfig cfg;
  switch (variant) {
    case Variant::Fuzzy: cfg.fuzzy_flags = 0xfff; break;
    case Variant::DoublePinyin: cfg.pinyin_schema = PinyinSchema::Xiaohe; break;
    case Variant::Traditional: cfg.charset = CharsetMode::Traditional; break;
    default: break;
  }
  static const UserLexicon empty;
  const UserLexicon& lex = variant == Variant::Learned ? learned_lexicon(*dict) : empty;

  std::vector<std::string> inputs;
  for (const std::string& s : compositions(variant == Variant::DoublePinyin)) {
    if (s.size() >= letters) inputs.push_back(s.substr(0, letters));
  }
  if (inputs.empty()) {
    state.SkipWithError("no sentence is long enough");
    return;
  }

  LatticeDecoder decoder;
  std::vector<double> micros;
  std::size_t next = 0;
  std::size_t candidates = 0;
  for (auto _ : state) {
    const std::string& input = inputs[next];
    next = (next + 1) % inputs.size();
    const auto t0 = std::chrono::steady_clock::now();
    DecodeResult r = decoder.decode({input, std::nullopt, *dict, lex, cfg, kNow, false, 0});
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(r);
    candidates += r.candidates.size();
    micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
  std::sort(micros.begin(), micros.end());
  auto at = [&micros](double q) {
    return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * static_cast<double>(micros.size())))];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
  state.counters["candidates"] = static_cast<double>(candidates) / static_cast<double>(micros.size());
}

// Input that no syllable reads to its end ("zhong" mistyped as "zhng",
// every 39 letters), so typo correction runs over every window of it: the
// first N letters.
void BM_DecodeUnreachable(benchmark::State& state) {
  const SystemDict* dict = dictionary();
  if (dict == nullptr) {
    state.SkipWithError(("no system dictionary at " + dict_path().string()).c_str());
    return;
  }
  std::string input;
  while (input.size() < static_cast<std::size_t>(state.range(0))) input += "woshizhongguorenwoaiwodezuguozhnghuaren";
  input.resize(static_cast<std::size_t>(state.range(0)));
  static const UserLexicon empty;
  const EngineConfig cfg;
  LatticeDecoder decoder;
  for (auto _ : state) {
    DecodeResult r = decoder.decode({input, std::nullopt, *dict, empty, cfg, kNow, false, 0});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DecodeUnreachable)->Arg(40)->Arg(160)->Unit(benchmark::kMicrosecond);

#define VORN_DECODE_BENCH(name, variant) \
  BENCHMARK_CAPTURE(BM_Decode, name, variant)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond)

VORN_DECODE_BENCH(defaults, Variant::Default);
VORN_DECODE_BENCH(all_fuzzy, Variant::Fuzzy);
VORN_DECODE_BENCH(xiaohe, Variant::DoublePinyin);
VORN_DECODE_BENCH(traditional, Variant::Traditional);
VORN_DECODE_BENCH(learned_100k, Variant::Learned);

}  // namespace
