// The read-only system dictionary over a mapped file: loading with its
// checks, and the lookups the decoder makes on every key press.
#pragma once

#include <atomic>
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

#include "base/guarded_map.h"
#include "base/result.h"
#include "dict/format.h"
#include "pinyin/syllable.h"

namespace vorn {

// The bytes behind a dictionary: a read-only memory map of a file or an
// owned byte vector. Move-only; the map is released with the object. The
// bytes never move while the object lives, moves included.
class DictBacking {
 public:
  DictBacking() = default;
  // All three take a regular file whose length is the length its header
  // gives, checked before the body is read (a bad magic or version, or
  // another length, is refused with the error loading would give).
  //
  // Maps the file and keeps what is mapped whatever is later done to the
  // file (see GuardedMap): replaced by rename, written over or cut short in
  // place. Where the guard cannot be had (a file another user owns, such as
  // an installed dictionary, or one open for writing somewhere), a copy of
  // the file that only this process can reach (file::private_copy) is
  // mapped instead; where no copy can be made, the file is read into memory
  // of its own.
  static Result<DictBacking, DictError> open(const std::filesystem::path& path);
  // Maps the whole file read-only. The mapping follows the file: a file
  // rewritten in place changes under it, and one cut short makes reading
  // the lost pages raise SIGBUS.
  static Result<DictBacking, DictError> map_file(const std::filesystem::path& path);
  // Reads the whole file into memory of its own, which nothing done to the
  // file afterwards can change.
  static Result<DictBacking, DictError> read_file(const std::filesystem::path& path);
  static DictBacking from_bytes(std::vector<std::uint8_t> bytes);

  DictBacking(DictBacking&& other) noexcept;
  DictBacking& operator=(DictBacking&& other) noexcept;
  DictBacking(const DictBacking&) = delete;
  DictBacking& operator=(const DictBacking&) = delete;
  ~DictBacking();

  std::span<const std::uint8_t> bytes() const;
  bool is_mapped() const { return map_ != nullptr || !guarded_.empty(); }
  // The open file behind a mapping (read-only; -1 for bytes in memory):
  // reading it does not make the mapping's pages resident.
  int descriptor() const { return guarded_.empty() ? map_fd_ : guarded_.descriptor(); }
  // True once a writer broke the mapping's guard: the mapped bytes are a
  // copy, and the file may hold others.
  bool copied() const { return guarded_.copied(); }
  // Bytes [offset, offset + length), in range: read through the
  // descriptor into `buffer`, so that none of a mapping becomes resident,
  // or straight from memory (bytes held in memory, or a guarded mapping
  // since copied). Nullopt when the file cannot be read.
  std::optional<std::span<const std::uint8_t>> read(std::size_t offset, std::size_t length,
                                                    std::vector<std::uint8_t>& buffer) const;

 private:
  void release();
  void* map_ = nullptr;
  std::size_t map_len_ = 0;
  int map_fd_ = -1;
  GuardedMap guarded_;
  std::vector<std::uint8_t> owned_;
};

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

// Derived from the bigram records when a dictionary is loaded. Both
// filters may only say "absent" of what is absent; what they let through
// is looked up in the records. Each answer spares the lookup the pages of
// the records too, so that the table stays mostly out of memory.
struct BigramIndex {
  // 65537 slots: the bigrams whose previous hash has upper half h are the
  // records [buckets[h], buckets[h + 1]).
  std::vector<std::uint32_t> buckets;
  // Pairs: twelve bits per record, in 64-bit blocks; a pair sets three
  // bits of one block.
  std::vector<std::uint64_t> pair_filter;
  // Previous words: one bit per record, a bit per hashed previous word.
  std::vector<std::uint64_t> prev_filter;

  // Sizes a filter of `bits_per_record` for `records` (at least one block).
  static std::size_t blocks_for(std::size_t records, std::size_t bits_per_record) {
    return records * bits_per_record / 64 + 1;
  }
  // A number below `n` from the upper half of a hash.
  static std::size_t reduce(std::uint64_t h, std::size_t n) { return static_cast<std::size_t>(((h >> 32) * n) >> 32); }

