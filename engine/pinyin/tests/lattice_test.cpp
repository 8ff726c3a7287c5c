// Tests of the syllable lattice and the preedit's spans.
#include "pinyin/lattice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "base/utf8.h"
#include "pinyin/fuzzy.h"
#include "pinyin/shuangpin.h"
#include "pinyin/syllable.h"
#include "pinyin/typo.h"

namespace vorn {
namespace {

using Kind = SyllableEdgeKind;
using Spans = std::vector<ByteSpan>;

static_assert(offsetof(SyllableEdge, start) == 0 && offsetof(SyllableEdge, end) == 2 &&
              offsetof(SyllableEdge, syllable) == 4 && offsetof(SyllableEdge, penalty) == 6 &&
              offsetof(SyllableEdge, kind) == 8);
static_assert(offsetof(InitialEdge, start) == 0 && offsetof(InitialEdge, end) == 2 &&
              offsetof(InitialEdge, penalty) == 4 && offsetof(InitialEdge, letter) == 6);
static_assert(static_cast<int>(Kind::Exact) == 0 && static_cast<int>(Kind::Fuzzy) == 1 &&
              static_cast<int>(Kind::Incomplete) == 3 && static_cast<int>(Kind::Typo) == 4);

SyllableId sid(std::string_view text) {
  const auto id = syllable::lookup_exact(text);
  EXPECT_TRUE(id.has_value()) << text;
  return id.value_or(0);
}

// An edge written with the syllable's spelling, for readable expectations.
struct E {
  int start;
  int end;
  std::string_view text;
  int penalty;
  Kind kind;
};

SyllableEdge edge(const E& e) {
  return SyllableEdge{static_cast<std::uint16_t>(e.start), static_cast<std::uint16_t>(e.end), sid(e.text),
                      static_cast<std::int16_t>(e.penalty), e.kind, 0};
}

std::vector<SyllableEdge> edges(std::initializer_list<E> list) {
  std::vector<SyllableEdge> out;
  for (const E& e : list) out.push_back(edge(e));
  return out;
}

InitialEdge initial(int start, int end, int penalty, char letter) {
  return InitialEdge{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end),
                     static_cast<std::uint16_t>(penalty), static_cast<std::uint8_t>(letter), 0};
}

std::string show(const SyllableEdge& e) {
  return std::to_string(e.start) + ".." + std::to_string(e.end) + " " + std::string(syllable::text_of(e.syllable)) +
         " " + std::to_string(e.penalty) + " k" + std::to_string(static_cast<int>(e.kind));
}

std::string show(const std::vector<SyllableEdge>& list) {
  std::string s;
  for (const auto& e : list) s += show(e) + "; ";
  return s;
}

std::string show(const std::vector<InitialEdge>& list) {
  std::string s;
  for (const auto& e : list)
    s += std::to_string(e.start) + ".." + std::to_string(e.end) + " " + static_cast<char>(e.letter) + " " +
         std::to_string(e.penalty) + "; ";
  return s;
}

const SyllableEdge* find(const SyllableLattice& lat, int start, int end, std::string_view text) {
  for (const auto& e : lat.edges)
    if (e.start == start && e.end == end && e.syllable == sid(text)) return &e;
  return nullptr;
}

std::vector<SyllableEdge> of_kind(const SyllableLattice& lat, Kind kind) {
  std::vector<SyllableEdge> out;
  for (const auto& e : lat.edges)
    if (e.kind == kind) out.push_back(e);
  return out;
}

// What every lattice must satisfy, whatever the input.
void expect_invariants(const SyllableLattice& lat, std::string_view raw, bool keypad) {
  ASSERT_EQ(lat.is_keypad, keypad);
  if (raw.size() > lattice::kMaxInputBytes) {
    EXPECT_TRUE(lat.input.empty());
    EXPECT_TRUE(lat.edges.empty());
    EXPECT_TRUE(lat.initial_edges.empty());
    EXPECT_TRUE(lat.apostrophes.empty());
    EXPECT_EQ(lat.input_len, 0u);
    return;
  }
  ASSERT_EQ(lat.input_len, raw.size());
  ASSERT_EQ(lat.input.size(), raw.size());
  std::vector<std::uint16_t> apostrophes;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char want = (!keypad && raw[i] >= 'A' && raw[i] <= 'Z') ? static_cast<char>(raw[i] + 32) : raw[i];
    ASSERT_EQ(lat.input[i], want) << i;
    if (raw[i] == '\'') apostrophes.push_back(static_cast<std::uint16_t>(i));
  }
  EXPECT_EQ(lat.apostrophes, apostrophes);
  for (std::size_t i = 0; i < lat.edges.size(); ++i) {
    const SyllableEdge& e = lat.edges[i];
    ASSERT_LT(e.start, e.end) << show(e);
    ASSERT_LE(e.end, lat.input_len) << show(e);
    ASSERT_TRUE(syllable::is_valid_id(e.syllable)) << show(e);
    ASSERT_NE(static_cast<int>(e.kind), 2);
    ASSERT_LE(static_cast<int>(e.kind), 4);
    for (std::size_t q = e.start; q < e.end; ++q) ASSERT_NE(lat.input[q], '\'') << show(e);
    if (i == 0) continue;
    const SyllableEdge& d = lat.edges[i - 1];
    ASSERT_FALSE(d.start == e.start && d.end == e.end && d.syllable == e.syllable) << show(e);
    if (keypad) {
      ASSERT_LT(std::tie(d.start, d.end, d.syllable), std::tie(e.start, e.end, e.syllable)) << show(e);
    } else {
      ASSERT_LE(d.start, e.start);
      if (d.start == e.start) {
        const int sd = d.end - d.start, se = e.end - e.start;
        ASSERT_GE(sd, se);
        if (sd == se) {
          ASSERT_LT(std::tie(d.penalty, d.syllable), std::tie(e.penalty, e.syllable));
        }
      }
    }
  }
  for (const InitialEdge& e : lat.initial_edges) {
    ASSERT_LT(e.start, e.end);
    ASSERT_LE(e.end, lat.input_len);
    ASSERT_TRUE(e.letter >= 'a' && e.letter <= 'z');
  }
}

// ---------------------------------------------------------------------------
// Full pinyin, whole lattices.

struct FullCase {
  const char* input;
  std::uint32_t fuzzy;
  std::vector<E> edges;
  std::vector<InitialEdge> initials;
};

