// The bytes behind a dictionary: the file opened and checked, mapped, copied or read, and the checksum of its body.
#include "dict/dict_backing.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "base/file.h"
#include "base/hash.h"
#include "dict/format.h"

namespace vorn {

namespace {

// The checksum pass: pieces of at least kMinPiece bytes, one a thread, up to
// kMaxCheckThreads, each a multiple of kPieceAlign bytes long.
constexpr std::size_t kMinPiece = std::size_t{2} << 20;
constexpr std::size_t kMaxCheckThreads = 8;
constexpr std::size_t kPieceAlign = std::size_t{64} << 10;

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
  // A file of one piece never asks how many cores there are (the answer
  // comes from a file of its own).
  if (bytes / kMinPiece <= 1) return 1;
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  return std::clamp<std::size_t>(bytes / kMinPiece, 1, std::min(kMaxCheckThreads, cores));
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

std::uint32_t body_crc(const DictBacking& backing, std::size_t begin, std::size_t end) {
  const std::span<const std::uint8_t> bytes = backing.bytes();
  const std::size_t size = end - begin;
  const std::size_t pieces = worker_count(size);
  const std::size_t piece = (size / pieces + kPieceAlign - 1) / kPieceAlign * kPieceAlign;
  std::array<std::uint32_t, kMaxCheckThreads> crcs{};  // worker_count gives at most this many pieces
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

}  // namespace vorn
