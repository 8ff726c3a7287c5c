// Tests of the fuzzy-sound flags and syllable expansion.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pinyin/fuzzy.h"

namespace vorn {
namespace {

using F = FuzzyFlags;

// A failed lookup records a non-fatal failure naming the text and returns 0, which the invalid-id
// test below expects to expand to nothing, so the remaining cases still run.
SyllableId id_of(std::string_view text) {
  auto id = syllable::lookup_exact(text);
  EXPECT_TRUE(id.has_value()) << text;
  return id.value_or(0);
}

// Keeps the order of the ids, so comparing the whole vector checks the order of the expansions as
// well as their content.
std::vector<std::string> texts(const std::vector<SyllableId>& ids) {
  std::vector<std::string> out;
  for (SyllableId id : ids) out.emplace_back(syllable::text_of(id));
  return out;
}

// One row of the expansion table: the spelling to expand, the flags, and the exact spellings
// expected, in order.
struct ExpandCase {
  const char* syllable;
  FuzzyFlags flags;
  std::vector<std::string> expected;
};

TEST(FuzzyExpand, OrderAndContentOfExpansions) {
  const ExpandCase cases[] = {
      // Initial rules run before final rules, each over what earlier rules added.
      {"zan", F::Z_ZH | F::AN_ANG, {"zhan", "zang", "zhang"}},
      {"zhang", F::Z_ZH | F::AN_ANG, {"zang", "zhan", "zan"}},
      // R_L also sees "lan", which N_L added.
      {"nan", F::N_L | F::R_L, {"lan", "ran"}},
      // ... but N_L runs before R_L, so it never sees the "lan" R_L adds.
      {"ran", F::N_L | F::R_L, {"lan"}},
      {"lan", F::N_L | F::R_L, {"nan", "ran"}},
      // Two rules deriving the same spelling give it once.
      {"xian", F::IAN_IANG | F::AN_ANG, {"xiang"}},
      {"guang", F::UAN_UANG | F::AN_ANG, {"guan"}},
      // Derived spellings that are no syllable are dropped.
      {"n", F::N_L, {}},
      {"ng", F::N_L, {}},
      {"huang", F::F_H, {}},
      {"huang", F::F_H | F::UAN_UANG, {"huan"}},
      {"zhuang", F::Z_ZH | F::UAN_UANG, {"zhuan", "zuan"}},
      // Each pair both ways.
      {"zhi", F::Z_ZH, {"zi"}},
      {"ci", F::C_CH, {"chi"}},
      {"chi", F::C_CH, {"ci"}},
      {"shi", F::S_SH, {"si"}},
      {"si", F::S_SH, {"shi"}},
      {"lve", F::N_L, {"nve"}},
      {"fu", F::F_H, {"hu"}},
      {"hu", F::F_H, {"fu"}},
      {"ri", F::R_L, {"li"}},
      {"ku", F::K_G, {"gu"}},
      {"gu", F::K_G, {"ku"}},
      {"fan", F::AN_ANG, {"fang"}},
      {"feng", F::EN_ENG, {"fen"}},
      {"xin", F::IN_ING, {"xing"}},
      {"ying", F::IN_ING, {"yin"}},
      {"liang", F::IAN_IANG, {"lian"}},
      {"kuan", F::UAN_UANG, {"kuang"}},
      // A flag whose pair does not occur in the syllable changes nothing.
      {"ba", F::Z_ZH | F::EN_ENG, {}},
      // Bits outside the named twelve are ignored.
      {"zan", FuzzyFlags(0xfffff000u), {}},
      {"zan", FuzzyFlags(0x1001u), {"zhan"}},
      // Every flag at once.
      {"zhang", FuzzyFlags(0xfffu), {"zang", "zhan", "zan"}},
      {"lan", FuzzyFlags(0xfffu), {"nan", "ran", "lang", "nang", "rang"}},
  };
  // Each row is expanded and compared as a whole vector; on failure the message names the syllable
  // and the flags in their text form.
  for (const auto& c : cases) {
    EXPECT_EQ(texts(fuzzy::expand_syllable_with_fuzzy(id_of(c.syllable), c.flags)), c.expected)
        << c.syllable << " " << fuzzy::to_string(c.flags);
  }
}

// Zero flags give no alternatives. Id 0, id 419 and id 0xffff give none even with all 32 bits set.
TEST(FuzzyExpand, NothingForNoFlagsOrInvalidIds) {
  EXPECT_TRUE(fuzzy::expand_syllable_with_fuzzy(id_of("zan"), 0u).empty());
  for (SyllableId bad : {SyllableId{0}, SyllableId{419}, SyllableId{0xffff}}) {
    EXPECT_TRUE(fuzzy::expand_syllable_with_fuzzy(bad, FuzzyFlags(0xffffffffu)).empty()) << bad;
  }
}

// Every single pair is an equivalence: if a yields b then b yields a; no
// result repeats, names the syllable itself or leaves the inventory.
TEST(FuzzyExpand, SingleFlagsAreSymmetric) {
  // Each named flag is tried alone against every syllable. Every result must be a valid id, differ
  // from the input, appear once, and expand back to the input under the same flag.
  for (const auto& flag : fuzzy::named_flags()) {
    for (const auto& s : syllable::all_syllables()) {
      const auto out = fuzzy::expand_syllable_with_fuzzy(s.id, flag.flag);
      for (std::size_t i = 0; i < out.size(); ++i) {
        ASSERT_TRUE(syllable::is_valid_id(out[i]));
        ASSERT_NE(out[i], s.id);
        // A count of exactly one means no alternative is listed twice.
        ASSERT_EQ(std::count(out.begin(), out.end(), out[i]), 1);
        const auto back = fuzzy::expand_syllable_with_fuzzy(out[i], flag.flag);
        EXPECT_NE(std::find(back.begin(), back.end(), s.id), back.end())
            << flag.name << ": " << s.text << " -> " << syllable::text_of(out[i]);
      }
    }
  }
}

// Named bits are written in bit order, joined by " | ". Any leftover bits follow as one lowercase
// hex term, and zero gives the empty string. For example, 0xabc00408 has bit 3 (N_L) and bit 10
// (IAN_IANG), which leaves 0xabc00000.
TEST(FuzzyFlagsText, Format) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x0, ""},
      {0x1, "Z_ZH"},
      {0x81, "Z_ZH | AN_ANG"},
      {0x1001, "Z_ZH | 0x1000"},
      {0x800, "UAN_UANG"},
      {0x1000, "0x1000"},
      {0xfff, "Z_ZH | C_CH | S_SH | N_L | F_H | R_L | K_G | AN_ANG | EN_ENG | IN_ING | IAN_IANG | UAN_UANG"},
      {0xffffffff,
       "Z_ZH | C_CH | S_SH | N_L | F_H | R_L | K_G | AN_ANG | EN_ENG | IN_ING | IAN_IANG | UAN_UANG | 0xfffff000"},
      {0xabc00408, "N_L | IAN_IANG | 0xabc00000"},
  };
  for (const auto& [bits, text] : cases) EXPECT_EQ(fuzzy::to_string(bits), text) << std::hex << bits;
}