TEST(LatticeFullPinyin, WholeLattices) {
  const Kind X = Kind::Exact, F = Kind::Fuzzy;
  const std::vector<FullCase> cases = {
      {"", 0, {}, {}},
      // xia and xian cover position 2, so a and an after the vowel i cost 220
      // more; n at 3 is not a syllable in a 4-byte input; i gives no initial.
      {"xian", 0,
       {{0, 4, "xian", 0, X}, {0, 3, "xia", 0, X}, {0, 2, "xi", 0, X}, {2, 4, "an", 220, X}, {2, 3, "a", 220, X}},
       {initial(0, 1, 420, 'x'), initial(2, 3, 420, 'a'), initial(3, 4, 420, 'n')}},
      // An apostrophe splits the input and shields the vowel boundary; the
      // whole input normalises to xian, so no incomplete edges.
      {"xi'an", 0,
       {{0, 2, "xi", 0, X}, {3, 5, "an", 0, X}, {3, 4, "a", 0, X}},
       {initial(0, 1, 420, 'x'), initial(3, 4, 420, 'a'), initial(4, 5, 420, 'n')}},
      {"XI'AN", 0,
       {{0, 2, "xi", 0, X}, {3, 5, "an", 0, X}, {3, 4, "a", 0, X}},
       {initial(0, 1, 420, 'x'), initial(3, 4, 420, 'a'), initial(4, 5, 420, 'n')}},
      // No syllable starts at 1, so v stands for y there.
      {"lve", 0,
       {{0, 3, "lve", 0, X}, {0, 2, "lv", 0, X}, {2, 3, "e", 220, X}},
       {initial(0, 1, 420, 'l'), initial(1, 2, 520, 'y'), initial(2, 3, 420, 'e')}},
      // lue and jv are found through their normalised forms lve and ju.
      {"lue", 0,
       {{0, 3, "lve", 0, X}, {0, 2, "lu", 0, X}, {2, 3, "e", 220, X}},
       {initial(0, 1, 420, 'l'), initial(2, 3, 420, 'e')}},
      {"jv", 0, {{0, 2, "ju", 0, X}}, {initial(0, 1, 420, 'j'), initial(1, 2, 520, 'y')}},
      // Only letters are read: no edge covers the tone digit, though ni3
      // would normalise to ni.
      {"ni3", 0, {{0, 2, "ni", 0, X}}, {initial(0, 1, 420, 'n')}},
      // The nasals stand alone in inputs of at most 2 bytes.
      {"ng", 0, {{0, 2, "ng", 0, X}, {0, 1, "n", 0, X}}, {initial(0, 1, 420, 'n'), initial(1, 2, 420, 'g')}},
      {"mm", 0, {{0, 1, "m", 0, X}, {1, 2, "m", 0, X}}, {initial(0, 1, 420, 'm'), initial(1, 2, 420, 'm')}},
      // Fuzzy alternatives at 160, ordered by syllable among equal spans.
      {"zan", 0x1 | 0x80,
       {{0, 3, "zan", 0, X},
        {0, 3, "zhan", 160, F},
        {0, 3, "zhang", 160, F},
        {0, 3, "zang", 160, F},
        {0, 2, "za", 0, X},
        {0, 2, "zha", 160, F},
        {1, 3, "an", 0, X},
        {1, 3, "ang", 160, F},
        {1, 2, "a", 0, X}},
       {initial(0, 1, 420, 'z'), initial(1, 2, 420, 'a'), initial(2, 3, 420, 'n')}},
      // The vowel boundary raises fuzzy edges too: ang at 160 + 220.
      {"xian", 0x80 | 0x400,
       {{0, 4, "xian", 0, X},
        {0, 4, "xiang", 160, F},
        {0, 3, "xia", 0, X},
        {0, 2, "xi", 0, X},
        {2, 4, "an", 220, X},
        {2, 4, "ang", 380, F},
        {2, 3, "a", 220, X}},
       {initial(0, 1, 420, 'x'), initial(2, 3, 420, 'a'), initial(3, 4, 420, 'n')}},
      {"zhi", 0, {{0, 3, "zhi", 0, X}}, {initial(0, 2, 320, 'z'), initial(0, 1, 420, 'z'), initial(1, 2, 420, 'h')}},
      {"woa", 0,
       {{0, 2, "wo", 0, X}, {1, 2, "o", 0, X}, {2, 3, "a", 0, X}},
       {initial(0, 1, 420, 'w'), initial(1, 2, 420, 'o'), initial(2, 3, 420, 'a')}},
  };
  for (const FullCase& c : cases) {
    SCOPED_TRACE(c.input);
    const SyllableLattice lat =
        lattice::build_syllable_lattice_with_options(c.input, PinyinSchema::FullPinyin, c.fuzzy, 1);
    std::vector<SyllableEdge> want;
    for (const E& e : c.edges) want.push_back(edge(e));
    EXPECT_EQ(lat.edges, want) << "got: " << show(lat.edges) << "\nwant: " << show(want);
    EXPECT_EQ(lat.initial_edges, c.initials) << show(lat.initial_edges);
    EXPECT_FALSE(lat.is_keypad);
    expect_invariants(lat, c.input, false);
  }
}

TEST(LatticeFullPinyin, EmptyInput) {
  for (std::uint8_t options : {0, 1}) {
    const SyllableLattice lat =
        lattice::build_syllable_lattice_with_options("", PinyinSchema::FullPinyin, 0xfff, options);
    EXPECT_TRUE(lat.edges.empty());
    EXPECT_TRUE(lat.initial_edges.empty());
    EXPECT_TRUE(lat.apostrophes.empty());
    EXPECT_EQ(lat.input_len, 0u);
  }
  const SyllableLattice keypad = lattice::keypad_digits_to_lattice("", 0);
  EXPECT_TRUE(keypad.edges.empty() && keypad.initial_edges.empty() && keypad.is_keypad && keypad.input_len == 0);
}

TEST(LatticeFullPinyin, UnfinishedZhGivesDigraphAndIncompleteEdges) {
  const SyllableLattice lat = lattice::build_syllable_lattice("zh", PinyinSchema::FullPinyin, 0);
  EXPECT_EQ(lat.initial_edges,
            (std::vector<InitialEdge>{initial(0, 2, 320, 'z'), initial(0, 1, 420, 'z'), initial(1, 2, 420, 'h')}));
  std::vector<SyllableEdge> want;
  for (SyllableId id = 273; id <= 292; ++id) want.push_back({0, 2, id, 380, Kind::Incomplete, 0});
  for (SyllableId id : syllable::prefixes_of("h")) want.push_back({1, 2, id, 380, Kind::Incomplete, 0});
  ASSERT_EQ(want.size(), 20u + 21u);
  EXPECT_EQ(want[20].syllable, sid("hm"));  // hm and hng come before ha..huo
  EXPECT_EQ(want[21].syllable, sid("hng"));
  EXPECT_EQ(lat.edges, want) << show(lat.edges);
}

