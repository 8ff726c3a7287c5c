// The system dictionary's loading and lookups: words, initials and word pairs.
#include "dict/system_dict.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <utility>

#include "base/utf8.h"

namespace vorn {

namespace {

// A pair lookup steps by the hashes' distance up to kPairSteps times while
// more than kPairHalving records remain, then halves.
constexpr int kPairSteps = 4;
constexpr std::size_t kPairHalving = 8;

}  // namespace

// DictEntryRef

std::vector<SyllableId> DictEntryRef::syllables() const {
  std::vector<SyllableId> out(syllable_count);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = syllable_at(i);
  return out;
}

bool DictEntryRef::matches_syllables(std::span<const SyllableId> syllables) const {
  if (syllables.size() != syllable_count) return false;
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    if (syllable_at(i) != syllables[i]) return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Loading

// Where the pairs whose previous hash has each upper half start, learnt
// as lookups ask for them: a slot holds the start plus one, 0 until known.
// The slots are zeroed pages of their own, so that only the pages of the
// slots lookups have asked for take memory; they are mapped by the first
// lookup that wants one, so that creating a dictionary reads none of its
// pairs and one never asked for a pair maps nothing (and has nothing to
// give back when it goes).
class PairStarts {
 public:
  static constexpr std::size_t kSlots = 65536;

  PairStarts() = default;
  PairStarts(const PairStarts&) = delete;
  PairStarts& operator=(const PairStarts&) = delete;
  ~PairStarts() {
    std::uint32_t* slots = slots_.load(std::memory_order_acquire);
    if (slots != nullptr && slots != unavailable()) ::munmap(slots, kBytes);
  }

  // The slot of upper half h (< kSlots), null without memory for them.
  // Threads may fill a slot at once: they store the same value. Threads may
  // also map the slots at once: one mapping is kept, the others go.
  std::uint32_t* slot(std::uint32_t h) const {
    std::uint32_t* slots = slots_.load(std::memory_order_acquire);
    if (slots == nullptr) slots = take();
    return slots == unavailable() ? nullptr : slots + h;
  }

 private:
  static constexpr std::size_t kBytes = kSlots * sizeof(std::uint32_t);
  // Marks slots that could not be had: every start is searched for each time.
  static std::uint32_t* unavailable() {
    static std::uint32_t marker;
    return &marker;
  }
  std::uint32_t* take() const {
    void* p = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    std::uint32_t* made = p == MAP_FAILED ? unavailable() : static_cast<std::uint32_t*>(p);
    std::uint32_t* expected = nullptr;
    if (slots_.compare_exchange_strong(expected, made, std::memory_order_acq_rel, std::memory_order_acquire))
      return made;
    if (made != unavailable()) ::munmap(made, kBytes);  // another thread's came first
    return expected;
  }
  mutable std::atomic<std::uint32_t*> slots_{nullptr};
};

SystemDict::SystemDict(SystemDict&& other) noexcept = default;
SystemDict::~SystemDict() = default;

SystemDict& SystemDict::operator=(SystemDict&& other) noexcept {
  if (this != &other) {
    backing_ = std::move(other.backing_);
    pair_starts_ = std::move(other.pair_starts_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    header_ = other.header_;
    single_ = other.single_;
    phrase_index_ = other.phrase_index_;
    entries_ = other.entries_;
    initials_ = other.initials_;
    bigrams_ = other.bigrams_;
    s2t_ = other.s2t_;
    syllable_pool_ = other.syllable_pool_;
    string_pool_ = other.string_pool_;
  }
  return *this;
}

Result<SystemDict, DictError> SystemDict::from_backing(DictBacking backing) {
  const std::span<const std::uint8_t> bytes = backing.bytes();
  const auto header = VdictHeader::read_from(bytes);
  if (!header) return make_err(DictError::invalid_magic());
  const std::uint64_t end = header->file_end();
  if (end > bytes.size() || end < VDICT_HEADER_SIZE) return make_err(DictError::truncated());
  if (body_crc(backing, VDICT_HEADER_SIZE, static_cast<std::size_t>(end)) != header->crc32)
    return make_err(DictError::checksum_mismatch());
  // The checksum does not cover the header: its offsets must place every
  // section exactly where its counts say, inside [96, end).
  if (!format::layout_is_consistent(*header)) return make_err(DictError::truncated());

  SystemDict dict;
  dict.header_ = *header;
  dict.data_ = bytes.data();
  dict.size_ = bytes.size();
  dict.single_ = dict.data_ + header->single_table_offset;
  dict.phrase_index_ = dict.data_ + header->phrase_index_offset;
  dict.entries_ = dict.data_ + header->entries_offset;
  dict.initials_ = dict.data_ + header->initials_offset;
  dict.bigrams_ = dict.data_ + header->bigrams_offset;
  dict.s2t_ = S2tConversion(*header, dict.data_);
  dict.syllable_pool_ = dict.data_ + header->syllable_pool_offset;
  dict.string_pool_ = dict.data_ + header->string_pool_offset;

  dict.backing_ = std::make_unique<DictBacking>(std::move(backing));  // the bytes stay where they are
  dict.pair_starts_ = std::make_unique<PairStarts>();
  return dict;
}

Result<SystemDict, DictError> SystemDict::from_bytes(std::vector<std::uint8_t> bytes) {
  return from_backing(DictBacking::from_bytes(std::move(bytes)));
}

Result<SystemDict, DictError> SystemDict::open(const std::filesystem::path& path) {
  auto backing = DictBacking::open(path);
  if (!backing) return make_err(backing.error());
  return from_backing(std::move(backing).value());
}

// ---------------------------------------------------------------------------
// Entries

std::optional<DictEntryRef> SystemDict::get_entry(std::uint32_t entry_id) const {
  if (entry_id >= header_.entry_count) return std::nullopt;
  const EntryRecord rec = format::read_entry(entries_ + std::size_t{entry_id} * kEntryRecordSize);
  if (rec.syllable_count == 0 || rec.syllable_count > kMaxEntrySyllables) return std::nullopt;
  if (std::uint64_t{rec.syllable_index} + rec.syllable_count > header_.syllable_pool_len / 2) return std::nullopt;
  const auto text = format::pool_text(string_pool_, header_.string_pool_len, rec.text_offset, rec.text_len);
  if (!text || !utf8::is_valid(*text)) return std::nullopt;
  DictEntryRef ref;
  ref.text = *text;
  ref.syllables_raw = {syllable_pool_ + std::size_t{rec.syllable_index} * 2, std::size_t{rec.syllable_count} * 2};
  ref.entry_id = entry_id;
  ref.score = rec.score;
  ref.syllable_count = rec.syllable_count;
  ref.reserved = rec.reserved;
  return ref;
}

// ---------------------------------------------------------------------------
// Exact and single-syllable lookups

void SystemDict::lookup_exact_into(std::span<const SyllableId> syllables, std::size_t max,
                                   std::vector<DictEntryRef>& out) const {
  out.clear();
  if (syllables.empty() || max == 0) return;

  if (syllables.size() == 1) {
    const SyllableId id = syllables[0];
    if (id == 0 || id >= kSingleSlotCount) return;
    const SingleSlot slot = format::read_single_slot(single_ + std::size_t{id} * kSingleSlotSize);
    if (slot.first_entry >= header_.entry_count) return;
    // Entries past the end would all be refused: stop there.
    const std::size_t n = std::min<std::size_t>(
        {max, slot.entry_count, std::size_t{header_.entry_count} - slot.first_entry});
    out.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
      if (auto e = get_entry(static_cast<std::uint32_t>(slot.first_entry + k))) out.push_back(*e);
    }
    return;
  }

  if (syllables.size() > kMaxEntrySyllables || header_.phrase_index_count == 0) return;
  const SyllableId first = syllables[0];
  const auto count = static_cast<std::uint8_t>(syllables.size());
  const std::uint32_t hash = format::phrase_hash(syllables);
  auto less_than_key = [&](const std::uint8_t* p) {
    const SyllableId f = format::load_u16(p);
    if (f != first) return f < first;
    if (p[2] != count) return p[2] < count;
    return format::load_u32(p + 4) < hash;
  };
  const std::size_t lo = format::first_record_not_before<kPhraseIndexRecordSize>(
      phrase_index_, 0, header_.phrase_index_count, less_than_key);
  if (lo == header_.phrase_index_count) return;
  const PhraseIndexRecord rec = format::read_phrase_index(phrase_index_ + lo * kPhraseIndexRecordSize);
  if (rec.first_syllable != first || rec.syllable_count != count || rec.phrase_hash != hash) return;
  if (rec.first_entry >= header_.entry_count) return;
  const std::size_t n = std::min<std::size_t>(rec.entry_count, std::size_t{header_.entry_count} - rec.first_entry);
  for (std::size_t k = 0; k < n; ++k) {
    auto e = get_entry(static_cast<std::uint32_t>(rec.first_entry + k));
    if (!e || !e->matches_syllables(syllables)) continue;
    out.push_back(*e);
    if (out.size() >= max) return;
  }
}

std::vector<DictEntryRef> SystemDict::lookup_exact(std::span<const SyllableId> syllables, std::size_t max) const {
  std::vector<DictEntryRef> out;
  lookup_exact_into(syllables, max, out);
  return out;
}

std::vector<DictEntryRef> SystemDict::lookup_single(SyllableId syllable, std::size_t max) const {
  std::vector<DictEntryRef> out;
  lookup_exact_into(std::span<const SyllableId>(&syllable, 1), max, out);
  return out;
}

// ---------------------------------------------------------------------------
// Initials

void SystemDict::lookup_initials_into(std::string_view letters, std::size_t max,
                                      std::vector<DictEntryRef>& out) const {
  out.clear();
  if (max == 0) return;
  const auto key = format::initials_key(letters);
  if (!key || header_.initials_count == 0) return;
  const std::size_t lo = format::first_record_not_before<kInitialsRecordSize>(
      initials_, 0, header_.initials_count, [&](const std::uint8_t* p) { return format::load_u64(p) < *key; });
  // Room only when some record has the key: most letter runs have none.
  if (lo < header_.initials_count && format::read_initials(initials_ + lo * kInitialsRecordSize).key == *key)
    out.reserve(std::min(max, kMaxInitialsPerKey));
  for (std::size_t i = lo; i < header_.initials_count; ++i) {
    const InitialsRecord rec = format::read_initials(initials_ + i * kInitialsRecordSize);
    if (rec.key != *key) break;
    if (auto e = get_entry(rec.entry_id)) {
      out.push_back(*e);
      if (out.size() >= max) break;
    }
  }
}

std::vector<DictEntryRef> SystemDict::lookup_initials(std::string_view letters, std::size_t max) const {
  std::vector<DictEntryRef> out;
  lookup_initials_into(letters, max, out);
  return out;
}

// ---------------------------------------------------------------------------
// Bigrams

// The records are in order of (previous hash, next hash). A lookup finds
// the records whose previous hash shares its upper half (the starts of
// those ranges are remembered as they are found) and among them the run of
// its previous word; a run is then searched for each next word. A few
// records on one or two pages of the mapping, and no index to build first.

std::uint32_t SystemDict::pair_start(std::uint32_t h) const {
  const std::uint32_t count = header_.bigram_count;
  if (h >= PairStarts::kSlots) return count;
  std::uint32_t* slot = pair_starts_ ? pair_starts_->slot(h) : nullptr;
  if (slot != nullptr) {
    const std::uint32_t known = std::atomic_ref(*slot).load(std::memory_order_relaxed);
    if (known != 0) return known - 1;
  }
  // Whatever the records hold, the start lies in [0, count].
  const auto start = static_cast<std::uint32_t>(format::first_record_not_before<kBigramRecordSize>(
      bigrams_, 0, count, [h](const std::uint8_t* p) { return (format::load_u32(p) >> 16) < h; }));
  if (slot != nullptr) std::atomic_ref(*slot).store(start + 1, std::memory_order_relaxed);
  return start;
}

PairRun SystemDict::pairs_from(std::uint32_t prev_hash) const {
  if (prev_hash == 0 || header_.bigram_count == 0) return {prev_hash, 0, 0};
  const std::uint32_t h = prev_hash >> 16;
  const std::uint32_t from = pair_start(h);
  const std::uint32_t to = std::max(from, std::min(pair_start(h + 1), header_.bigram_count));
  const std::size_t lo = format::first_record_not_before<kBigramRecordSize>(
      bigrams_, from, to, [&](const std::uint8_t* p) { return format::load_u32(p) < prev_hash; });
  if (lo == to || format::load_u32(bigrams_ + lo * kBigramRecordSize) != prev_hash) return {prev_hash, 0, 0};
  const std::size_t end = format::first_record_not_before<kBigramRecordSize>(
      bigrams_, lo + 1, to, [&](const std::uint8_t* p) { return format::load_u32(p) <= prev_hash; });
  return {prev_hash, static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(end)};
}

std::int16_t SystemDict::pair_weight(const PairRun& run, std::uint32_t curr_hash) const {
  if (run.empty() || curr_hash == 0) return 0;
  const auto next_at = [this](std::size_t i) { return format::load_u32(bigrams_ + i * kBigramRecordSize + 4); };
  // The next hashes of one run are distinct and spread evenly over the
  // 32-bit range: a hash's distance from a record's, scaled by the run's
  // density, says nearly how many records lie between them. A few such
  // steps, then halving. Whatever the records hold, the wanted place stays
  // in [lo, hi] and every step lands in [lo, hi).
  std::size_t lo = run.from;
  std::size_t hi = run.to;
  const std::uint64_t density = hi - lo;  // records per 2^32 hash values
  const auto records_between = [density](std::uint32_t a, std::uint32_t b) {
    return static_cast<std::size_t>((std::uint64_t{b - a} * density) >> 32);
  };
  std::size_t at = lo + records_between(0, curr_hash);
  for (int step = 0; step < kPairSteps && hi - lo > kPairHalving; ++step) {
    at = std::clamp(at, lo, hi - 1);
    const std::uint32_t next = next_at(at);
    if (next < curr_hash) {
      lo = at + 1;
      at = lo + records_between(next, curr_hash);
    } else if (next > curr_hash) {
      hi = at;
      const std::size_t back = records_between(curr_hash, next) + 1;
      at = at >= lo + back ? at - back : lo;
    } else {
      lo = hi = at;
    }
  }
  lo = format::first_not_before(lo, hi, [&](std::size_t i) { return next_at(i) < curr_hash; });
  if (lo == run.to) return 0;
  const std::uint8_t* p = bigrams_ + lo * kBigramRecordSize;
  if (format::load_u32(p) != run.prev || format::load_u32(p + 4) != curr_hash) return 0;
  return format::load_i16(p + 8);
}

std::int16_t SystemDict::bigram_bonus(std::string_view prev, std::string_view curr) const {
  if (prev.empty() || curr.empty()) return 0;
  return bigram_bonus_hashed(format::text_hash(prev), format::text_hash(curr));
}

}  // namespace vorn