// Terms split on '|' and are trimmed of white space, Unicode spaces included. Names must match
// case exactly. A hex term needs a lowercase "0x" and may carry extra leading zeros, and repeated
// terms simply OR together.
TEST(FuzzyFlagsText, ParseAccepts) {
  const std::pair<std::string, std::uint32_t> cases[] = {
      {"", 0x0},
      {" \t\n", 0x0},
      {"Z_ZH", 0x1},
      {"Z_ZH | AN_ANG", 0x81},
      {"AN_ANG|Z_ZH", 0x81},
      {"  Z_ZH |\tAN_ANG  ", 0x81},
      {"\u3000Z_ZH\u00a0", 0x1},  // Unicode white space is white space
      {"Z_ZH | 0x1000", 0x1001},
      {"N_L | N_L", 0x8},
      {"0x0", 0x0},
      {"0xFFF", 0xfff},
      {"0xffffffff", 0xffffffff},
      {"0x000000001", 0x1},
      {"0x1 | 0x2 | UAN_UANG", 0x803},
  };
  for (const auto& [text, bits] : cases) {
    auto r = fuzzy::parse(text);
    ASSERT_TRUE(r.ok()) << text;
    EXPECT_EQ(r->bits, bits) << text;
  }
}

// An error is expected for each of these: an empty term between or beside bars, any unknown token
// (lowercase, space-joined, "0X", bare decimal, stray bytes, an embedded NUL), and a hex term with
// no digits, a sign, an inner space, or a value above 32 bits.
TEST(FuzzyFlagsText, ParseRejects) {
  using E = FuzzyFlagsParseError;
  const std::pair<std::string, E> cases[] = {
      {"Z_ZH | | N_L", E::EmptyFlag},
      {"|", E::EmptyFlag},
      {"Z_ZH |", E::EmptyFlag},
      {"| Z_ZH", E::EmptyFlag},
      {"z_zh", E::UnrecognizedName},
      {"ZZH", E::UnrecognizedName},
      {"Z_ZH AN_ANG", E::UnrecognizedName},
      {"0X1", E::UnrecognizedName},
      {"1", E::UnrecognizedName},
      {"\xff", E::UnrecognizedName},
      {"Z_ZH | \xc3", E::UnrecognizedName},
      {std::string("Z_ZH\0", 5), E::UnrecognizedName},
      {"0x", E::InvalidHex},
      {"0xg", E::InvalidHex},
      {"0x 1", E::InvalidHex},
      {"0x+1", E::InvalidHex},
      {"0x-1", E::InvalidHex},
      {"0x100000000", E::InvalidHex},
      {"0xffffffffffffffffffff", E::InvalidHex},
  };
  for (const auto& [text, err] : cases) {
    auto r = fuzzy::parse(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error(), err) << text;
  }
  // The messages are fixed texts, so they are compared exactly.
  EXPECT_EQ(fuzzy::message(E::EmptyFlag), "encountered empty flag");
  EXPECT_EQ(fuzzy::message(E::UnrecognizedName), "unrecognized named flag");
  EXPECT_EQ(fuzzy::message(E::InvalidHex), "invalid hex flag");
}

