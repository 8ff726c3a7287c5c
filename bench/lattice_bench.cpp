// Lattice building, as done on every key press: full pinyin over prefixes of
// a real sentence, with every fuzzy sound, through the typo path, in double
// pinyin and on the numeric keypad.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "pinyin/lattice.h"

namespace {

using namespace vorn;

// 我是中国人我爱我的祖国中华人民共和国万岁, typed without separators.
constexpr std::string_view kSentence = "woshizhongguorenwoaiwodezuguozhonghuarenmingongheguowansui";
// The first 40 letters with "zhong" mistyped as "zhng": nothing reads the
// input to its end, so every window goes to typo correction.
constexpr std::string_view kTypoSentence = "woshizhongguorenwoaiwodezuguozhnghuaren";
// The same 20 syllables in Xiaohe double pinyin (40 keys).
constexpr std::string_view kXiaohe = "wouivsgorfwoaiwodezugovshxrfmbgshegowjsv";
// The first 40 letters of kSentence on the numeric keypad.
constexpr std::string_view kKeypad = "9674494664486736962496339848694664482736";

void report(benchmark::State& state, const SyllableLattice& lat) {
  state.counters["edges"] = static_cast<double>(lat.edges.size());
  state.counters["initials"] = static_cast<double>(lat.initial_edges.size());
}

void BM_FullPinyin(benchmark::State& state) {
  const std::string input(kSentence.substr(0, static_cast<std::size_t>(state.range(0))));
  SyllableLattice lat;
  for (auto _ : state) {
    lat = lattice::build_syllable_lattice_with_options(input, PinyinSchema::FullPinyin, 0,
                                                       lattice::kOptionTypoCorrection);
    benchmark::DoNotOptimize(lat.edges.data());
  }
  report(state, lat);
}
BENCHMARK(BM_FullPinyin)->Arg(5)->Arg(10)->Arg(20)->Arg(40);

void BM_FullPinyinAllFuzzy(benchmark::State& state) {
  const std::string input(kSentence.substr(0, static_cast<std::size_t>(state.range(0))));
  SyllableLattice lat;
  for (auto _ : state) {
    lat = lattice::build_syllable_lattice_with_options(input, PinyinSchema::FullPinyin, FuzzyFlags::kAll,
                                                       lattice::kOptionTypoCorrection);
    benchmark::DoNotOptimize(lat.edges.data());
  }
  report(state, lat);
}
BENCHMARK(BM_FullPinyinAllFuzzy)->Arg(10)->Arg(40);

void BM_FullPinyinTypoPath(benchmark::State& state) {
  const std::string input(kTypoSentence);
  SyllableLattice lat;
  for (auto _ : state) {
    lat = lattice::build_syllable_lattice_with_options(input, PinyinSchema::FullPinyin, 0,
                                                       lattice::kOptionTypoCorrection);
    benchmark::DoNotOptimize(lat.edges.data());
  }
  report(state, lat);
}
BENCHMARK(BM_FullPinyinTypoPath);

void BM_DoublePinyinXiaohe(benchmark::State& state) {
  const std::string input(kXiaohe.substr(0, static_cast<std::size_t>(state.range(0))));
  SyllableLattice lat;
  for (auto _ : state) {
    lat = lattice::build_syllable_lattice_with_options(input, PinyinSchema::Xiaohe, 0, lattice::kOptionTypoCorrection);
    benchmark::DoNotOptimize(lat.edges.data());
  }
  report(state, lat);
}
BENCHMARK(BM_DoublePinyinXiaohe)->Arg(10)->Arg(40);

void BM_Keypad(benchmark::State& state) {
  const std::string input(kKeypad.substr(0, static_cast<std::size_t>(state.range(0))));
  SyllableLattice lat;
  for (auto _ : state) {
    lat = lattice::keypad_digits_to_lattice(input, 0);
    benchmark::DoNotOptimize(lat.edges.data());
  }
  report(state, lat);
}
BENCHMARK(BM_Keypad)->Arg(10)->Arg(40);

// A long composition typed a byte at a time into one kept lattice and
// scratch, as a decoder does: one iteration builds every prefix in turn.
void type_along(benchmark::State& state, const std::string& text) {
  SyllableLattice lat;
  lattice::BuildScratch scratch;
  for (auto _ : state) {
    for (std::size_t k = 1; k <= text.size(); ++k) {
      lattice::build_syllable_lattice_into(lat, std::string_view(text).substr(0, k), PinyinSchema::FullPinyin, 0,
                                           lattice::kOptionTypoCorrection, scratch);
      benchmark::DoNotOptimize(lat.edges.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  report(state, lat);
}

// `length` bytes drawn from `alphabet` by a fixed generator.
std::string drawn(std::string_view alphabet, std::size_t length) {
  std::string s(length, 'a');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1664525u + 1013904223u;
    c = alphabet[(x >> 16) % alphabet.size()];
  }
  return s;
}

void BM_TypeSentence(benchmark::State& state) { type_along(state, std::string(kSentence)); }
BENCHMARK(BM_TypeSentence);

// Random letters: reading stops after a few, and every window past that
// goes to typo correction.
void BM_TypeRandomLetters(benchmark::State& state) {
  type_along(state, drawn("abcdefghijklmnopqrstuvwxyz", 200));
}
BENCHMARK(BM_TypeRandomLetters);

// What the session fuzzer types: letters with apostrophes, digits and
// punctuation.
void BM_TypeFuzzText(benchmark::State& state) {
  type_along(state, drawn("nihaomxszguwevVNH';1234690.,-=fFrqjdyl", 200));
}
BENCHMARK(BM_TypeFuzzText);

void BM_FormatPreedit(benchmark::State& state) {
  const std::string raw(kSentence.substr(0, 40));
  const std::vector<ByteSpan> spans = {{0, 2},   {2, 5},   {5, 10},  {10, 13}, {13, 16}, {16, 18}, {18, 20},
                                       {20, 22}, {22, 24}, {24, 26}, {26, 29}, {29, 34}, {34, 37}, {37, 40}};
  for (auto _ : state) benchmark::DoNotOptimize(lattice::format_preedit(raw, spans).text);
}
BENCHMARK(BM_FormatPreedit);

}  // namespace
