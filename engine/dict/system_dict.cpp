#include "dict/system_dict.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

#include "base/file.h"
#include "base/hash.h"
#include "base/zeroed_pages.h"
#include "base/utf8.h"

namespace vorn {

namespace {

constexpr std::size_t kMaxPhraseChars = 8;
// The checksum pass: pieces of at least kMinPiece bytes, one a thread, up to
// kMaxCheckThreads, each a multiple of kPieceAlign bytes long.
constexpr std::size_t kMinPiece = std::size_t{2} << 20;
constexpr std::size_t kMaxCheckThreads = 8;
constexpr std::size_t kPieceAlign = std::size_t{64} << 10;
// A pair lookup steps by the hashes' distance up to kPairSteps times while
// more than kPairHalving records remain, then halves.
constexpr int kPairSteps = 4;
constexpr std::size_t kPairHalving = 8;

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

}  // namespace

// ---------------------------------------------------------------------------
// DictBacking

namespace {

// Reads `len` bytes at `offset`: 0, an error number, or -1 when the file
// ends first.
int pread_all(int fd, std::uint8_t* out, std::size_t len, std::uint64_t offset) {
  while (len > 0) {
    const ssize_t n = ::pread(fd, out, std::min<std::size_t>(len, std::size_t{1} << 30), static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return -1;
    const auto got = static_cast<std::size_t>(n);
    out += got;
    len -= got;
    offset += got;
  }
  return 0;
}

// A dictionary file opened and checked before any of its body is read: a
// regular file whose header is a dictionary header and whose length is the
// length that header gives.
class CheckedFile {
 public:
  CheckedFile() = default;
  CheckedFile(CheckedFile&& other) noexcept : fd(std::exchange(other.fd, -1)), size(other.size) {}
  CheckedFile& operator=(CheckedFile&&) = delete;
  ~CheckedFile() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
  std::size_t size = 0;
};

Result<CheckedFile, DictError> open_checked(const std::filesystem::path& path) {
  CheckedFile f;
  // Without O_NONBLOCK, opening a FIFO for reading waits for a writer, which
  // may never come; nothing but a regular file is read past the next check.
  do {
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  } while (f.fd < 0 && errno == EINTR);
  if (f.fd < 0) return make_err(DictError::io(errno_text(errno)));
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return make_err(DictError::io(errno_text(errno)));
  if (!S_ISREG(st.st_mode)) return make_err(DictError::io("not a regular file"));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  // The header first, in the order of the loading checks: too short or not a
  // dictionary header is a bad magic.
  std::array<std::uint8_t, VDICT_HEADER_SIZE> head{};
  if (size < head.size()) return make_err(DictError::invalid_magic());
  if (const int err = pread_all(f.fd, head.data(), head.size(), 0))
    return make_err(err < 0 ? DictError::invalid_magic() : DictError::io(errno_text(err)));
  const auto header = VdictHeader::read_from(head);
  if (!header) return make_err(DictError::invalid_magic());
  // The header gives the file's length. A file of any other length is no
  // dictionary this program wrote: refused before its body is read, so that
  // gigabytes of trailing bytes are neither read nor kept.
  const std::uint64_t end = header->file_end();
  if (end != size || end > SIZE_MAX) return make_err(DictError::truncated());
  f.size = static_cast<std::size_t>(end);
  return Result<CheckedFile, DictError>(std::move(f));
}

}  // namespace

Result<DictBacking, DictError> DictBacking::map_file(const std::filesystem::path& path) {
  auto file = open_checked(path);
  if (!file) return make_err(file.error());
  void* p = ::mmap(nullptr, file->size, PROT_READ, MAP_SHARED, file->fd, 0);
  if (p == MAP_FAILED) return make_err(DictError::io(errno_text(errno)));
  DictBacking backing;
  backing.map_ = p;
  backing.map_len_ = file->size;
  backing.map_fd_ = std::exchange(file->fd, -1);
  return backing;
}

Result<DictBacking, DictError> DictBacking::open(const std::filesystem::path& path) {
  auto file = open_checked(path);
  if (!file) return make_err(file.error());
  if (auto guarded = GuardedMap::map(file->fd, file->size)) {
    DictBacking backing;
    backing.guarded_ = std::move(guarded).value();
    return backing;
  }
  // No guard on the file itself (only its owner may take a lease, and none
  // is given while someone has it open for writing): a copy of it that only
  // this process can reach, on disk, mapped (guarded as well where it can
  // be, as this process owns it). Its pages stay file pages the kernel may
  // drop and read again, not memory of the engine's own; its bytes are
  // checked like the file's, so a copy taken while the file was written is
  // refused as the file would be. Only where no copy can be made is the
  // file read into memory.
  if (auto copy = file::private_copy(file->fd, file->size)) {
    const file::FileDescriptor fd = std::move(copy).value();
    DictBacking backing;
    if (auto guarded = GuardedMap::map(fd.get(), file->size)) {
      backing.guarded_ = std::move(guarded).value();
      return backing;
    }
    void* p = ::mmap(nullptr, file->size, PROT_READ, MAP_SHARED, fd.get(), 0);
    if (p != MAP_FAILED) {
      backing.map_ = p;
      backing.map_len_ = file->size;
      backing.map_fd_ = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0);
      if (backing.map_fd_ >= 0) return backing;
    }
  }
  return read_file(path);
}

Result<DictBacking, DictError> DictBacking::read_file(const std::filesystem::path& path) {
  auto file = open_checked(path);
  if (!file) return make_err(file.error());
  std::vector<std::uint8_t> bytes(file->size);
  if (const int err = pread_all(file->fd, bytes.data(), bytes.size(), 0))
    return make_err(err < 0 ? DictError::truncated() : DictError::io(errno_text(err)));
  return from_bytes(std::move(bytes));
}

DictBacking DictBacking::from_bytes(std::vector<std::uint8_t> bytes) {
  DictBacking backing;
  backing.owned_ = std::move(bytes);
  return backing;
}

DictBacking::DictBacking(DictBacking&& other) noexcept
    : map_(other.map_), map_len_(other.map_len_), map_fd_(std::exchange(other.map_fd_, -1)), guarded_(std::move(other.guarded_)), owned_(std::move(other.owned_)) {
  other.map_ = nullptr;
  other.map_len_ = 0;
  other.owned_.clear();
}

DictBacking& DictBacking::operator=(DictBacking&& other) noexcept {
  if (this != &other) {
    release();
    map_ = other.map_;
    map_len_ = other.map_len_;
    map_fd_ = std::exchange(other.map_fd_, -1);
    guarded_ = std::move(other.guarded_);
    owned_ = std::move(other.owned_);
    other.map_ = nullptr;
    other.map_len_ = 0;
    other.owned_.clear();
  }
  return *this;
}

DictBacking::~DictBacking() { release(); }

void DictBacking::release() {
  if (map_ != nullptr) ::munmap(map_, map_len_);
  if (map_fd_ >= 0) ::close(map_fd_);
  map_fd_ = -1;
  map_ = nullptr;
  map_len_ = 0;
  guarded_ = GuardedMap();
  owned_.clear();
  owned_.shrink_to_fit();
}

std::span<const std::uint8_t> DictBacking::bytes() const {
  if (!guarded_.empty()) return guarded_.bytes();
  if (map_ != nullptr) return {static_cast<const std::uint8_t*>(map_), map_len_};
  return {owned_.data(), owned_.size()};
}

// ---------------------------------------------------------------------------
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

namespace {

// Runs run(k) for k in [0, pieces): piece 0 on this thread, the others on
// threads of their own while they can be had, the rest here.
template <typename Run>
void run_pieces(std::size_t pieces, const Run& run) {
  std::vector<std::thread> threads;
  threads.reserve(pieces > 0 ? pieces - 1 : 0);
  std::size_t spawned = 1;
  for (; spawned < pieces; ++spawned) {
    try {
      threads.emplace_back([&run, spawned] { run(spawned); });
    } catch (const std::system_error&) {
      break;  // no more threads: the rest on this one
    }
  }
  if (pieces > 0) run(0);
  for (std::size_t k = spawned; k < pieces; ++k) run(k);
  for (std::thread& t : threads) t.join();
}

std::size_t worker_count(std::size_t bytes) {
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / kMinPiece, 1, std::min(kMaxCheckThreads, cores));
}

// The CRC-32 of bytes [begin, end) of the backing, in pieces on threads of
// their own. Read through the mapping: the pages the lookups will read are
// then mapped already (clean file pages, shared with other processes, which
// the kernel may drop), and no copy of the file is made on the way.
std::uint32_t body_crc(const DictBacking& backing, std::size_t begin, std::size_t end) {
  const std::span<const std::uint8_t> bytes = backing.bytes();
  const std::size_t size = end - begin;
  const std::size_t pieces = worker_count(size);
  const std::size_t piece = (size / pieces + kPieceAlign - 1) / kPieceAlign * kPieceAlign;
  std::vector<std::uint32_t> crcs(pieces, 0);
  run_pieces(pieces, [&](std::size_t k) {
    const std::size_t from = begin + std::min(size, k * piece);
    const std::size_t to = begin + std::min(size, (k + 1) * piece);
    crcs[k] = hash::crc32_update(0, bytes.subspan(from, to - from));
  });
  std::uint32_t crc = crcs[0];
  for (std::size_t k = 1; k < pieces; ++k) {
    const std::size_t from = std::min(size, k * piece);
    crc = hash::crc32_combine(crc, crcs[k], std::min(size, from + piece) - from);
  }
  return crc;
}

}  // namespace

