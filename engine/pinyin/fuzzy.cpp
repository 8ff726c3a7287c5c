// Fuzzy sounds: the flags' text form and the expansion of a syllable under them.
#include "pinyin/fuzzy.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace vorn::fuzzy {

namespace {

// The names are listed in bit order, so to_string writes them lowest bit first, and parse matches
// a term against them exactly as written here, case included.
constexpr std::array<NamedFuzzyFlag, 12> kNamed = {{
    {"Z_ZH", FuzzyFlags::Z_ZH},
    {"C_CH", FuzzyFlags::C_CH},
    {"S_SH", FuzzyFlags::S_SH},
    {"N_L", FuzzyFlags::N_L},
    {"F_H", FuzzyFlags::F_H},
    {"R_L", FuzzyFlags::R_L},
    {"K_G", FuzzyFlags::K_G},
    {"AN_ANG", FuzzyFlags::AN_ANG},
    {"EN_ENG", FuzzyFlags::EN_ENG},
    {"IN_ING", FuzzyFlags::IN_ING},
    {"IAN_IANG", FuzzyFlags::IAN_IANG},
    {"UAN_UANG", FuzzyFlags::UAN_UANG},
}};

// An equivalence between two spellings of an initial (matched at the start)
// or of a final (matched at the end).
struct Rule {
  // A rule runs only when the flags share this bit.
  FuzzyFlags flag;
  std::string_view a;  // initial rules: the short initial; final rules: the final without g
  std::string_view b;  // initial rules: the long initial; final rules: the final with g
};

// The order in which the rules run; each sees what the earlier ones added.
constexpr std::array<Rule, 7> kInitialRules = {{
    {FuzzyFlags::Z_ZH, "z", "zh"},
    {FuzzyFlags::C_CH, "c", "ch"},
    {FuzzyFlags::S_SH, "s", "sh"},
    {FuzzyFlags::N_L, "n", "l"},
    {FuzzyFlags::F_H, "f", "h"},
    {FuzzyFlags::R_L, "r", "l"},
    {FuzzyFlags::K_G, "k", "g"},
}};
// Each rule tests the g form first: under AN_ANG "xiang" becomes "xian" and "xian" becomes
// "xiang"; IAN_IANG comes before AN_ANG, and AN_ANG then finds that spelling already held.
constexpr std::array<Rule, 5> kFinalRules = {{
    {FuzzyFlags::IAN_IANG, "ian", "iang"},
    {FuzzyFlags::UAN_UANG, "uan", "uang"},
    {FuzzyFlags::AN_ANG, "an", "ang"},
    {FuzzyFlags::EN_ENG, "en", "eng"},
    {FuzzyFlags::IN_ING, "in", "ing"},
}};

// The digits are built least significant first and then reversed: 26 in base 16 gives "a1", which
// becomes "1a". The digits string must hold at least radix characters.
std::string format_radix(std::uint32_t v, unsigned radix, const char* digits) {
  if (v == 0) return "0";
  std::string out;
  while (v != 0) {
    out.push_back(digits[v % radix]);
    v /= radix;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

constexpr const char* kLowerDigits = "0123456789abcdef";
constexpr const char* kUpperDigits = "0123456789ABCDEF";

// Returns -1 for anything that is not a hex digit, which parse turns into InvalidHex.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A linear search keeps the list free of duplicates while keeping the order in which spellings
// were found.
void add_spelling(std::vector<std::string>& list, std::string s) {
  if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(std::move(s));
}

}  // namespace

std::span<const NamedFuzzyFlag> named_flags() { return kNamed; }

std::string_view message(FuzzyFlagsParseError e) {
  switch (e) {
    case FuzzyFlagsParseError::EmptyFlag:
      return "encountered empty flag";
    case FuzzyFlagsParseError::UnrecognizedName:
      return "unrecognized named flag";
    case FuzzyFlagsParseError::InvalidHex:
      return "invalid hex flag";
  }
  // Reached only for a value outside the three enumerators, since each listed case returns.
  return "invalid flag";
}

std::string to_string(FuzzyFlags flags) {
  std::string out;
  // rest starts with every bit and loses each named bit that is written, so the hex term holds
  // only unnamed bits: 0x3000 gives just "0x3000".
  std::uint32_t rest = flags.bits;
  for (const auto& f : kNamed) {
    if ((flags.bits & f.flag.bits) == 0) continue;
    if (!out.empty()) out += " | ";
    out += f.name;
    rest &= ~f.flag.bits;
  }
  if (rest != 0) {
    if (!out.empty()) out += " | ";
    out += "0x";
    out += format_radix(rest, 16, kLowerDigits);
  }
  return out;
}

Result<FuzzyFlags, FuzzyFlagsParseError> parse(std::string_view input) {
  const std::string_view whole = text::trim(input);
  FuzzyFlags flags;
  // A blank input is the empty set, but a blank term between bars, as in "Z_ZH | | C_CH", is
  // EmptyFlag.
  if (whole.empty()) return flags;
  for (std::string_view term : text::split(whole, '|')) {
    term = text::trim(term);
    if (term.empty()) return make_err(FuzzyFlagsParseError::EmptyFlag);
    // Only a lower-case "0x" opens a hex term; "0X1" is looked up as a name and fails as
    // UnrecognizedName.
    if (text::starts_with(term, "0x")) {
      const std::string_view digits = term.substr(2);
      if (digits.empty()) return make_err(FuzzyFlagsParseError::InvalidHex);
      std::uint64_t v = 0;
      for (char c : digits) {
        const int d = hex_value(c);
        if (d < 0) return make_err(FuzzyFlagsParseError::InvalidHex);
        v = v * 16 + static_cast<std::uint64_t>(d);
        // The bound is on the value and is tested after every digit: "0x100000000" fails at its
        // ninth digit, so v never overflows 64 bits.
        if (v > 0xffffffffULL) return make_err(FuzzyFlagsParseError::InvalidHex);
      }
      // Hex terms may set bits outside kAll; they are kept as given.
      flags |= FuzzyFlags(static_cast<std::uint32_t>(v));
      continue;
    }
    auto it = std::find_if(kNamed.begin(), kNamed.end(), [&](const NamedFuzzyFlag& f) { return f.name == term; });
    if (it == kNamed.end()) return make_err(FuzzyFlagsParseError::UnrecognizedName);
    // A name that is repeated, or that is also given in hex, is simply ORed in again.
    flags |= it->flag;
  }
  return flags;
}

std::string debug_string(FuzzyFlags flags) {
  // to_string gives "" for no flags; this gives "0x0" instead.
  if (flags.empty()) return "0x0";
  return to_string(flags);
}

// Every bit of the raw value is printed, including those outside kAll.
std::string to_binary_string(FuzzyFlags flags) { return format_radix(flags.bits, 2, kLowerDigits); }
std::string to_octal_string(FuzzyFlags flags) { return format_radix(flags.bits, 8, kLowerDigits); }
std::string to_hex_string(FuzzyFlags flags) { return format_radix(flags.bits, 16, kLowerDigits); }
std::string to_upper_hex_string(FuzzyFlags flags) { return format_radix(flags.bits, 16, kUpperDigits); }

std::vector<SyllableId> expand_syllable_with_fuzzy(SyllableId id, FuzzyFlags flags) {
  std::vector<SyllableId> out;
  // An invalid id, or flags with none of the named bits, returns an empty list before any string
  // is built.
  if (!syllable::is_valid_id(id) || (flags.bits & FuzzyFlags::kAll) == 0) return out;

  // Spellings reached so far, the syllable's own first. A spelling already
  // held is not added again: it would only derive what it derived before.
  std::vector<std::string> spellings{std::string(syllable::text_of(id))};

  for (const Rule& r : kInitialRules) {
    if (!flags.intersects(r.flag)) continue;
    // n is fixed before the loop, so a spelling added in this pass is not rewritten by the same
    // rule: from {"zhang"}, Z_ZH adds "zang" and does not turn it back into "zhang".
    const std::size_t n = spellings.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& s = spellings[i];
      std::string derived;
      // The long initial is tested first because it begins with the short one; otherwise "zhang"
      // would become "zh" + "hang" = "zhhang".
      if (text::starts_with(s, r.b)) {
        derived = std::string(r.a) + s.substr(r.b.size());
      } else if (text::starts_with(s, r.a)) {
        derived = std::string(r.b) + s.substr(r.a.size());
      } else {
        continue;
      }
      add_spelling(spellings, std::move(derived));
    }
  }
  // The final rules run after every initial rule, over every spelling found so far: with Z_ZH and
  // AN_ANG, "zan" yields "zhan", then "zang" and "zhang".
  for (const Rule& r : kFinalRules) {
    if (!flags.intersects(r.flag)) continue;
    const std::size_t n = spellings.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string& s = spellings[i];
      std::string derived;
      if (text::ends_with(s, r.b)) {
        derived = s.substr(0, s.size() - r.b.size()) + std::string(r.a);
      } else if (text::ends_with(s, r.a)) {
        derived = s.substr(0, s.size() - r.a.size()) + std::string(r.b);
      } else {
        continue;
      }
      add_spelling(spellings, std::move(derived));
    }
  }

