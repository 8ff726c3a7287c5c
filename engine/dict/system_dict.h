// The read-only system dictionary over a mapped file: loading with its
// checks, and the lookups the decoder makes on every key press.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "dict/dict_backing.h"
#include "dict/format.h"
#include "dict/s2t_conversion.h"
#include "pinyin/syllable.h"

namespace vorn {

// A borrowed view of one entry record; valid while its SystemDict lives.
struct DictEntryRef {
  std::string_view text;                    // valid UTF-8
  std::span<const std::uint8_t> syllables_raw;  // 2 bytes a syllable, little-endian
  std::uint32_t entry_id = 0;
  std::int16_t score = 0;
  std::uint8_t syllable_count = 0;
  std::uint8_t reserved = 0;               // the record's byte 13

  SyllableId syllable_at(std::size_t i) const { return format::load_u16(syllables_raw.data() + 2 * i); }
  // Copies the syllables out.
  std::vector<SyllableId> syllables() const;
  // True when the counts are equal and every syllable is equal.
  bool matches_syllables(std::span<const SyllableId> syllables) const;
};

// The pair records of one previous word: a range of the pair section, found
// once and searched for each next word.
struct PairRun {
  std::uint32_t prev = 0;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  bool empty() const { return from == to; }
};
class PairStarts;

class SystemDict {
 public:
  // Checks the header, the checksum and the section layout. On failure the
  // backing is released.
  static Result<SystemDict, DictError> from_backing(DictBacking backing);
  static Result<SystemDict, DictError> from_bytes(std::vector<std::uint8_t> bytes);
  // Opens the file (DictBacking::open) and loads it: a dictionary file
  // overwritten or cut short in place while the dictionary is in use
  // changes nothing for it.
  static Result<SystemDict, DictError> open(const std::filesystem::path& path);

  SystemDict(SystemDict&& other) noexcept;
  SystemDict& operator=(SystemDict&& other) noexcept;
  ~SystemDict();

  const VdictHeader& header() const { return header_; }
  std::uint32_t entry_count() const { return header_.entry_count; }
  std::uint32_t bigram_count() const { return header_.bigram_count; }

  // The entry, unless the id is out of range or its text or syllables lie
  // outside their pools or the text is not valid UTF-8.
  std::optional<DictEntryRef> get_entry(std::uint32_t entry_id) const;

  // Clears `out`, then appends up to `max` entries whose syllables equal the
  // sequence, in file order (score descending for one syllable).
  void lookup_exact_into(std::span<const SyllableId> syllables, std::size_t max,
                         std::vector<DictEntryRef>& out) const;
  std::vector<DictEntryRef> lookup_exact(std::span<const SyllableId> syllables, std::size_t max) const;
  // The entries of one syllable (id 1..511).
  std::vector<DictEntryRef> lookup_single(SyllableId syllable, std::size_t max) const;

  // Entries of 2..8 syllables whose syllables start with these letters
  // (1..12 of a..z), best score first.
  std::vector<DictEntryRef> lookup_initials(std::string_view letters, std::size_t max) const;
  // The same into a caller's vector, which is cleared first.
  void lookup_initials_into(std::string_view letters, std::size_t max, std::vector<DictEntryRef>& out) const;

  // The weight of the pair, 0 when absent or either hash is 0.
  std::int16_t bigram_bonus_hashed(std::uint32_t prev_hash, std::uint32_t curr_hash) const {
    return pair_weight(pairs_from(prev_hash), curr_hash);
  }
  // The records of the pairs from this previous-word hash: empty when there
  // are none (or the hash is 0). A caller about to look up many pairs from
  // one previous word finds them once.
  PairRun pairs_from(std::uint32_t prev_hash) const;
  // The weight of the pair (run.prev, curr_hash), 0 when absent or the hash
  // is 0.
  std::int16_t pair_weight(const PairRun& run, std::uint32_t curr_hash) const;
  bool has_bigrams_from(std::uint32_t prev_hash) const { return !pairs_from(prev_hash).empty(); }
  // 0 when either text is empty.
  std::int16_t bigram_bonus(std::string_view prev, std::string_view curr) const;

  // Simplified to traditional: longest phrase of 2..8 characters first, then
  // the character table; anything else passes through unchanged (invalid
  // UTF-8 bytes too, one at a time).
  std::string convert_s2t(std::string_view text) const { return s2t_.convert(text); }

 private:
  SystemDict() = default;

  // The first pair record whose previous hash has upper half >= h (h up
  // to 65536): found by a search of the mapped records the first time it is
  // asked, then remembered.
  std::uint32_t pair_start(std::uint32_t h) const;

  // On the heap, so that the bytes stay where they are when the dictionary
  // moves.
  std::unique_ptr<DictBacking> backing_;
  std::unique_ptr<PairStarts> pair_starts_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  VdictHeader header_;
  // Section starts, resolved once (all inside the buffer after loading).
  const std::uint8_t* single_ = nullptr;
  const std::uint8_t* phrase_index_ = nullptr;
  const std::uint8_t* entries_ = nullptr;
  const std::uint8_t* initials_ = nullptr;
  const std::uint8_t* bigrams_ = nullptr;
  const std::uint8_t* syllable_pool_ = nullptr;
  const std::uint8_t* string_pool_ = nullptr;
  S2tConversion s2t_;
};

}  // namespace vorn
