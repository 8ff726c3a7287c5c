// Whole-file reads and atomic, optionally durable, whole-file writes; an
// owned file descriptor.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/result.h"

namespace vorn::file {

// Owns an open file descriptor (or none, -1): closes it once, on
// destruction or close(), and moves with it.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      (void)close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { (void)close(); }

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes the descriptor, if any; fails with the error of close(2).
  Status<std::error_code> close();

 private:
  int fd_ = -1;
};

// open(2) retried on EINTR; the descriptor, or the error.
Result<FileDescriptor, std::error_code> open_file(const std::filesystem::path& path, int flags, unsigned mode = 0);

// Reads the whole file.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path);

// Writes `data` to `tmp_path` (created with mode 0666 less the umask), then
// renames it over `path`. With `durable` the temporary file is fsync'ed
// before the rename and the directory after it; the directory sync is best
// effort, as some file systems refuse it, and its failure is not reported.
// On failure the temporary file is removed and `path` is untouched.
Status<std::error_code> write_atomic(const std::filesystem::path& path, const std::filesystem::path& tmp_path,
                                     std::string_view data, bool durable);

// Same, with the temporary file named `path` + ".tmp".
Status<std::error_code> write_atomic(const std::filesystem::path& path, std::string_view data, bool durable);

// fsync on a directory, so that a rename or creation inside it is durable.
Status<std::error_code> sync_directory(const std::filesystem::path& dir);

// How write_atomic syncs the directory after its rename: sync_directory
// unless replaced. A test replaces it to act as a file system that refuses
// directory syncs; nullptr restores sync_directory. Returns the one before.
using DirectorySync = Status<std::error_code> (*)(const std::filesystem::path& dir);
DirectorySync set_directory_sync(DirectorySync sync);

// Writes all of `data` to an open descriptor, retrying on EINTR.
Status<std::error_code> write_all(int fd, std::string_view data);

// An exclusive advisory lock (flock) on a directory itself, held until the
// object goes or the process ends, however it ends. No file is created for
// it. Locks taken through different opens of one directory exclude each
// other within one process as well as between processes; the descriptor is
// not inherited across exec.
class DirectoryLock {
 public:
  // Takes the lock without waiting. Fails with
  // std::errc::resource_unavailable_try_again when another holder has it,
  // else with the error of opening or locking (a file system without such
  // locks answers ENOLCK, EOPNOTSUPP or, over NFS, EBADF).
  static Result<DirectoryLock, std::error_code> acquire(const std::filesystem::path& dir);
  // True when some holder has the lock now; it is probed with a shared lock
  // that is released at once.
  static Result<bool, std::error_code> is_held(const std::filesystem::path& dir);

  // Closing the last descriptor of the open releases the lock.
  DirectoryLock() = default;
  DirectoryLock(DirectoryLock&&) noexcept = default;
  DirectoryLock& operator=(DirectoryLock&&) noexcept = default;

  bool held() const { return fd_.is_open(); }

 private:
  FileDescriptor fd_;
};

}  // namespace vorn::file
