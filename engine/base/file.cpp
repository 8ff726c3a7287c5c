// Whole-file reads within bounds, atomic writes, descriptors and the directory lock.
#include "base/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace vorn::file {

namespace {
std::error_code last_error() { return {errno, std::generic_category()}; }

class FileCategory final : public std::error_category {
 public:
  const char* name() const noexcept override { return "vorn.file"; }
  std::string message(int code) const override {
    switch (static_cast<FileError>(code)) {
      case FileError::not_regular: return "not a regular file";
      case FileError::too_large: return "larger than a file of its kind can be";
    }
    return "file error";
  }
};
}  // namespace

const std::error_category& file_category() {
  static const FileCategory category;
  return category;
}

std::error_code make_error_code(FileError e) { return {static_cast<int>(e), file_category()}; }

Status<std::error_code> FileDescriptor::close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return make_err(last_error());
  return Ok{};
}

namespace {
Result<FileDescriptor, std::error_code> open_name(const char* path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path, flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return make_err(last_error());
  return FileDescriptor(fd);
}

// A directory's name to open: "." for the empty path (without a copy of the path).
const char* directory_name(const std::filesystem::path& dir) { return dir.empty() ? "." : dir.c_str(); }
}  // namespace

Result<FileDescriptor, std::error_code> open_file(const std::filesystem::path& path, int flags, unsigned mode) {
  return open_name(path.c_str(), flags, mode);
}

Result<std::string, std::error_code> read_file(const std::filesystem::path& path, std::uint64_t max_bytes,
                                               Links links) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a
  // writer, which may never come; nothing but a regular file is read.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  if (links == Links::refuse) flags |= O_NOFOLLOW;
  auto opened = open_file(path, flags);
  if (!opened) return make_err(opened.error());
  const FileDescriptor f = std::move(opened).value();
  struct stat st {};
  if (::fstat(f.get(), &st) != 0) return make_err(last_error());
  if (S_ISDIR(st.st_mode)) return make_err(std::make_error_code(std::errc::is_a_directory));
  if (!S_ISREG(st.st_mode)) return make_err(make_error_code(FileError::not_regular));
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_bytes)
    return make_err(make_error_code(FileError::too_large));
  std::string out;
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(last_error());
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > max_bytes - out.size()) return make_err(make_error_code(FileError::too_large));
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<FileDescriptor, std::error_code> open_regular_for_writing(const std::filesystem::path& path, int flags,
                                                                 unsigned mode) {
  struct stat st {};
  return open_regular_for_writing(path, flags, mode, st);
}

Result<FileDescriptor, std::error_code> open_regular_for_writing(const std::filesystem::path& path, int flags,
                                                                 unsigned mode, struct stat& st) {
  auto opened = open_file(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | flags, mode);
  if (!opened) {
    // A FIFO without a reader answers ENXIO to a non-blocking open for writing.
    if (opened.error() == std::errc::no_such_device_or_address) return make_err(make_error_code(FileError::not_regular));
    return make_err(opened.error());
  }
  FileDescriptor f = std::move(opened).value();
  if (::fstat(f.get(), &st) != 0) return make_err(last_error());
  if (!S_ISREG(st.st_mode)) return make_err(make_error_code(FileError::not_regular));
  return f;
}

Status<std::error_code> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(last_error());
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return Ok{};
}

Result<std::uint32_t, std::error_code> names_present(int dir_fd, std::span<const std::string_view> names) {
  std::uint32_t present = 0;
  const std::size_t count = std::min<std::size_t>(names.size(), 32);
  alignas(8) char buf[4096];
  while (true) {
    const ssize_t n = ::getdents64(dir_fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(last_error());
    }
    if (n == 0) return present;
    const auto filled = static_cast<std::size_t>(n);
    constexpr std::size_t kName = offsetof(dirent64, d_name);
    for (std::size_t at = 0; at + kName <= filled;) {
      // The record's length, read without assuming its alignment.
      unsigned short length = 0;
      std::memcpy(&length, buf + at + offsetof(dirent64, d_reclen), sizeof length);
      if (length <= kName || length > filled - at) return make_err(std::make_error_code(std::errc::io_error));
      const char* name = buf + at + kName;
      const std::string_view found(name, ::strnlen(name, length - kName));
      for (std::size_t i = 0; i < count; ++i)
        if (names[i] == found) present |= std::uint32_t{1} << i;
      at += length;
    }
  }
}

bool exists(const std::filesystem::path& path) {
  std::error_code ec;
  (void)std::filesystem::symlink_status(path, ec);
  return !ec;
}

