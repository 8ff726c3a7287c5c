// The stored system dictionary format: header, section records, hashes and
// initials keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/hash.h"
#include "base/little_endian.h"
#include "dict/dict_error.h"
#include "pinyin/syllable.h"

namespace vorn {

// ---------------------------------------------------------------------------
// File layout
//
// A 96-byte header, then nine sections packed back to back: the 512-slot
// single-syllable table, the phrase index, the entries, the initials index,
// the bigrams, the character and phrase conversion tables, the syllable pool
// and the string pool. All integers little-endian; header offsets absolute;
// text offsets inside records relative to the string pool.

inline constexpr std::size_t VDICT_HEADER_SIZE = 96;
inline constexpr std::string_view VDICT_MAGIC = "VNDICT01";
inline constexpr std::uint32_t VDICT_VERSION = 1;

inline constexpr std::uint32_t kSingleTableOffset = 96;
inline constexpr std::uint32_t kSingleSlotCount = 512;
inline constexpr std::uint32_t kSingleSlotSize = 8;
inline constexpr std::uint32_t kSingleTableSize = kSingleSlotCount * kSingleSlotSize;  // 4096
inline constexpr std::uint32_t kPhraseIndexOffset = kSingleTableOffset + kSingleTableSize;  // 4192

inline constexpr std::uint32_t kPhraseIndexRecordSize = 16;
inline constexpr std::uint32_t kEntryRecordSize = 16;
inline constexpr std::uint32_t kInitialsRecordSize = 16;
inline constexpr std::uint32_t kBigramRecordSize = 12;
inline constexpr std::uint32_t kS2tCharRecordSize = 8;
inline constexpr std::uint32_t kS2tPhraseRecordSize = 12;

inline constexpr std::size_t kMaxEntrySyllables = 16;
inline constexpr std::size_t kMaxTextBytes = 0xFFFF;   // a text length is stored in 16 bits
inline constexpr std::size_t kMaxInitialsLetters = 12;  // 12 x 5 bits in a 64-bit key
inline constexpr std::size_t kMinIndexedSyllables = 2;  // entries in the initials index
inline constexpr std::size_t kMaxIndexedSyllables = 8;
inline constexpr std::size_t kMaxInitialsPerKey = 16;

// The twenty 32-bit header fields after the magic, in stored order.
struct VdictHeader {
  std::uint32_t version = VDICT_VERSION;
  std::uint32_t reserved = 0;
  std::uint32_t entry_count = 0;
  std::uint32_t bigram_count = 0;
  std::uint32_t initials_count = 0;
  std::uint32_t phrase_index_count = 0;
  std::uint32_t s2t_char_count = 0;
  std::uint32_t s2t_phrase_count = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t single_table_offset = kSingleTableOffset;
  std::uint32_t phrase_index_offset = kPhraseIndexOffset;
  std::uint32_t entries_offset = 0;
  std::uint32_t initials_offset = 0;
  std::uint32_t bigrams_offset = 0;
  std::uint32_t s2t_chars_offset = 0;
  std::uint32_t s2t_phrases_offset = 0;
  std::uint32_t syllable_pool_offset = 0;
  std::uint32_t syllable_pool_len = 0;
  std::uint32_t string_pool_offset = 0;
  std::uint32_t string_pool_len = 0;

  // Writes the magic, the twenty fields and eight zero bytes into the first
  // 96 bytes of `out`. Aborts when `out` is shorter (a caller's bug).
  void write_to(std::span<std::uint8_t> out) const;

  // The fields, when `in` holds at least 96 bytes, the magic and version 1.
  static std::optional<VdictHeader> read_from(std::span<const std::uint8_t> in);

  // End of the string pool, i.e. of the file, in 64 bits.
  std::uint64_t file_end() const { return std::uint64_t{string_pool_offset} + string_pool_len; }

