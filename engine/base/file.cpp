#include "base/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace vorn::file {

namespace {
std::error_code last_error() { return {errno, std::generic_category()}; }
}  // namespace

Status<std::error_code> FileDescriptor::close() {
  const int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return make_err(last_error());
  return Ok{};
}

Result<FileDescriptor, std::error_code> open_file(const std::filesystem::path& path, int flags, unsigned mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return make_err(last_error());
  return FileDescriptor(fd);
}

Result<std::string, std::error_code> read_file(const std::filesystem::path& path) {
  auto opened = open_file(path, O_RDONLY | O_CLOEXEC);
  if (!opened) return make_err(opened.error());
  const FileDescriptor f = std::move(opened).value();
  struct stat st {};
  if (::fstat(f.get(), &st) != 0) return make_err(last_error());
  if (S_ISDIR(st.st_mode)) return make_err(std::make_error_code(std::errc::is_a_directory));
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
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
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

Status<std::error_code> sync_directory(const std::filesystem::path& dir) {
  auto opened = open_file(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    auto opened = open_file(tmp_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
// Opens a directory for locking.
Result<FileDescriptor, std::error_code> open_directory(const std::filesystem::path& dir) {
  return open_file(dir.empty() ? std::filesystem::path(".") : dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