// Which unfinished tails become incomplete edges, and at what cost.
TEST(LatticeFullPinyin, IncompleteTailRules) {
  struct Case {
    const char* input;
    int start;
    const char* prefix;   // the syllables beginning with it ...
    const char* exclude;  // ... less this one
    int penalty;
  };
  const Case cases[] = {
      {"woxian", 2, "xian", "xian", 900},  // tail is a syllable: only longer ones (xiang)
      {"woxian", 4, "an", "an", 900},      // ang
      {"woxian", 5, "n", "n", 380},        // lone n after a: ng, na, ..., nve
      {"wom", 2, "m", "m", 380},           // ma, mai, ...
      {"woc", 2, "c", nullptr, 380},       // c is no syllable: every c syllable
      {"nihap", 4, "p", nullptr, 380},
      {"zhongg", 5, "g", nullptr, 380},
      {"xianzh", 4, "zh", nullptr, 380},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " @" + std::to_string(c.start));
    const SyllableLattice lat = lattice::build_syllable_lattice_with_options(c.input, PinyinSchema::FullPinyin, 0, 0);
    std::vector<SyllableEdge> got;
    for (const auto& e : of_kind(lat, Kind::Incomplete))
      if (e.start == c.start) got.push_back(e);
    std::vector<SyllableEdge> want;
    for (SyllableId id : syllable::prefixes_of(c.prefix))
      if (c.exclude == nullptr || id != sid(c.exclude))
        want.push_back({static_cast<std::uint16_t>(c.start), static_cast<std::uint16_t>(lat.input_len), id,
                        static_cast<std::int16_t>(c.penalty), Kind::Incomplete, 0});
    ASSERT_FALSE(want.empty());
    // Same set; the lattice orders equal spans by penalty, then syllable.
    EXPECT_EQ(got, want) << show(got);
  }
  // No incomplete edges at all: whole input a syllable; one-letter tail that
  // is a syllable (a); a lone m right after m; tails longer than 5 bytes or
  // holding an apostrophe.
  for (const char* input : {"xian", "zhuang", "woa", "mm", "hng", "xi'an", "ni'h'"}) {
    const SyllableLattice lat = lattice::build_syllable_lattice_with_options(input, PinyinSchema::FullPinyin, 0, 0);
    EXPECT_TRUE(of_kind(lat, Kind::Incomplete).empty()) << input << ": " << show(lat.edges);
  }
  // zhuangz: only the last letter is an unfinished syllable.
  const SyllableLattice z = lattice::build_syllable_lattice_with_options("zhuangz", PinyinSchema::FullPinyin, 0, 0);
  for (const auto& e : of_kind(z, Kind::Incomplete)) EXPECT_EQ(e.start, 6) << show(e);
  EXPECT_EQ(of_kind(z, Kind::Incomplete).size(), syllable::prefixes_of("z").size());
}

TEST(LatticeFullPinyin, RealSentenceReadsThrough) {
  const SyllableLattice lat = lattice::build_syllable_lattice("woshizhongguoren", PinyinSchema::FullPinyin, 0);
  for (auto [s, e, t] : std::vector<std::tuple<int, int, const char*>>{
           {0, 2, "wo"}, {2, 5, "shi"}, {5, 10, "zhong"}, {10, 13, "guo"}, {13, 16, "ren"}}) {
    const SyllableEdge* found = find(lat, s, e, t);
    ASSERT_NE(found, nullptr) << t;
    EXPECT_EQ(found->penalty, 0);
    EXPECT_EQ(found->kind, Kind::Exact);
  }
  EXPECT_TRUE(of_kind(lat, Kind::Typo).empty());
  expect_invariants(lat, "woshizhongguoren", false);
  const Spans spans = {{0, 2}, {2, 5}, {5, 10}, {10, 13}, {13, 16}};
  EXPECT_EQ(lattice::format_preedit(lat.input, spans).text, "wo'shi'zhong'guo'ren");
}

// ---------------------------------------------------------------------------
// Typo correction.

