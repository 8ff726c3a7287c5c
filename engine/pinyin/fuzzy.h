// Fuzzy-sound flags: pairs of initials or finals the user treats as the same
// sound, their text form, and the expansion of one syllable under them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "pinyin/syllable.h"

namespace vorn {

// A set of flags over an unsigned 32-bit value; only the low 12 bits name
// pairs (the configuration stores the value masked to kAll). Implicitly built
// from a raw uint32_t, so callers holding configuration bits can pass them
// as they are; `bits` gives the raw value back. The named constants are
// FuzzyFlags values: FuzzyFlags::Z_ZH | FuzzyFlags::AN_ANG.
struct FuzzyFlags {
  std::uint32_t bits = 0;

  constexpr FuzzyFlags() = default;
  constexpr FuzzyFlags(std::uint32_t raw) : bits(raw) {}  // NOLINT: implicit on purpose

  static const FuzzyFlags Z_ZH;      // z <-> zh
  static const FuzzyFlags C_CH;      // c <-> ch
  static const FuzzyFlags S_SH;      // s <-> sh
  static const FuzzyFlags N_L;       // n <-> l
  static const FuzzyFlags F_H;       // f <-> h
  static const FuzzyFlags R_L;       // r <-> l
  static const FuzzyFlags K_G;       // k <-> g
  static const FuzzyFlags AN_ANG;    // an <-> ang
  static const FuzzyFlags EN_ENG;    // en <-> eng
  static const FuzzyFlags IN_ING;    // in <-> ing
  static const FuzzyFlags IAN_IANG;  // ian <-> iang
  static const FuzzyFlags UAN_UANG;  // uan <-> uang
  static constexpr std::uint32_t kAll = 0xfff;  // the 12 named bits

  constexpr bool empty() const { return bits == 0; }
  // True when every bit of `other` is set here (and `other` is not empty).
  constexpr bool contains(FuzzyFlags other) const { return other.bits != 0 && (bits & other.bits) == other.bits; }
  constexpr bool intersects(FuzzyFlags other) const { return (bits & other.bits) != 0; }

  friend constexpr FuzzyFlags operator|(FuzzyFlags a, FuzzyFlags b) { return FuzzyFlags(a.bits | b.bits); }
  friend constexpr FuzzyFlags operator&(FuzzyFlags a, FuzzyFlags b) { return FuzzyFlags(a.bits & b.bits); }
  friend constexpr FuzzyFlags operator^(FuzzyFlags a, FuzzyFlags b) { return FuzzyFlags(a.bits ^ b.bits); }
  friend constexpr FuzzyFlags operator~(FuzzyFlags a) { return FuzzyFlags(~a.bits); }
  constexpr FuzzyFlags& operator|=(FuzzyFlags o) { bits |= o.bits; return *this; }
  constexpr FuzzyFlags& operator&=(FuzzyFlags o) { bits &= o.bits; return *this; }
  constexpr FuzzyFlags& operator^=(FuzzyFlags o) { bits ^= o.bits; return *this; }
  friend constexpr bool operator==(FuzzyFlags a, FuzzyFlags b) = default;
};

inline constexpr FuzzyFlags FuzzyFlags::Z_ZH{0x1};
inline constexpr FuzzyFlags FuzzyFlags::C_CH{0x2};
inline constexpr FuzzyFlags FuzzyFlags::S_SH{0x4};
inline constexpr FuzzyFlags FuzzyFlags::N_L{0x8};
inline constexpr FuzzyFlags FuzzyFlags::F_H{0x10};
inline constexpr FuzzyFlags FuzzyFlags::R_L{0x20};
inline constexpr FuzzyFlags FuzzyFlags::K_G{0x40};
inline constexpr FuzzyFlags FuzzyFlags::AN_ANG{0x80};
inline constexpr FuzzyFlags FuzzyFlags::EN_ENG{0x100};
inline constexpr FuzzyFlags FuzzyFlags::IN_ING{0x200};
inline constexpr FuzzyFlags FuzzyFlags::IAN_IANG{0x400};
inline constexpr FuzzyFlags FuzzyFlags::UAN_UANG{0x800};

// Why a text is not a flag set.
enum class FuzzyFlagsParseError : std::uint8_t {
  EmptyFlag,          // "encountered empty flag"
  UnrecognizedName,   // "unrecognized named flag"
  InvalidHex,         // "invalid hex flag"
};

struct NamedFuzzyFlag {
  std::string_view name;
  FuzzyFlags flag;
};

namespace fuzzy {

// The 12 named flags in bit order (Z_ZH first, UAN_UANG last).
std::span<const NamedFuzzyFlag> named_flags();

// The fixed message of a parse error.
std::string_view message(FuzzyFlagsParseError e);

// Text form: names of the set flags in bit order joined by " | ", then the
// remaining unnamed bits as one term "0x" + lower-case hex; "" for no flags.
// Example: 0x81 -> "Z_ZH | AN_ANG", 0x1001 -> "Z_ZH | 0x1000".
std::string to_string(FuzzyFlags flags);

// Parses the text form: terms separated by "|", White_Space around the whole
// text and around each term ignored, each term a flag name (case-sensitive)
// or "0x" followed by 1..8 hexadecimal digits (either case). "" (or only
// white space) is the empty set.
Result<FuzzyFlags, FuzzyFlagsParseError> parse(std::string_view text);

// Debug form: the text form, or "0x0" for the empty set.
std::string debug_string(FuzzyFlags flags);

// The raw 32-bit value in base 2, base 8, and base 16 (lower / upper case
// digits), without prefix or leading zeros ("0" for zero).
std::string to_binary_string(FuzzyFlags flags);
std::string to_octal_string(FuzzyFlags flags);
std::string to_hex_string(FuzzyFlags flags);
std::string to_upper_hex_string(FuzzyFlags flags);

// The syllables equivalent to `id` under `flags`, without `id` itself and
// without duplicates, in the order the rules find them. Empty when `flags`
// is empty or `id` is not in 1..418. Bits outside the named 12 are ignored.
std::vector<SyllableId> expand_syllable_with_fuzzy(SyllableId id, FuzzyFlags flags);

// expand_syllable_with_fuzzy(id, flags), remembered per thread for the last
// flags asked for: the lattice asks for each syllable's expansion on every
// edge of every key press. Valid until the thread asks with other flags.
std::span<const SyllableId> remembered_fuzzy_expansion(SyllableId id, FuzzyFlags flags);

}  // namespace fuzzy
}  // namespace vorn
