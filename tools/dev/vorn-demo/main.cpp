// Shows what the engine can do so far: typed pinyin (or keypad digits) turned
// into its syllable lattice.
//
//   vorn-demo [--schema N] [--keypad] [--fuzzy BITS] [--no-typo] [INPUT]
//
// N is 0 (full pinyin, the default) or 1-5 (xiaohe, ziranma, sogou,
// microsoft, zhineng_abc); BITS fuzzy-sound flags such as 0x81 or
// "Z_ZH | AN_ANG".
#include <cstdio>
#include <string>
#include <string_view>

#include "base/number.h"
#include "pinyin/fuzzy.h"
#include "pinyin/lattice.h"
#include "pinyin/shuangpin.h"
#include "pinyin/syllable.h"

namespace {

using namespace vorn;

// Names each lattice edge kind for the table; a value outside the four listed kinds prints "?".
const char* kind_name(SyllableEdgeKind k) {
  switch (k) {
    case SyllableEdgeKind::Exact: return "exact";
    case SyllableEdgeKind::Fuzzy: return "fuzzy";
    case SyllableEdgeKind::Incomplete: return "incomplete";
    case SyllableEdgeKind::Typo: return "typo";
  }
  return "?";
}

// Prints the one-line usage to standard error and returns exit code 2.
int usage() {
  std::fprintf(stderr, "usage: vorn-demo [--schema 0-5] [--keypad] [--fuzzy BITS] [--no-typo] [INPUT]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input;
  bool have_input = false;
  std::uint8_t schema = 0;
  bool keypad = false;
  std::uint32_t fuzzy = 0;
  // Typo correction is on by default; --no-typo clears every option bit.
  std::uint8_t options = lattice::kOptionTypoCorrection;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--keypad") {
      keypad = true;
    } else if (arg == "--no-typo") {
      options = 0;
    } else if (arg == "--schema" && i + 1 < argc) {
      const auto v = number::parse_unsigned<std::uint8_t>(argv[++i]);
      // Only schemas 0 to 5 are accepted.
      if (!v || *v > 5) return usage();
      schema = *v;
    } else if (arg == "--fuzzy" && i + 1 < argc) {
      const auto v = fuzzy::parse(argv[++i]);  // "0x81" or "Z_ZH | AN_ANG"
      if (!v) return usage();
      fuzzy = v->bits;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else {
      // A later non-option argument replaces the earlier input.
      input = arg;
      have_input = true;
    }
  }
  // Without an input, a sample is used: keypad digits when --keypad is set, letters otherwise.
  if (!have_input) input = keypad ? "9674494664486736" : "woshizhongguoren";  // the same words on the keypad

  // The keypad path ignores the schema and the typo option and uses only the fuzzy flags.
  const SyllableLattice lat = keypad ? lattice::keypad_digits_to_lattice(input, FuzzyFlags(fuzzy))
                                     : lattice::build_syllable_lattice_with_options(
                                           input, static_cast<PinyinSchema>(schema), FuzzyFlags(fuzzy), options);
  const std::string_view scheme =
      keypad ? std::string_view("keypad") : shuangpin::schema_name(static_cast<PinyinSchema>(schema));
  // The input text and its length are printed as the lattice reports them, not as they were typed.
  std::printf("input: \"%s\" (%zu bytes, %.*s", lat.input.c_str(), lat.input_len, static_cast<int>(scheme.size()),
              scheme.data());
  if (fuzzy != 0) std::printf(", fuzzy %s", fuzzy::to_string(FuzzyFlags(fuzzy)).c_str());
  std::printf(")\n");
  // Input longer than kMaxInputBytes is reported as refused, yet whatever the lattice holds is
  // still printed below.
  if (input.size() > lattice::kMaxInputBytes) std::printf("input too long: refused\n");

  std::printf("syllable edges: %zu\n", lat.edges.size());
  std::printf("  %-9s %-8s %7s  %s\n", "span", "syllable", "penalty", "kind");
  for (const SyllableEdge& e : lat.edges) {
    const std::string span = std::to_string(e.start) + ".." + std::to_string(e.end);
    const std::string_view text = syllable::text_of(e.syllable);
    std::printf("  %-9s %-8.*s %7d  %s\n", span.c_str(), static_cast<int>(text.size()), text.data(), e.penalty,
                kind_name(e.kind));
  }
  std::printf("initial edges: %zu\n", lat.initial_edges.size());
  for (const InitialEdge& e : lat.initial_edges) {
    const std::string span = std::to_string(e.start) + ".." + std::to_string(e.end);
    std::printf("  %-9s %c        %7u\n", span.c_str(), static_cast<char>(e.letter), e.penalty);
  }
  if (!lat.apostrophes.empty()) {
    std::printf("apostrophes at:");
    for (auto a : lat.apostrophes) std::printf(" %u", a);
    std::printf("\n");
  }

  // One reading, greedily: at each position the cheapest edge, the longest of
  // equally cheap ones.
  std::vector<ByteSpan> spans;
  std::string reading;
  std::size_t pos = 0;
  // Greedy walk: at pos it takes the edge with the lowest penalty, and among equal penalties the
  // one that ends furthest. With edges 0..2 and 0..3, both at penalty 0, it takes 0..3. A position
  // where no edge starts is skipped one byte at a time.
  while (pos < lat.input_len) {
    const SyllableEdge* pick = nullptr;
    for (const SyllableEdge& e : lat.edges)
      if (e.start == pos && (pick == nullptr || e.penalty < pick->penalty ||
                             (e.penalty == pick->penalty && e.end > pick->end)))
        pick = &e;
    if (pick == nullptr) {
      ++pos;
      continue;
    }
    spans.push_back(ByteSpan{pick->start, pick->end});
    if (!reading.empty()) reading.push_back(' ');
    reading.append(syllable::text_of(pick->syllable));
    pos = pick->end;
  }
  std::printf("cheapest greedy reading: %s\n", reading.c_str());
  // The pre-edit is formatted from the spans chosen by the greedy walk.
  std::printf("pre-edit: %s\n", lattice::format_preedit(lat.input, spans).text.c_str());
  return 0;
}