TEST(LatticeTypo, OnlyWhenTheEndCannotBeReached) {
  struct Case {
    const char* input;
    std::vector<E> must;  // typo edges that must be present with bit 0 set
  };
  const Kind T = Kind::Typo;
  const std::vector<Case> cases = {
      // Nothing leaves position 2 of nihkao: the window nih (0..3) is offered.
      {"nihkao", {{0, 3, "nin", 600, T}, {0, 3, "niu", 600, T}}},
      {"niihao", {{0, 3, "ni", 480, T}, {0, 3, "niu", 600, T}}},
      {"zhng", {{0, 4, "zhang", 720, T}, {0, 4, "zheng", 720, T}, {0, 4, "zhong", 720, T}}},
      // Reachable ends (nihap through the incomplete tail p): no typo edges.
      {"nihap", {}},
      {"nihao", {}},
      {"xi'an", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const SyllableLattice on = lattice::build_syllable_lattice_with_options(c.input, PinyinSchema::FullPinyin, 0, 1);
    const SyllableLattice off = lattice::build_syllable_lattice_with_options(c.input, PinyinSchema::FullPinyin, 0, 0);
    EXPECT_TRUE(of_kind(off, T).empty());
    if (c.must.empty()) {
      EXPECT_TRUE(of_kind(on, T).empty()) << show(on.edges);
    }
    for (const E& e : c.must) {
      const SyllableEdge* got = find(on, e.start, e.end, e.text);
      ASSERT_NE(got, nullptr) << e.text;
      EXPECT_EQ(*got, edge(e)) << show(*got);
    }
    // build_syllable_lattice is the variant with typo correction on.
    EXPECT_EQ(lattice::build_syllable_lattice(c.input, PinyinSchema::FullPinyin, 0).edges, on.edges);
    expect_invariants(on, c.input, false);
  }
}

TEST(LatticeTypo, EveryWindowPastTheReadablePrefixIsOffered) {
  // Windows of 2 to 7 bytes that end past the furthest position the exact
  // readings reach (nihkao: 2; xiangguann: 9, after guan; the long one: 27,
  // after gen) are offered; each correction is an edge at its cost unless a
  // cheaper edge has the same span and syllable. Windows inside the readable
  // prefix get none.
  const struct {
    std::string in;
    std::size_t readable;
  } cases[] = {{"nihkao", 2}, {"xiangguann", 9}, {"xialienayigezhutidewentigenn", 27}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    const SyllableLattice on = lattice::build_syllable_lattice_with_options(c.in, PinyinSchema::FullPinyin, 0, 1);
    const SyllableLattice off = lattice::build_syllable_lattice_with_options(c.in, PinyinSchema::FullPinyin, 0, 0);
    std::size_t offered = 0;
    for (std::size_t i = 0; i + 2 <= c.in.size(); ++i)
      for (std::size_t len = 2; i + len <= c.in.size() && len <= 7; ++len) {
        if (i + len <= c.readable) continue;
        for (const TypoCandidate& t : typo::typo_candidates(std::string_view(c.in).substr(i, len))) {
          ++offered;
          const SyllableEdge* got = find(on, static_cast<int>(i), static_cast<int>(i + len), syllable::text_of(t.syllable));
          ASSERT_NE(got, nullptr) << c.in.substr(i, len) << " -> " << syllable::text_of(t.syllable);
          EXPECT_LE(got->penalty, t.cost);
        }
      }
    EXPECT_GE(offered, 2u);
    // ... and nothing else was added.
    for (const SyllableEdge& e : of_kind(on, Kind::Typo)) {
      EXPECT_GT(static_cast<std::size_t>(e.end), c.readable) << show(e);
      const auto cands = typo::typo_candidates(std::string_view(c.in).substr(e.start, e.end - e.start));
      EXPECT_TRUE(std::any_of(cands.begin(), cands.end(), [&](const TypoCandidate& t) {
        return t.syllable == e.syllable && t.cost == e.penalty;
      })) << show(e);
    }
    EXPECT_EQ(on.edges.size(), off.edges.size() + of_kind(on, Kind::Typo).size());
  }
  // The doubled n is still read as one.
  EXPECT_NE(find(lattice::build_syllable_lattice("xiangguann", PinyinSchema::FullPinyin, 0), 5, 10, "guan"), nullptr);
}

TEST(LatticeTypo, WindowsStopAtApostrophes) {
  // The end of nihk'zzz cannot be reached either; no window crosses the
  // apostrophe at 4.
  const SyllableLattice lat = lattice::build_syllable_lattice("nihk'zzz", PinyinSchema::FullPinyin, 0);
  EXPECT_FALSE(of_kind(lat, Kind::Typo).empty());
  expect_invariants(lat, "nihk'zzz", false);
}

// ---------------------------------------------------------------------------
// Double pinyin: one example per layout.

struct DoubleCase {
  int schema;
  const char* input;
  std::uint32_t fuzzy;
  std::vector<E> edges;
  std::vector<InitialEdge> initials;
};

TEST(LatticeDoublePinyin, Layouts) {
  const Kind X = Kind::Exact, F = Kind::Fuzzy;
  const std::vector<DoubleCase> cases = {
      // Xiaohe: pairs at every position, odd and even.
      {1, "xmq", 0, {{0, 2, "xian", 0, X}, {1, 3, "miu", 0, X}},
       {initial(0, 1, 380, 'x'), initial(1, 2, 380, 'm'), initial(2, 3, 380, 'q')}},
      {1, "XMQ", 0, {{0, 2, "xian", 0, X}, {1, 3, "miu", 0, X}},
       {initial(0, 1, 380, 'x'), initial(1, 2, 380, 'm'), initial(2, 3, 380, 'q')}},
      {1, "xm", 0x400, {{0, 2, "xian", 0, X}, {0, 2, "xiang", 160, F}}, {initial(0, 1, 380, 'x'), initial(1, 2, 380, 'm')}},
      // No pair across an apostrophe.
      {1, "xm'q", 0, {{0, 2, "xian", 0, X}},
       {initial(0, 1, 380, 'x'), initial(1, 2, 380, 'm'), initial(3, 4, 380, 'q')}},
      // Ziranma: v is zh; o names no initial.
      {2, "vsgo", 0, {{0, 2, "zhong", 0, X}, {1, 3, "seng", 0, X}, {2, 4, "guo", 0, X}},
       {initial(0, 1, 380, 'z'), initial(1, 2, 380, 's'), initial(2, 3, 380, 'g')}},
      {2, "oi", 0, {{0, 2, "ai", 0, X}}, {initial(1, 2, 380, 'c')}},
      // Sogou: ";" is the ing key.
      {3, "x;", 0, {{0, 2, "xing", 0, X}}, {initial(0, 1, 380, 'x')}},
      {3, "ah", 0, {{0, 2, "ang", 0, X}}, {initial(1, 2, 380, 'h')}},
      // Microsoft: lv tries lui, lue, lve.
      {4, "lv", 0, {{0, 2, "lve", 0, X}}, {initial(0, 1, 380, 'l'), initial(1, 2, 380, 'z')}},
      // Zhineng ABC: a is zh.
      {5, "ad", 0, {{0, 2, "zhua", 0, X}}, {initial(0, 1, 380, 'z'), initial(1, 2, 380, 'd')}},
      {5, "ol", 0, {{0, 2, "ai", 0, X}}, {initial(1, 2, 380, 'l')}},
      // Values above 5 read as Zhineng ABC.
      {9, "ad", 0, {{0, 2, "zhua", 0, X}}, {initial(0, 1, 380, 'z'), initial(1, 2, 380, 'd')}},
  };
  for (const DoubleCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.schema) + " " + c.input);
    const SyllableLattice lat =
        lattice::build_syllable_lattice(c.input, static_cast<PinyinSchema>(c.schema), FuzzyFlags(c.fuzzy));
    std::vector<SyllableEdge> want;
    for (const E& e : c.edges) want.push_back(edge(e));
    EXPECT_EQ(lat.edges, want) << show(lat.edges);
    EXPECT_EQ(lat.initial_edges, c.initials) << show(lat.initial_edges);
    expect_invariants(lat, c.input, false);
  }
}

TEST(LatticeDoublePinyin, NoIncompleteVowelBoundaryOrTypoEdges) {
  // Inputs that in full pinyin would get incomplete, raised and typo edges.
  for (const char* input : {"xiao", "nihkao", "zh", "aoe"}) {
    for (int schema = 1; schema <= 5; ++schema) {
      const SyllableLattice lat =
          lattice::build_syllable_lattice_with_options(input, static_cast<PinyinSchema>(schema), 0xfff, 1);
      for (const SyllableEdge& e : lat.edges) {
        EXPECT_TRUE(e.kind == Kind::Exact || e.kind == Kind::Fuzzy) << input << " " << show(e);
        EXPECT_EQ(e.end - e.start, 2);
        EXPECT_EQ(e.penalty, e.kind == Kind::Exact ? 0 : 160);
      }
      expect_invariants(lat, input, false);
    }
  }
}

// ---------------------------------------------------------------------------
// Numeric keypad.

TEST(LatticeKeypad, SixtyFour) {
  const SyllableLattice lat = lattice::keypad_digits_to_lattice("64", 0);
  EXPECT_TRUE(lat.is_keypad);
  EXPECT_EQ(lat.input, "64");
  EXPECT_EQ(lat.initial_edges,
            (std::vector<InitialEdge>{initial(0, 1, 420, 'm'), initial(0, 1, 420, 'n'), initial(0, 1, 420, 'o'),
                                      initial(1, 2, 420, 'g'), initial(1, 2, 420, 'h')}));
  // Ordered by (start, end, syllable): o (11) before m (15) and n (16).
  const Kind X = Kind::Exact;
  EXPECT_EQ(lat.edges, edges({{0, 1, "o", 0, X}, {0, 1, "m", 0, X}, {0, 1, "n", 0, X}, {0, 2, "ng", 0, X},
                              {0, 2, "mi", 0, X}, {0, 2, "ni", 0, X}}))
      << show(lat.edges);
}