  // Multiplicative hashing: the upper half picks the block or bit, the
  // lower bits the three bits within a block.
  static std::uint64_t spread(std::uint64_t x) { return x * 0x9E3779B97F4A7C15ull; }
  static std::uint64_t pair_mask(std::uint64_t h) {
    return (std::uint64_t{1} << (h & 63)) | (std::uint64_t{1} << ((h >> 6) & 63)) |
           (std::uint64_t{1} << ((h >> 12) & 63));
  }
  const std::uint64_t* pair_block(std::uint32_t prev, std::uint32_t curr) const {
    return &pair_filter[reduce(spread((std::uint64_t{prev} << 32) | curr), pair_filter.size())];
  }
  // Sets a pair's bits; safe while other threads add pairs too.
  void add_shared(std::uint32_t prev, std::uint32_t curr) {
    const std::uint64_t h = spread((std::uint64_t{prev} << 32) | curr);
    std::atomic_ref(pair_filter[reduce(h, pair_filter.size())]).fetch_or(pair_mask(h), std::memory_order_relaxed);
    const std::size_t p = reduce(spread(prev), prev_filter.size() * 64);
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    std::atomic_ref<std::uint64_t> word(prev_filter[p / 64]);
    // Pairs of one previous word come together: its bit is mostly set.
    if ((word.load(std::memory_order_relaxed) & bit) == 0) word.fetch_or(bit, std::memory_order_relaxed);
  }
  bool may_hold(std::uint32_t prev, std::uint32_t curr) const {
    const std::uint64_t h = spread((std::uint64_t{prev} << 32) | curr);
    const std::uint64_t m = pair_mask(h);
    return (pair_filter[reduce(h, pair_filter.size())] & m) == m;
  }
  bool may_lead(std::uint32_t prev) const {
    const std::size_t p = reduce(spread(prev), prev_filter.size() * 64);
    return (prev_filter[p / 64] >> (p % 64)) & 1u;
  }
};
class LazyBigramIndex;

class SystemDict {
 public:
  // Checks the header, the checksum and the section layout, and builds the
  // bigram bucket index. On failure the backing is released.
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
  std::int16_t bigram_bonus_hashed(std::uint32_t prev_hash, std::uint32_t curr_hash) const;
  // True when some bigram record has this previous-word hash; a caller
  // about to look up many pairs from one previous word checks this once.
  bool has_bigrams_from(std::uint32_t prev_hash) const;
  // 0 when either text is empty.
  std::int16_t bigram_bonus(std::string_view prev, std::string_view curr) const;

  // Simplified to traditional: longest phrase of 2..8 characters first, then
  // the character table; anything else passes through unchanged (invalid
  // UTF-8 bytes too, one at a time).
  std::string convert_s2t(std::string_view text) const;

 private:
  SystemDict() = default;

  std::optional<std::string_view> pool_text(std::uint32_t offset, std::uint16_t len) const;
  std::string_view phrase_source(std::size_t record) const;
  // The records in [lo, hi) whose source starts with `prefix`.
  std::pair<std::size_t, std::size_t> phrase_prefix_range(std::string_view prefix, std::size_t lo,
                                                          std::size_t hi) const;

  // The bigram index: a large table is indexed on a thread of its own
  // after loading, and the first lookup waits until it is ready. Null only
  // in a dictionary moved from.
  const BigramIndex* bigram_index() const;
  // The records that may hold pairs from `prev_hash`: its bucket, or the
  // whole table without an index.
  std::pair<std::size_t, std::size_t> bigram_range(const BigramIndex* index, std::uint32_t prev_hash) const;

  // On the heap, so that the bytes and the index being built stay where
  // they are when the dictionary moves. The index goes first: its thread
  // reads the backing.
  std::unique_ptr<DictBacking> backing_;
  std::unique_ptr<LazyBigramIndex> index_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  VdictHeader header_;
  // Section starts, resolved once (all inside the buffer after loading).
  const std::uint8_t* single_ = nullptr;
  const std::uint8_t* phrase_index_ = nullptr;
  const std::uint8_t* entries_ = nullptr;
  const std::uint8_t* initials_ = nullptr;
  const std::uint8_t* bigrams_ = nullptr;
  const std::uint8_t* s2t_chars_ = nullptr;
  const std::uint8_t* s2t_phrases_ = nullptr;
  const std::uint8_t* syllable_pool_ = nullptr;
  const std::uint8_t* string_pool_ = nullptr;
};

}  // namespace vorn
