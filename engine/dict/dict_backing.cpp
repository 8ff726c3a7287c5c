// The bytes behind a dictionary: the file opened and checked, mapped, copied or read, and the checksum of its body.
#include "dict/dict_backing.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "base/file.h"
#include "base/hash.h"
#include "dict/format.h"

namespace vorn {

namespace {

// The checksum pass: chunks of kCrcChunk bytes (the span of one page table,
// 2 MiB on x86-64), taken in turn by this thread and by helpers, one helper
// for each kBytesPerHelper bytes past the first (a thread costs about as
// much to start and join as the checksum of a few hundred kilobytes), up to
// kMaxCrcHelpers (more threads than four read no faster).
constexpr std::size_t kCrcChunk = std::size_t{2} << 20;
constexpr std::size_t kBytesPerHelper = std::size_t{4} << 20;
constexpr std::size_t kMaxCrcHelpers = 3;
// A larger body gets larger chunks.
constexpr std::size_t kMaxCrcChunks = 64;

std::string errno_text(int err) { return std::error_code(err, std::system_category()).message(); }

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

// The processors this process may run on.
std::size_t usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

std::size_t crc_helpers_for(std::size_t bytes) {
  // A body too small to share never asks about the machine.
  const std::size_t wanted = std::min(bytes / kBytesPerHelper, kMaxCrcHelpers + 1);
  if (wanted <= 1) return 0;
  // No more than the processors this thread leaves. Other programs' work is
  // not counted: the chunks go to whichever thread runs, so a helper kept
  // waiting costs little, and on a busy machine helpers still won (the
  // median start of an engine over the 36 MB dictionary with 3 helpers was
  // 2.3 ms, with none 2.9 ms, on 8 processors all kept busy by compilers).
  return std::min(wanted - 1, usable_cpus() - 1);
}

std::uint32_t chunked_crc(std::span<const std::uint8_t> bytes, std::size_t chunk, std::size_t helpers) {
  const std::size_t size = bytes.size();
  // At most kMaxCrcChunks chunks, so that their CRCs fit on the stack.
  chunk = std::max({chunk, std::size_t{1}, (size + kMaxCrcChunks - 3) / (kMaxCrcChunks - 2)});
  // Chunk boundaries fall on addresses that are multiples of the chunk
  // size: over a mapping, two threads then never fault pages in under one
  // page table at once. The first chunk ends at the first boundary.
  const std::size_t lead = (chunk - reinterpret_cast<std::uintptr_t>(bytes.data()) % chunk) % chunk;
  const std::size_t first = std::min(size, lead == 0 ? chunk : lead);
  const std::size_t chunks = 1 + (size - first + chunk - 1) / chunk;
  if (chunks <= 1 || helpers == 0) return hash::crc32(bytes);
  helpers = std::min(helpers, chunks - 1);
  const auto from = [&](std::size_t k) { return k == 0 ? 0 : std::min(size, first + (k - 1) * chunk); };
  // Each chunk's own CRC, combined in order at the end. The chunks are
  // handed out one at a time, so that a helper that starts late (or never)
  // leaves its share to the others instead of holding them up.
  std::array<std::uint32_t, kMaxCrcChunks> crcs{};
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t k = next.fetch_add(1, std::memory_order_relaxed); k < chunks;
         k = next.fetch_add(1, std::memory_order_relaxed)) {
      crcs[k] = hash::crc32(bytes.subspan(from(k), from(k + 1) - from(k)));
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(helpers);
    while (threads.size() < helpers) threads.emplace_back(work);
  } catch (...) {
    // No more threads, or no memory for one: the helpers started and this
    // thread share the chunks.
  }
  work();
  for (std::thread& t : threads) t.join();
  std::uint32_t crc = crcs[0];
  for (std::size_t k = 1; k < chunks; ++k) crc = hash::crc32_combine(crc, crcs[k], from(k + 1) - from(k));
  return crc;
}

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

std::uint32_t body_crc(const DictBacking& backing, std::size_t begin, std::size_t end) {
  const std::span<const std::uint8_t> body = backing.bytes().subspan(begin, end - begin);
  return chunked_crc(body, kCrcChunk, crc_helpers_for(body.size()));
}

}  // namespace vorn