TEST(LatticeKeypad, Cases) {
  struct Case {
    const char* digits;
    std::uint32_t fuzzy;
    std::vector<E> must;
    std::vector<E> must_not;
  };
  const Kind X = Kind::Exact, F = Kind::Fuzzy;
  const std::vector<Case> cases = {
      // 583: lve directly and through lue; jue; jv normalises to ju.
      {"583", 0, {{0, 3, "lve", 0, X}, {0, 3, "jue", 0, X}, {0, 2, "ju", 0, X}, {0, 2, "lv", 0, X}}, {}},
      // Fuzzy alternatives at 160.
      {"926", 0x1, {{0, 3, "zan", 0, X}, {0, 3, "zhan", 160, F}, {0, 3, "wan", 0, X}, {0, 3, "yan", 0, X}}, {}},
      // Six digits at most per syllable: zhuang.
      {"9482646", 0, {{0, 6, "zhuang", 0, X}}, {}},
      // No syllable crosses an apostrophe or another non-key byte.
      {"94'26", 0, {{0, 2, "xi", 0, X}, {3, 5, "an", 0, X}}, {{0, 4, "xian", 0, X}}},
      {"941426", 0, {{0, 2, "xi", 0, X}, {4, 6, "an", 0, X}}, {}},
      // Nasals alone in long input (no length limits on the keypad), and no
      // vowel-boundary increase: a inside xian stays 0.
      {"9426", 0, {{0, 4, "xian", 0, X}, {2, 3, "a", 0, X}, {2, 4, "an", 0, X}, {3, 4, "n", 0, X}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const SyllableLattice lat = lattice::keypad_digits_to_lattice(c.digits, c.fuzzy);
    for (const E& e : c.must) {
      const SyllableEdge* got = find(lat, e.start, e.end, e.text);
      ASSERT_NE(got, nullptr) << e.text;
      EXPECT_EQ(*got, edge(e)) << show(*got);
    }
    for (const E& e : c.must_not) EXPECT_EQ(find(lat, e.start, e.end, e.text), nullptr) << e.text;
    for (const SyllableEdge& e : lat.edges) EXPECT_TRUE(e.kind == X || e.kind == F) << show(e);
    expect_invariants(lat, c.digits, true);
  }
  // 0, 1 and other bytes name no letters.
  const SyllableLattice none = lattice::keypad_digits_to_lattice("01*#a'", 0xfff);
  EXPECT_TRUE(none.edges.empty());
  EXPECT_TRUE(none.initial_edges.empty());
  EXPECT_EQ(none.apostrophes, (std::vector<std::uint16_t>{5}));
}

// ---------------------------------------------------------------------------
// Pre-edit text.

TEST(LatticePreedit, Apostrophes) {
  struct Case {
    const char* raw;
    Spans spans;
    const char* want;
  };
  const Case cases[] = {
      {"", {{0, 2}}, ""},
      {"xian", {}, "xian"},
      {"xi'an", {}, "xi'an"},
      {"xian", {{0, 2}, {2, 4}}, "xi'an"},
      {"xian", {{0, 4}}, "xian"},
      {"xi'an", {{0, 2}, {3, 5}}, "xi'an"},   // a lone apostrophe gap is the separator
      {"'xian", {{1, 3}, {3, 5}}, "xi'an"},   // a lone leading apostrophe goes
      {"xian'", {{0, 2}, {2, 4}}, "xi'an'"},  // a trailing one stays, not doubled
      {"xianz", {{0, 4}}, "xian'z"},          // text after the last span
      {"xi'an", {{0, 2}}, "xi'an"},           // text after it that starts with an apostrophe
      {"nihao", {{0, 2}}, "ni'hao"},
      {"zzxian", {{2, 4}, {4, 6}}, "zzxi'an"},  // text before the first span, no separator
      {"ab''cd", {{0, 2}, {4, 6}}, "ab''cd"},   // a longer gap is copied; no third apostrophe
      {"abxcd", {{0, 2}, {3, 5}}, "abx'cd"},    // a gap of text is copied before the separator
      // Spans beyond the text or empty contribute nothing but the separator.
      {"xi", {{0, 2}, {5, 9}}, "xi'"},
      {"xian", {{0, 2}, {3, 100}}, "xia'n"},
      {"xian", {{0, 2}, {3, 3}}, "xia'n"},
  };
  for (const Case& c : cases) EXPECT_EQ(lattice::format_preedit(c.raw, c.spans).text, c.want) << c.raw;
}

TEST(LatticePreedit, HostileSpansStayInsideTheText) {
  const std::string raw = "wo'shi";
  const Spans hostile[] = {
      {{65535, 65535}}, {{4, 2}, {1, 0}}, {{0, 65535}, {0, 65535}}, {{5, 6}, {0, 1}, {3, 4}}, {{6, 7}}, {{0, 0}},
  };
  for (const Spans& s : hostile) {
    const std::string out = lattice::format_preedit(raw, s).text;
    EXPECT_LE(out.size(), raw.size() * (s.size() + 1) + s.size());
    for (char c : out) EXPECT_NE(std::string_view(raw + "'").find(c), std::string_view::npos);
  }
}

// ---------------------------------------------------------------------------
// Bad input.

// Full pinyin reads letters only: a digit, a CJK character, a "ü" or an
// invalid byte is covered by no edge, not even an incomplete one, however
// normalisation would read it (it drops digits and the like, so "12" or a
// trailing CJK character would otherwise match every syllable).
TEST(LatticeBadInput, OnlyLettersAreRead) {
  struct Case {
    const char* input;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> spans;  // of every edge, as found
  };
  const Case cases[] = {
      {"12", {}},
      {"\xE5\xA5\xBD", {}},                  // 好
      {"a\xE4\xBD\xA0\xE5\xA5\xBD", {{0, 1}}},  // a你好
      {"l\xC3\xBC", {}},                      // lü
      {"n\xC3\xBC" "e", {{3, 4}}},            // nüe: only the e
      {"ni3", {{0, 2}}},
      {"2ni", {{1, 3}}},
      {"ni hao", {{0, 2}, {3, 6}, {3, 5}, {4, 6}, {4, 5}, {5, 6}}},
  };
  for (const Case& c : cases) {
    for (const bool typo : {false, true}) {
      const SyllableLattice lat = lattice::build_syllable_lattice_with_options(
          c.input, PinyinSchema::FullPinyin, 0xfff, typo ? lattice::kOptionTypoCorrection : 0);
      std::vector<std::pair<std::uint16_t, std::uint16_t>> spans;
      for (const SyllableEdge& e : lat.edges) {
        if (spans.empty() || spans.back() != std::make_pair(e.start, e.end)) spans.emplace_back(e.start, e.end);
      }
      if (!typo) {
        EXPECT_EQ(spans, c.spans) << c.input << "\n" << show(lat.edges);
      }
      for (const SyllableEdge& e : lat.edges) {
        for (std::size_t q = e.start; q < e.end; ++q) {
          EXPECT_TRUE(lat.input[q] >= 'a' && lat.input[q] <= 'z') << c.input << " " << show(e);
        }
      }
    }
  }
}

TEST(LatticeBadInput, InvalidUtf8) {
  const SyllableLattice bad = lattice::build_syllable_lattice("x\xFFian", PinyinSchema::FullPinyin, 0);
  for (const SyllableEdge& e : bad.edges) EXPECT_FALSE(e.start <= 1 && 1 < e.end) << show(e);
  EXPECT_NE(find(bad, 3, 5, "an"), nullptr);

  const char* inputs[] = {"\xFF", "\xC3", "ni\xC3", "\xE4\xB8", "\xED\xA0\x80", "\xC0\xAF", "\xF5\x80\x80\x80", "zh\x80"};
  for (const char* in : inputs) {
    for (std::uint8_t schema = 0; schema <= 5; ++schema) {
      const SyllableLattice lat = lattice::build_syllable_lattice(in, static_cast<PinyinSchema>(schema), 0xfff);
      expect_invariants(lat, in, false);
    }
    expect_invariants(lattice::keypad_digits_to_lattice(in, 0xfff), in, true);
  }
  // A truncated sequence at the end is no unfinished syllable.
  const SyllableLattice tail = lattice::build_syllable_lattice("ni\xC3", PinyinSchema::FullPinyin, 0);
  for (const SyllableEdge& e : tail.edges) EXPECT_LE(e.end, 2) << show(e);
}

TEST(LatticeBadInput, EveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string reversed(all.rbegin(), all.rend());
  std::mt19937 rng(12345);
  std::vector<std::string> inputs = {all, reversed};
  for (int i = 0; i < 300; ++i) {
    std::string s(rng() % 48, '\0');
    for (char& c : s) c = static_cast<char>(rng() % 256);
    inputs.push_back(s);
  }
  for (const std::string& in : inputs) {
    for (std::uint8_t schema = 0; schema <= 6; ++schema)
      for (std::uint8_t options : {0, 1})
        expect_invariants(
            lattice::build_syllable_lattice_with_options(in, static_cast<PinyinSchema>(schema), 0xfff, options), in,
            false);
    expect_invariants(lattice::keypad_digits_to_lattice(in, 0xfff), in, true);
  }
}

TEST(LatticeBadInput, TooLongForSixteenBitPositionsIsRefused) {
  // 70,000 letters would wrap 16-bit positions: refused, never wrapped.
  std::string sentence;  // not const: both pointers below must be of one type
  while (sentence.size() < 70000) sentence += "woshizhongguoren";
  sentence.resize(70000);
  std::string hundred_kb(100 * 1024, 'a');
  const std::string digits(70000, '6');
  for (const std::string* in : {&sentence, &hundred_kb}) {
    for (std::uint8_t schema : {0, 1, 5}) {
      const SyllableLattice lat = lattice::build_syllable_lattice(*in, static_cast<PinyinSchema>(schema), 0xfff);
      EXPECT_TRUE(lat.edges.empty());
      EXPECT_TRUE(lat.initial_edges.empty());
      EXPECT_TRUE(lat.apostrophes.empty());
      EXPECT_EQ(lat.input_len, 0u);
      EXPECT_TRUE(lat.input.empty());
    }
  }
  const SyllableLattice keypad = lattice::keypad_digits_to_lattice(digits, 0);
  EXPECT_TRUE(keypad.edges.empty() && keypad.initial_edges.empty() && keypad.input_len == 0 && keypad.is_keypad);
  // One byte more than the positions hold.
  const SyllableLattice over =
      lattice::build_syllable_lattice(std::string(lattice::kMaxInputBytes + 1, 'a'), PinyinSchema::FullPinyin, 0);
  EXPECT_TRUE(over.edges.empty() && over.initial_edges.empty());
}

TEST(LatticeBadInput, LongestAcceptedInputReachesPosition65535) {
  std::string sentence;
  while (sentence.size() < lattice::kMaxInputBytes) sentence += "woaiwodezuguo'";
  sentence.resize(lattice::kMaxInputBytes - 4);
  sentence += "zhng";  // unreachable end: takes the typo path over the whole input
  ASSERT_EQ(sentence.size(), 65535u);
  const SyllableLattice lat = lattice::build_syllable_lattice(sentence, PinyinSchema::FullPinyin, 0xfff);
  expect_invariants(lat, sentence, false);
  EXPECT_NE(find(lat, 65531, 65535, "zhong"), nullptr);
  EXPECT_EQ(lat.initial_edges.back().end, 65535);
  const SyllableLattice keypad = lattice::keypad_digits_to_lattice(std::string(lattice::kMaxInputBytes, '6'), 0);
  expect_invariants(keypad, std::string(lattice::kMaxInputBytes, '6'), true);
  EXPECT_EQ(keypad.edges.back().end, 65535);
}

// ---------------------------------------------------------------------------
// The lattice against a plain transcription of its rules, which looks every
// span up through the syllable module (no trie, no pruning, no shortcuts).

bool valid_syllable(std::string_view s, SyllableId& id) {
  if (!utf8::is_valid(s)) return false;
  id = syllable::lookup_syllable(s).value_or(0);
  return id != 0;
}

void finish(std::vector<SyllableEdge>& edges, bool second_sort) {
  std::stable_sort(edges.begin(), edges.end(), [](const SyllableEdge& a, const SyllableEdge& b) {
    return std::tie(a.start, a.end, a.syllable, a.penalty) < std::tie(b.start, b.end, b.syllable, b.penalty);
  });
  std::vector<SyllableEdge> kept;
  for (const auto& e : edges)
    if (kept.empty() || kept.back().start != e.start || kept.back().end != e.end || kept.back().syllable != e.syllable)
      kept.push_back(e);
  edges = kept;
  if (second_sort)
    std::stable_sort(edges.begin(), edges.end(), [](const SyllableEdge& a, const SyllableEdge& b) {
      return std::make_tuple(a.start, -(a.end - a.start), a.penalty, a.syllable) <
             std::make_tuple(b.start, -(b.end - b.start), b.penalty, b.syllable);
    });
}

void push_with_fuzzy(std::vector<SyllableEdge>& out, std::size_t s, std::size_t e, SyllableId id, FuzzyFlags f) {
  out.push_back({static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(e), id, 0, Kind::Exact, 0});
  for (SyllableId alt : fuzzy::expand_syllable_with_fuzzy(id, f))
    out.push_back({static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(e), alt, 160, Kind::Fuzzy, 0});
}

std::vector<SyllableEdge> reference_full(std::string_view raw, FuzzyFlags fuzzy, bool typo_on) {
  std::string in(raw);
  for (char& c : in)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  const std::size_t n = in.size();
  std::vector<SyllableEdge> out;
  SyllableId whole = 0;
  // Only letters are read; apostrophes separate syllables.
  auto letters = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  };
  const bool pinyin_text =
      std::all_of(in.begin(), in.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '\''; });
  const bool incomplete = !(pinyin_text && valid_syllable(in, whole));
  for (std::size_t p = 0; p < n; ++p) {
    if (in[p] == '\'') continue;
    for (std::size_t len = 1; len <= 6 && p + len <= n; ++len) {
      const std::string span = in.substr(p, len);
      if (!letters(span)) break;
      if (n >= 3 && (span == "m" || span == "n" || span == "ng")) continue;
      SyllableId id = 0;
      if (valid_syllable(span, id)) push_with_fuzzy(out, p, p + len, id, fuzzy);
    }
    const std::string t = in.substr(p);
    if (incomplete && t.size() <= 5 && letters(t)) {
      SyllableId tid = 0;
      const bool found = valid_syllable(t, tid);
      bool all = false, except = false;
      int penalty = 380;
      if (t == "m" || t == "n" || t == "ng" || t == "hm" || t == "hng") {
        if (p == 0) {
          all = !found;
        } else if (!(t.size() == 1 && found && t[0] == in[p - 1])) {
          except = true;
          penalty = (t[0] != in[p - 1] || !found) ? 380 : 900;
        }
      } else if (!found) {
        all = true;
      } else if (p != 0 && t.size() != 1) {
        except = true;
        penalty = 900;
      }
      if (all || except)
        for (SyllableId id : syllable::prefixes_of(t))
          if (!(except && id == tid))
            out.push_back({static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(n), id,
                           static_cast<std::int16_t>(penalty), Kind::Incomplete, 0});
    }
  }
  std::vector<bool> inside(n + 1);
  for (const auto& e : out)
    if (e.kind == Kind::Exact)
      for (std::size_t q = e.start + 1u; q < e.end; ++q) inside[q] = true;
  for (auto& e : out)
    if ((e.kind == Kind::Exact || e.kind == Kind::Fuzzy) && e.start > 0 && inside[e.start] &&
        std::string_view("aeiouv").find(in[e.start - 1]) != std::string_view::npos &&
        std::string_view("aeo").find(in[e.start]) != std::string_view::npos)
      e.penalty = static_cast<std::int16_t>(std::min(32767, e.penalty + 220));
  if (typo_on && n > 0) {
    std::vector<bool> reach(n + 1);
    reach[0] = true;
    for (std::size_t pos = 0; pos < n; ++pos) {
      if (!reach[pos]) continue;
      if (in[pos] == '\'') reach[pos + 1] = true;
      else
        for (const auto& e : out)
          if (e.start == pos) reach[e.end] = true;
    }
    std::size_t readable = 0;
    for (std::size_t pos = 0; pos <= n; ++pos)
      if (reach[pos]) readable = pos;
    if (!reach[n])
      for (std::size_t i = 0; i + 2 <= n; ++i) {
        if (in[i] == '\'') continue;
        for (std::size_t len = 2; len <= 7 && i + len <= n; ++len) {
          const std::string w = in.substr(i, len);
          if (!letters(w)) break;
          if (i + len <= readable) continue;
          for (const TypoCandidate& c : typo::typo_candidates(w))
            out.push_back({static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + len), c.syllable, c.cost,
                           Kind::Typo, 0});
        }
      }
  }
  finish(out, true);
  return out;
}