Status<std::error_code> sync_directory(const std::filesystem::path& dir) {
  auto opened = open_name(directory_name(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (!opened) return make_err(opened.error());
  FileDescriptor f = std::move(opened).value();
  if (::fsync(f.get()) != 0) return make_err(last_error());
  return f.close();
}

namespace {
std::atomic<DirectorySync> g_directory_sync{&sync_directory};
}  // namespace

DirectorySync set_directory_sync(DirectorySync sync) {
  return g_directory_sync.exchange(sync != nullptr ? sync : &sync_directory);
}

Status<std::error_code> write_atomic(const std::filesystem::path& path, const std::filesystem::path& tmp_path,
                                     std::string_view data, bool durable) {
  Status<std::error_code> st = Ok{};
  {
    // Created exclusively, so that nothing already there (a leftover, or a
    // planted link) is written through; a leftover is removed first, and
    // one planted again meanwhile fails the write.
    // A file created exclusively, without following a link, is a new
    // regular file: there is nothing to check by fstat(2).
    constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CREAT | O_EXCL;
    auto opened = open_file(tmp_path, kFlags, 0666);
    if (!opened && opened.error() == std::errc::file_exists) {
      ::unlink(tmp_path.c_str());
      opened = open_file(tmp_path, kFlags, 0666);
    }
    if (!opened) return make_err(opened.error());
    FileDescriptor f = std::move(opened).value();
    st = write_all(f.get(), data);
    if (st && durable && ::fsync(f.get()) != 0) st = make_err(last_error());
    auto closed = f.close();
    if (st) st = std::move(closed);
  }
  if (st && ::rename(tmp_path.c_str(), path.c_str()) != 0) st = make_err(last_error());
  if (!st) {
    // Removed now rather than left for a later clean-up: the caller still
    // holds the data, and a write that failed for want of space gives the
    // space back to the retry.
    ::unlink(tmp_path.c_str());
    return st;
  }
  // The data is synced and the new name in place: a directory that cannot be
  // synced (some file systems answer EINVAL) only leaves the rename's
  // durability to the kernel, and is no reason to call the write failed.
  if (durable) (void)g_directory_sync.load()(path.parent_path());
  return Ok{};
}

Status<std::error_code> write_atomic(const std::filesystem::path& path, std::string_view data, bool durable) {
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  return write_atomic(path, tmp, data, durable);
}

namespace {

// Copies `length` bytes from the start of `in` to the start of `out`.
Status<std::error_code> copy_bytes(int in, int out, std::uint64_t length) {
  loff_t in_off = 0;
  loff_t out_off = 0;
  std::uint64_t left = length;
  while (left > 0) {  // in the kernel where it can (a reflink on some file systems)
    const ssize_t n = ::copy_file_range(in, &in_off, out, &out_off, static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30)), 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) break;
      return make_err(last_error());
    }
    if (n == 0) return make_err(std::make_error_code(std::errc::io_error));  // the file ended first
    left -= static_cast<std::uint64_t>(n);
  }
  char buf[65536];
  while (left > 0) {
    const ssize_t n = ::pread(in, buf, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof buf)), in_off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return make_err(last_error());
    }
    if (n == 0) return make_err(std::make_error_code(std::errc::io_error));
    while (true) {
      const ssize_t w = ::pwrite(out, buf, static_cast<std::size_t>(n), out_off);
      if (w < 0 && errno == EINTR) continue;
      if (w != n) return make_err(w < 0 ? last_error() : std::make_error_code(std::errc::io_error));
      break;
    }
    in_off += n;
    out_off += n;
    left -= static_cast<std::uint64_t>(n);
  }
  return Ok{};
}

// An unnamed file in `dir`, open for reading and writing, mode 0600.
Result<FileDescriptor, std::error_code> unnamed_file(const std::filesystem::path& dir) {
  auto opened = open_file(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (opened) return opened;
  // A file system without O_TMPFILE: a unique name, unlinked at once.
  std::string tmpl = (dir / "vorn-copy-XXXXXX").string();
  const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd < 0) return make_err(last_error());
  ::unlink(tmpl.c_str());
  return FileDescriptor(fd);
}

}  // namespace

Result<FileDescriptor, std::error_code> private_copy(int fd, std::uint64_t length) {
  std::vector<std::filesystem::path> dirs;
  if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && tmp[0] == '/') dirs.emplace_back(tmp);
  dirs.emplace_back("/var/tmp");
  dirs.emplace_back("/tmp");
  std::error_code last = std::make_error_code(std::errc::no_such_file_or_directory);
  for (const auto& dir : dirs) {
    auto made = unnamed_file(dir);
    if (!made) {
      last = made.error();
      continue;
    }
    FileDescriptor copy = std::move(made).value();
    if (auto copied = copy_bytes(fd, copy.get(), length); !copied) {
      last = copied.error();
      continue;
    }
    // Read-only from here on (a lease needs that, and no descriptor open
    // for writing may remain): reopened through /proc, where there is one.
    const std::string self = "/proc/self/fd/" + std::to_string(copy.get());
    if (auto reopened = open_file(self, O_RDONLY | O_CLOEXEC)) return std::move(reopened).value();
    return copy;
  }
  return make_err(last);
}

namespace {
// Opens a directory for locking.
Result<FileDescriptor, std::error_code> open_directory(const std::filesystem::path& dir) {
  return open_name(directory_name(dir), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
}

// flock without waiting; 0 or an errno value.
int try_flock(int fd, int operation) {
  while (::flock(fd, operation | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

std::error_code lock_error(int err) {
  if (err == EWOULDBLOCK) return std::make_error_code(std::errc::resource_unavailable_try_again);
  return {err, std::generic_category()};
}
}  // namespace

Result<DirectoryLock, std::error_code> DirectoryLock::acquire(const std::filesystem::path& dir) {
  auto opened = open_directory(dir);
  if (!opened) return make_err(opened.error());
  FileDescriptor f = std::move(opened).value();
  if (const int err = try_flock(f.get(), LOCK_EX)) return make_err(lock_error(err));
  DirectoryLock lock;
  lock.fd_ = std::move(f);
  return lock;
}

Result<bool, std::error_code> DirectoryLock::is_held(const std::filesystem::path& dir) {
  auto opened = open_directory(dir);
  if (!opened) return make_err(opened.error());
  const FileDescriptor f = std::move(opened).value();
  const int err = try_flock(f.get(), LOCK_SH);
  if (err == EWOULDBLOCK) return true;
  if (err != 0) return make_err(lock_error(err));
  return false;  // closing the descriptor releases the probe
}

}  // namespace vorn::file
