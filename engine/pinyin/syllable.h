// The inventory of 418 toneless pinyin syllables, their stored numbering,
// spelling normalisation and prefix search.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

// 1..418 in inventory order, 0 = no syllable. Stored in dictionary files and
// the user lexicon: the numbering never changes.
using SyllableId = std::uint16_t;
inline constexpr SyllableId kSyllableCount = 418;

// Byte range [start, end) of one syllable in a typed composition.
struct ByteSpan {
  std::uint16_t start = 0;
  std::uint16_t end = 0;
  bool operator==(const ByteSpan&) const = default;
};

enum class Initial : std::uint8_t {
  None = 0, B, P, M, F, D, T, N, L, G, K, H, J, Q, X, Zh, Ch, Sh, R, Z, C, S, Y, W,
};

enum class Final : std::uint8_t {
  A = 0, O, E, Er, Ai, Ei, Ao, Ou, An, En, Ang, Eng, Ong, I, Ia, Ie, Iao, Iu, Ian, In, Iang, Ing, Iong,
  U, Ua, Uo, Uai, Ui, Uan, Un, Uang, V, Ve, Van, Vn, Nasal,
};

struct SyllableInfo {
  std::string_view text;
  SyllableId id = 0;
  std::uint8_t first_letter = 'a';
  Final final = Final::A;
  Initial initial = Initial::None;
};

struct SyllableTables {
  // 419 records indexed by id; record 0 is a sentinel.
  std::vector<SyllableInfo> records;
  std::unordered_map<std::string_view, SyllableId> text_index;
};

namespace syllable {

// The process-wide tables, built on first use (thread-safe).
const SyllableTables& tables();

// The 418 records in id order, sentinel excluded.
std::span<const SyllableInfo> all_syllables();

// First syllable in id order with this initial and final.
std::optional<SyllableId> lookup_initial_final(Initial initial, Final final);

// Typed or imported spelling -> inventory spelling (may be no syllable).
std::string normalize_pinyin_token(std::string_view text);

// The spelling rule behind that normalisation for a text of lower-case
// letters, which only ever changes its second letter: a leading jv, qv, xv
// or yv is written ju, qu, xu or yu, and the whole texts nue and lue are nve
// and lve. The second letter to write, or nullopt when the text stands.
inline std::optional<char> respelled_second_letter(std::string_view letters) {
  if (letters.size() >= 2 && letters[1] == 'v' &&
      (letters[0] == 'j' || letters[0] == 'q' || letters[0] == 'x' || letters[0] == 'y')) {
    return 'u';
  }
  if (letters == "nue" || letters == "lue") return 'v';
  return std::nullopt;
}

// Ids of every syllable starting with the normalised `text`, in id order.
std::vector<SyllableId> prefixes_of(std::string_view text);

// Text map first, then the normalised text.
std::optional<SyllableId> lookup_syllable(std::string_view text);

// Exact text-map lookup only.
std::optional<SyllableId> lookup_exact(std::string_view text);

// Spelling of an id; empty for ids outside 1..418.
std::string_view text_of(SyllableId id);

[[gnu::always_inline]] inline bool is_valid_id(SyllableId id) { return id >= 1 && id <= kSyllableCount; }

// A path of 1 to kPackedPathMax valid syllables as one number, 12 bits a
// syllable from the lowest and the count in the top four bits (never 0);
// nullopt for any other path. The decoder packs every path its walk
// reaches, so this is always inlined, reading the ids through a pointer.
inline constexpr std::size_t kPackedPathMax = 5;
[[gnu::always_inline]] inline std::optional<std::uint64_t> pack_path(std::span<const SyllableId> path) {
  static_assert(kSyllableCount < (1u << 12) && 12 * kPackedPathMax <= 60);
  const std::size_t n = path.size();
  if (n == 0 || n > kPackedPathMax) return std::nullopt;
  const SyllableId* ids = path.data();
  std::uint64_t packed = std::uint64_t{n} << 60;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_valid_id(ids[i])) return std::nullopt;
    packed |= std::uint64_t{ids[i]} << (12 * i);
  }
  return packed;
}

}  // namespace syllable
}  // namespace vorn