std::vector<SyllableEdge> reference_keypad(std::string_view in, FuzzyFlags fuzzy) {
  static const std::string_view keys[10] = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};
  std::vector<SyllableEdge> out;
  for (std::size_t p = 0; p < in.size(); ++p) {
    std::vector<std::string> level = {""};
    for (std::size_t len = 1; len <= 6 && p + len <= in.size(); ++len) {
      const char d = in[p + len - 1];
      if (d < '2' || d > '9') break;
      std::vector<std::string> next;
      for (const std::string& s : level)
        for (char c : keys[d - '0']) next.push_back(s + c);
      for (const std::string& s : next) {
        SyllableId id = 0;
        if (valid_syllable(s, id)) push_with_fuzzy(out, p, p + len, id, fuzzy);
      }
      level = std::move(next);
    }
  }
  finish(out, false);
  return out;
}

TEST(LatticeReference, FullPinyinMatchesThePlainRules) {
  // Letters weighted towards real pinyin, plus the bytes with special rules.
  const std::vector<std::string> pieces = {
      "a", "e", "i", "o", "u", "v", "n", "g", "h", "z", "c", "s", "x", "j", "q", "y", "w", "l", "m", "r", "d",
      "b", "k", "'", "3", "V", "\xC3\xBC", "\xFF", " ", "zh", "ang", "ian", "ng", "hm", "ue", "u:"};
  std::mt19937 rng(2024);
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    std::string in;
    const int parts = static_cast<int>(rng() % 9);
    for (int k = 0; k < parts; ++k) in += pieces[rng() % pieces.size()];
    const FuzzyFlags fuzzy(round % 3 == 0 ? 0u : (round % 3 == 1 ? 0xfffu : static_cast<std::uint32_t>(rng() & 0x1fff)));
    const bool typo_on = (round % 2) == 0;
    const SyllableLattice lat =
        lattice::build_syllable_lattice_with_options(in, PinyinSchema::FullPinyin, fuzzy, typo_on ? 1 : 0);
    ASSERT_EQ(lat.edges, reference_full(in, fuzzy, typo_on)) << "input \"" << in << "\" fuzzy " << fuzzy.bits;
    ++checked;
  }
  EXPECT_EQ(checked, 4000);
}