// Where the pairs whose previous hash has each upper half start, learnt
// as lookups ask for them: a slot holds the start plus one, 0 until known.
// The slots are zeroed pages of their own, so that only the pages of the
// slots lookups have asked for take memory, and creating a dictionary
// reads none of its pairs.
class PairStarts {
 public:
  static constexpr std::size_t kSlots = 65536;

  // The slot of upper half h (< kSlots), null without memory for them.
  // Threads may fill a slot at once: they store the same value.
  std::uint32_t* slot(std::uint32_t h) const { return slots_.empty() ? nullptr : &slots_[h]; }

 private:
  static ZeroedPages<std::uint32_t> take() {
    try {
      return ZeroedPages<std::uint32_t>(kSlots);
    } catch (const std::bad_alloc&) {
      return {};  // every start searched for each time
    }
  }
  ZeroedPages<std::uint32_t> slots_ = take();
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
    s2t_chars_ = other.s2t_chars_;
    s2t_phrases_ = other.s2t_phrases_;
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
  dict.s2t_chars_ = dict.data_ + header->s2t_chars_offset;
  dict.s2t_phrases_ = dict.data_ + header->s2t_phrases_offset;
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

std::optional<std::string_view> SystemDict::pool_text(std::uint32_t offset, std::uint16_t len) const {
  if (std::uint64_t{offset} + len > header_.string_pool_len) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(string_pool_ + offset), len);
}