// Every value must survive to_string followed by parse. This includes zero, whose text is empty,
// and bits above the named twelve, which come back through the hex term.
TEST(FuzzyFlagsText, FormatParseRoundTrip) {
  std::vector<std::uint32_t> values = {0, 0xfff, 0x1000, 0xffffffff, 0x80000001, 0xdeadbeef};
  // Adds each of the 32 single-bit values.
  for (int b = 0; b < 32; ++b) values.push_back(1u << b);
  for (std::uint32_t v : values) {
    auto r = fuzzy::parse(fuzzy::to_string(v));
    ASSERT_TRUE(r.ok()) << v;
    EXPECT_EQ(r->bits, v);
  }
}

// debug_string differs from to_string only in writing zero as "0x0". The numeric forms have no
// prefix and no padding.
TEST(FuzzyFlagsText, DebugAndNumericForms) {
  EXPECT_EQ(fuzzy::debug_string(0u), "0x0");
  EXPECT_EQ(fuzzy::debug_string(0x81u), "Z_ZH | AN_ANG");
  EXPECT_EQ(fuzzy::debug_string(0x2000u), "0x2000");
  EXPECT_EQ(fuzzy::to_binary_string(0x81u), "10000001");
  EXPECT_EQ(fuzzy::to_octal_string(0x81u), "201");
  EXPECT_EQ(fuzzy::to_hex_string(0xabcu), "abc");
  EXPECT_EQ(fuzzy::to_upper_hex_string(0xabcu), "ABC");
  EXPECT_EQ(fuzzy::to_binary_string(0u), "0");
  EXPECT_EQ(fuzzy::to_octal_string(0xffffffffu), "37777777777");
  EXPECT_EQ(fuzzy::to_hex_string(0xffffffffu), "ffffffff");
  EXPECT_EQ(fuzzy::to_binary_string(0xffffffffu), std::string(32, '1'));
}

// Entry i must hold bit 1 << i, so the bit order used by to_string and the table's index order are
// the same.
TEST(FuzzyFlagsText, NamedFlagsInBitOrder) {
  const auto named = fuzzy::named_flags();
  ASSERT_EQ(named.size(), 12u);
  for (std::size_t i = 0; i < named.size(); ++i) EXPECT_EQ(named[i].flag.bits, 1u << i) << named[i].name;
  EXPECT_EQ(named[0].name, "Z_ZH");
  EXPECT_EQ(named[7].name, "AN_ANG");
  EXPECT_EQ(named[11].name, "UAN_UANG");
}

// Tries all 65536 two-byte strings. The shortest name (N_L, F_H, R_L, K_G) is three bytes, and a
// hex term needs at least "0x" and one digit. So any two-byte string that parses can only be white
// space, giving zero.
TEST(FuzzyFlagsText, ParsesArbitraryBytesWithoutCrashing) {
  std::string s;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      s.assign({static_cast<char>(a), static_cast<char>(b)});
      auto r = fuzzy::parse(s);
      if (r.ok()) {
        EXPECT_EQ(r->bits, 0u) << a << " " << b;  // only white space parses
      }
    }
  }
}

// The remembered expansions are the computed ones, for every syllable, with
// the flags changing between calls (and bits outside the named 12 set).
TEST(FuzzyExpand, RememberedExpansionsAreTheComputedOnes) {
  // 0xfff comes back after other sets, and 0x1000 adds an unnamed bit. The comparison would catch
  // a result kept from an earlier set of flags, or one that depends on unnamed bits.
  const std::uint32_t flag_sets[] = {0xfff, 0x1, 0x800, 0xfff, 0x0, 0x1000 | 0x3, 0x3, 0xa5a};
  for (std::uint32_t bits : flag_sets) {
    // The range also covers id 0 and the ids around kSyllableCount, so the ends of the id range
    // are compared too.
    for (SyllableId id = 0; id <= kSyllableCount + 1; ++id) {
      const std::span<const SyllableId> got = fuzzy::remembered_fuzzy_expansion(id, FuzzyFlags(bits));
      // The span is copied into a vector so it can be compared with the computed expansion and
      // printed on failure.
      ASSERT_EQ(std::vector<SyllableId>(got.begin(), got.end()), fuzzy::expand_syllable_with_fuzzy(id, FuzzyFlags(bits)))
          << bits << " " << id;
    }
  }
}

}  // namespace
}  // namespace vorn