  bool operator==(const VdictHeader&) const = default;
};

// The amounts a dictionary holds, in 64 bits so that a builder can ask
// whether they fit the format before writing anything.
struct VdictSectionSizes {
  std::uint64_t entry_count = 0;
  std::uint64_t bigram_count = 0;
  std::uint64_t initials_count = 0;
  std::uint64_t phrase_index_count = 0;
  std::uint64_t s2t_char_count = 0;
  std::uint64_t s2t_phrase_count = 0;
  std::uint64_t syllable_count = 0;    // 16-bit units in the syllable pool
  std::uint64_t string_pool_len = 0;   // bytes
};

// One 8-byte slot of the single-syllable table.
struct SingleSlot {
  std::uint32_t first_entry = 0;
  std::uint32_t entry_count = 0;
};

// One phrase-index record: a run of multi-syllable entries sharing
// (first syllable, syllable count, phrase hash).
struct PhraseIndexRecord {
  SyllableId first_syllable = 0;
  std::uint8_t syllable_count = 0;
  std::uint32_t phrase_hash = 0;
  std::uint32_t first_entry = 0;
  std::uint32_t entry_count = 0;
};

// One entry record; the entry id is its index.
struct EntryRecord {
  std::uint32_t text_offset = 0;
  std::uint16_t text_len = 0;
  std::int16_t score = 0;
  std::uint32_t syllable_index = 0;  // in 16-bit units of the syllable pool
  std::uint8_t syllable_count = 0;
  std::uint8_t reserved = 0;         // byte 13
};

struct InitialsRecord {
  std::uint64_t key = 0;
  std::uint32_t entry_id = 0;
  std::int16_t score = 0;
};

struct BigramRecord {
  std::uint32_t prev_hash = 0;
  std::uint32_t curr_hash = 0;
  std::int16_t weight = 0;
};

struct S2tCharRecord {
  std::uint32_t source = 0;
  std::uint32_t target = 0;
};

struct S2tPhraseRecord {
  std::uint32_t source_offset = 0;
  std::uint16_t source_len = 0;
  std::uint32_t target_offset = 0;  // at byte 6 of the record: not 4-aligned
  std::uint16_t target_len = 0;
};

namespace format {

// Little-endian loads and stores at a byte pointer (base/little_endian.h).
using le::load_i16;
using le::load_u16;
using le::load_u32;
using le::load_u64;
using le::store_u16;
using le::store_u32;
using le::store_u64;

// The one binary search over sorted fixed-size records: the first index in
// [lo, hi) for which `before(index)` is false, where `before` holds on a
// leading part of the range and nowhere after it.
template <typename Before>
std::size_t first_not_before(std::size_t lo, std::size_t hi, Before before) {
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (before(mid)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

// The same over records of RecordSize bytes from `records`, `before` taking
// a pointer to a record.
template <std::size_t RecordSize, typename Before>
std::size_t first_record_not_before(const std::uint8_t* records, std::size_t lo, std::size_t hi, Before before) {
  return first_not_before(lo, hi, [&](std::size_t i) { return before(records + i * RecordSize); });
}

// The `len` bytes at `offset` of the string pool of `pool_len` bytes at
// `pool`, or nullopt when they would reach past its end.
inline std::optional<std::string_view> pool_text(const std::uint8_t* pool, std::uint64_t pool_len,
                                                 std::uint32_t offset, std::uint16_t len) {
  if (std::uint64_t{offset} + len > pool_len) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(pool + offset), len);
}

// The little-endian u64 at byte `pos`, or nullopt when 8 bytes are not there.
std::optional<std::uint64_t> read_u64_at(std::span<const std::uint8_t> bytes, std::size_t pos);

// Record codecs. `p` points at a whole record.
SingleSlot read_single_slot(const std::uint8_t* p);
void write_single_slot(std::uint8_t* p, const SingleSlot& r);
PhraseIndexRecord read_phrase_index(const std::uint8_t* p);
void write_phrase_index(std::uint8_t* p, const PhraseIndexRecord& r);
EntryRecord read_entry(const std::uint8_t* p);
void write_entry(std::uint8_t* p, const EntryRecord& r);
InitialsRecord read_initials(const std::uint8_t* p);
void write_initials(std::uint8_t* p, const InitialsRecord& r);
BigramRecord read_bigram(const std::uint8_t* p);
void write_bigram(std::uint8_t* p, const BigramRecord& r);
S2tCharRecord read_s2t_char(const std::uint8_t* p);
void write_s2t_char(std::uint8_t* p, const S2tCharRecord& r);
S2tPhraseRecord read_s2t_phrase(const std::uint8_t* p);
void write_s2t_phrase(std::uint8_t* p, const S2tPhraseRecord& r);

// The header that places sections of these sizes back to back (counts,
// offsets and pool lengths filled, crc32 0), or nullopt when any count,
// offset or length does not fit its 32-bit field.
std::optional<VdictHeader> plan_layout(const VdictSectionSizes& sizes);

// True when the header's offsets are exactly those its counts and pool
// lengths imply (sections packed in order from 96, the syllable pool an
// even number of bytes). Says nothing about the buffer length.
bool layout_is_consistent(const VdictHeader& h);

// CRC-32 of the bytes the checksum covers, [96, file_end()), or nullopt when
// the file is shorter than the header says.
std::optional<std::uint32_t> body_checksum(std::span<const std::uint8_t> file, const VdictHeader& h);

// FNV-1a 32-bit over each syllable id as two bytes, low byte first.
std::uint32_t phrase_hash(std::span<const SyllableId> syllables);

// FNV-1a 32-bit over the UTF-8 bytes of a text (bigram keys).
inline std::uint32_t text_hash(std::string_view text) { return hash::fnv1a32(text); }

// Key of 1..12 letters a..z: letter i contributes (letter - 0x60) at bit
// 59 - 5i. nullopt for an empty or longer text or any other byte.
std::optional<std::uint64_t> initials_key(std::string_view letters);

// The initials key of an entry: the first letter of each syllable's text
// ("a" for an id outside the inventory); nullopt when there are more than
// 12 syllables or none.
std::optional<std::uint64_t> initials_key_of(std::span<const SyllableId> syllables);

}  // namespace format
}  // namespace vorn