std::optional<DictEntryRef> SystemDict::get_entry(std::uint32_t entry_id) const {
  if (entry_id >= header_.entry_count) return std::nullopt;
  const EntryRecord rec = format::read_entry(entries_ + std::size_t{entry_id} * kEntryRecordSize);
  if (rec.syllable_count == 0 || rec.syllable_count > kMaxEntrySyllables) return std::nullopt;
  if (std::uint64_t{rec.syllable_index} + rec.syllable_count > header_.syllable_pool_len / 2) return std::nullopt;
  const auto text = pool_text(rec.text_offset, rec.text_len);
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
  out.reserve(std::min(max, kMaxInitialsPerKey));
  const std::size_t lo = format::first_record_not_before<kInitialsRecordSize>(
      initials_, 0, header_.initials_count, [&](const std::uint8_t* p) { return format::load_u64(p) < *key; });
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

// ---------------------------------------------------------------------------
// Simplified to traditional

std::string_view SystemDict::phrase_source(std::size_t i) const {
  // A record whose source lies outside the pool reads as an empty text,
  // which sorts first and never matches.
  const S2tPhraseRecord rec = format::read_s2t_phrase(s2t_phrases_ + i * kS2tPhraseRecordSize);
  return pool_text(rec.source_offset, rec.source_len).value_or(std::string_view{});
}

std::pair<std::size_t, std::size_t> SystemDict::phrase_prefix_range(std::string_view prefix, std::size_t lo,
                                                                    std::size_t hi) const {
  // First source not less than the prefix.
  lo = format::first_not_before(lo, hi, [&](std::size_t i) { return phrase_source(i) < prefix; });
  // First source past those that start with the prefix: gallop from lo
  // (such runs are short), then bisect.
  std::size_t end = lo;
  for (std::size_t step = 1; end < hi; step *= 2) {
    const std::size_t probe = std::min(hi - 1, end + step - 1);
    if (phrase_source(probe).substr(0, prefix.size()) != prefix) {
      hi = probe;
      break;
    }
    end = probe + 1;
  }
  end = format::first_not_before(end, hi,
                                 [&](std::size_t i) { return phrase_source(i).substr(0, prefix.size()) == prefix; });
  return {lo, end};
}

std::string SystemDict::convert_s2t(std::string_view text) const {
  if (text.empty()) return {};
  const bool has_phrases = header_.s2t_phrase_count > 0;
  const bool has_chars = header_.s2t_char_count > 0;
  if (!has_phrases && !has_chars) return std::string(text);

  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (has_phrases) {
      // ends[k] = byte end of the (k+1)-th character from pos; stops at an
      // invalid byte.
      std::size_t ends[kMaxPhraseChars];
      std::size_t n = 0;
      std::size_t p = pos;
      while (n < kMaxPhraseChars && p < text.size() && utf8::decode(text, p)) ends[n++] = p;
      // Narrow the records to those starting with the first 1, 2, ... 8
      // characters; a candidate of k characters matches exactly when it is
      // the first record of its own range (a text sorts before its
      // extensions). Then try the matches longest first.
      std::size_t exact[kMaxPhraseChars];
      std::size_t longest = 0;
      std::size_t lo = 0;
      std::size_t hi = n >= 2 ? header_.s2t_phrase_count : 0;
      for (std::size_t k = 0; k < n; ++k) {
        const std::string_view prefix = text.substr(pos, ends[k] - pos);
        std::tie(lo, hi) = phrase_prefix_range(prefix, lo, hi);
        if (lo == hi) break;
        exact[k] = phrase_source(lo) == prefix ? lo : std::string_view::npos;
        longest = k;
      }
      bool matched = false;
      for (std::size_t k = longest; k >= 1 && !matched; --k) {
        if (exact[k] == std::string_view::npos) continue;
        const S2tPhraseRecord rec = format::read_s2t_phrase(s2t_phrases_ + exact[k] * kS2tPhraseRecordSize);
        const auto target = pool_text(rec.target_offset, rec.target_len);
        if (!target || !utf8::is_valid(*target)) continue;
        out.append(*target);
        pos = ends[k];
        matched = true;
      }
      if (matched) continue;
    }
    std::size_t next = pos;
    const auto c = utf8::decode(text, next);
    if (!c) {
      out.push_back(text[pos]);
      ++pos;
      continue;
    }
    char32_t mapped = *c;
    if (has_chars) {
      const std::size_t lo = format::first_record_not_before<kS2tCharRecordSize>(
          s2t_chars_, 0, header_.s2t_char_count, [&](const std::uint8_t* p) { return format::load_u32(p) < *c; });
      if (lo < header_.s2t_char_count) {
        const S2tCharRecord rec = format::read_s2t_char(s2t_chars_ + lo * kS2tCharRecordSize);
        const bool scalar = rec.target <= 0x10FFFF && (rec.target < 0xD800 || rec.target > 0xDFFF);
        if (rec.source == *c && scalar) mapped = rec.target;
      }
    }
    if (mapped == *c) {
      out.append(text.substr(pos, next - pos));
    } else {
      utf8::append(out, mapped);
    }
    pos = next;
  }
  return out;
}

}  // namespace vorn