  // Spellings that name no syllable are dropped here, as is the syllable itself; two spellings
  // that name the same id add it only once.
  for (const std::string& s : spellings) {
    auto found = syllable::lookup_syllable(s);
    if (!found || *found == id) continue;
    if (std::find(out.begin(), out.end(), *found) == out.end()) out.push_back(*found);
  }
  return out;
}

std::span<const SyllableId> remembered_fuzzy_expansion(SyllableId id, FuzzyFlags flags) {
  struct Expansions {
    std::uint32_t bits = 0;
    std::vector<std::vector<SyllableId>> lists;  // by id
    std::vector<std::uint8_t> known;             // by id: its list is made
  };
  // Each thread keeps its own memory, and the span returned points into that thread's lists.
  thread_local Expansions memory;
  if (!syllable::is_valid_id(id)) return {};
  const std::uint32_t bits = flags.bits & FuzzyFlags::kAll;
  // The memory is sized on the thread's first call, with one slot per id up to kSyllableCount, so
  // an id indexes it directly.
  if (memory.known.empty()) {
    memory.lists.resize(std::size_t{kSyllableCount} + 1);
    memory.known.resize(std::size_t{kSyllableCount} + 1);
  }
  // Only the masked bits are compared, so flags that differ only outside kAll share the same
  // lists.
  if (memory.bits != bits) {
    // Other flags: every list is made again when next asked for, into the
    // room the earlier one took.
    memory.bits = bits;
    std::fill(memory.known.begin(), memory.known.end(), 0);
  }
  // known marks that a list has been made, because an empty list is also a valid expansion and
  // cannot mark this by itself.
  if (memory.known[id] == 0) {
    const std::vector<SyllableId> made = expand_syllable_with_fuzzy(id, flags);
    memory.lists[id].assign(made.begin(), made.end());
    memory.known[id] = 1;
  }
  return memory.lists[id];
}

}  // namespace vorn::fuzzy