TEST(LatticeReference, KeypadMatchesThePlainRules) {
  std::mt19937 rng(77);
  for (int round = 0; round < 1500; ++round) {
    std::string in(rng() % 9, '2');
    for (char& c : in) c = "2345678923456789'1"[rng() % 18];
    const FuzzyFlags fuzzy(round % 2 == 0 ? 0u : 0xfffu);
    ASSERT_EQ(lattice::keypad_digits_to_lattice(in, fuzzy).edges, reference_keypad(in, fuzzy)) << in;
  }
}

// One lattice and scratch built into again and again, across schemas,
// options and the keypad, as a decoder keeps them: each build gives the
// lattice a fresh one does, whatever the one before left.
TEST(LatticeReuse, BuildingIntoKeptStorageGivesTheFreshLattice) {
  std::mt19937 rng(91);
  SyllableLattice kept;
  lattice::BuildScratch scratch;
  const PinyinSchema schemas[] = {PinyinSchema::FullPinyin, PinyinSchema::Xiaohe, PinyinSchema::Sogou};
  for (int round = 0; round < 3000; ++round) {
    const bool keypad = round % 5 == 4;
    const std::size_t len = round % 41 == 0 ? 40 : rng() % 14;
    std::string in(len, 'a');
    for (char& c : in) c = keypad ? "23456789'1"[rng() % 10] : "aeiounghzsxqlmwyv'ZB;"[rng() % 21];
    const FuzzyFlags fuzzy(round % 3 == 0 ? 0xfffu : 0u);
    const PinyinSchema schema = schemas[rng() % 3];
    const std::uint8_t options = round % 2 == 0 ? lattice::kOptionTypoCorrection : 0;
    SyllableLattice fresh;
    if (keypad) {
      lattice::keypad_digits_to_lattice_into(kept, in, fuzzy, scratch);
      fresh = lattice::keypad_digits_to_lattice(in, fuzzy);
    } else {
      lattice::build_syllable_lattice_into(kept, in, schema, fuzzy, options, scratch);
      fresh = lattice::build_syllable_lattice_with_options(in, schema, fuzzy, options);
    }
    ASSERT_EQ(kept.input, fresh.input) << in;
    ASSERT_EQ(kept.edges, fresh.edges) << in;
    ASSERT_EQ(kept.initial_edges, fresh.initial_edges) << in;
    ASSERT_EQ(kept.apostrophes, fresh.apostrophes) << in;
    ASSERT_EQ(kept.input_len, fresh.input_len) << in;
    ASSERT_EQ(kept.is_keypad, fresh.is_keypad) << in;
  }
}

// Every field of two lattices, as one expectation.
::testing::AssertionResult same_lattice(const SyllableLattice& a, const SyllableLattice& b) {
  if (a.input != b.input) return ::testing::AssertionFailure() << "input \"" << a.input << "\" vs \"" << b.input << "\"";
  if (a.edges != b.edges) return ::testing::AssertionFailure() << "edges differ";
  if (a.initial_edges != b.initial_edges) return ::testing::AssertionFailure() << "initial edges differ";
  if (a.apostrophes != b.apostrophes) return ::testing::AssertionFailure() << "apostrophes differ";
  if (a.input_len != b.input_len || a.is_keypad != b.is_keypad) return ::testing::AssertionFailure() << "length or kind";
  return ::testing::AssertionSuccess();
}

// Every prefix of `text` from `from` bytes on, as typed a letter at a time.
std::vector<std::string> typed(std::string_view text, std::size_t from = 1) {
  std::vector<std::string> steps;
  for (std::size_t k = from; k <= text.size(); ++k) steps.emplace_back(text.substr(0, k));
  return steps;
}

// Backspace from `text` down to its first `down_to` bytes, a byte at a time.
std::vector<std::string> erased(std::string_view text, std::size_t down_to) {
  std::vector<std::string> steps;
  for (std::size_t k = text.size(); k-- > down_to;) steps.emplace_back(text.substr(0, k));
  return steps;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Typing into one kept lattice and scratch: an edit that keeps the first 7
// bytes or more (letters appended, Backspace, a deletion, insertion or
// replacement before the end, a tail typed over) rebuilds only the starts
// from a few before the first byte changed, and any other edit or a change
// of settings starts over. Either way each step gives the lattice a fresh
// build gives.
TEST(LatticeReuse, TypingStepByStepGivesTheFreshLattice) {
  const std::vector<std::vector<std::string>> sequences = {
      // A sentence a letter at a time, then several letters at once.
      typed("woshizhongguorenwoaiwodezuguo") + std::vector<std::string>{"woshizhongguorenwoaiwodezuguozhonghua"},
      // A stray letter ends the reading: typo windows appear and move on
      // as the letters after it come; taking it back and going on.
      typed("nihaoshijiexzhongguo", 10) + typed("nihaoshijiezhongguoren", 11),
      // Reading that stops at a lone doubled nasal and comes back, or moves
      // on by two letters at once.
      typed("woshiwanni", 8) + std::vector<std::string>{"woshiwann", "woshiwannii", "woshiwanniix"},
      // Deleting, inserting and replacing in the middle, between appends.
      typed("xianzaishijidian", 12) +
          std::vector<std::string>{"xianzishijidian", "xianzishijidianl", "xianzaishijidianl", "xianzaishijidianle",
                                   "xianzaiqshijidianle", "xianzaiqshijidianlem", "xiangzaishijidianlem"},
      // Reading that ended at the old end (an incomplete "fia") stops a few
      // letters before it: the windows there are offered again.
      typed("ceoneqingfiax", 8),
      // Unreadable from the start: the seven-letter window "zhuuang" (a
      // "zhuang" with a letter too many) comes with its last letter.
      typed("izhuuangbu", 6),
      // Apostrophes and few letters: the whole input is one syllable ("zhan")
      // and has no incomplete edges, and then it is not.
      typed("''''''zhangu", 6),
      // Capitals, apostrophes, digits and punctuation typed along.
      typed("Xi'AnShi1Ge,GuDu'ernv''lve", 6),
      // Vowels after vowels (the boundary penalty) with the fuzzy sounds.
      typed("xianxiangaoeaiouyuanyueqiong", 5),
      // Backspace down to 6 bytes: the incomplete edges move back to the new
      // end, and the position that was the end is read anew.
      typed("woshizhongguoren", 12) + erased("woshizhongguoren", 6),
      // Backspace over a stray letter and the letters after it: the typo
      // windows move back and then go (reading comes to the end again).
      typed("nihaoshijiexzhong", 9) + erased("nihaoshijiexzhong", 10),
      // Backspace to a lone doubled nasal, to one that reads, and back over
      // an incomplete "fia" that the reading ended at.
      erased("woshiwannig", 7) + erased("ceoneqingfiaxq", 7),
      // Backspace to apostrophes and a few letters: the whole input becomes
      // one syllable ("zhan", then "zh" is not one, then "z" is not).
      typed("zhanguo", 12) + erased("zhanguo", 7),
      // Edits before the end that keep exactly 7, 8 and more bytes: a stray
      // letter put in and taken out again, letters deleted and replaced.
      typed("woshizhongguoren", 14) +
          std::vector<std::string>{"woshizhXongguoren", "woshizhongguoren", "woshizhngguoren", "woshizhongguoren",
                                   "woshizqongguoren", "woshizhongguorn", "woshizhongguoxren", "woshizhongguoren"},
      // A tail typed over: longer, shorter, with a stray letter, with an
      // apostrophe, then the first reading again.
      typed("jintiantianqihenhao", 15) +
          std::vector<std::string>{"jintiantianqihenleng", "jintiantianqibuhao", "jintianqq", "jintianqqtianqi",
                                   "jintian'anmen", "jintiantianqihenhao", "jintiantianqihenhaox", "jintiantiana"},
  };
  struct Setting {
    FuzzyFlags fuzzy;
    std::uint8_t options;
  };
  const Setting settings[] = {{0u, lattice::kOptionTypoCorrection}, {0u, 0}, {0xfffu, lattice::kOptionTypoCorrection}};
  std::size_t with_typos = 0;
  for (const auto& steps : sequences) {
    for (std::size_t mix = 0; mix <= std::size(settings); ++mix) {
      SyllableLattice kept;
      lattice::BuildScratch scratch;
      for (std::size_t i = 0; i < steps.size(); ++i) {
        // The last mix changes the settings every third step.
        const Setting& s = mix < std::size(settings) ? settings[mix] : settings[(i / 3) % std::size(settings)];
        lattice::build_syllable_lattice_into(kept, steps[i], PinyinSchema::FullPinyin, s.fuzzy, s.options, scratch);
        const SyllableLattice fresh =
            lattice::build_syllable_lattice_with_options(steps[i], PinyinSchema::FullPinyin, s.fuzzy, s.options);
        ASSERT_TRUE(same_lattice(kept, fresh)) << "step " << i << " \"" << steps[i] << "\" setting " << mix;
        with_typos += std::any_of(fresh.edges.begin(), fresh.edges.end(),
                                  [](const SyllableEdge& e) { return e.kind == Kind::Typo; });
      }
    }
  }
  EXPECT_GT(with_typos, 20u);  // the table does reach the typo windows
}

}  // namespace
}  // namespace vorn
