// Whole-file reads and atomic, optionally durable, whole-file writes; an
// owned file descriptor.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <span>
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

// Why a file was refused before any of it was read (error codes of
// file_category(); std::errc::file_too_large is the kernel's own).
enum class FileError : int {
  not_regular = 1,  // a FIFO, a device, a socket or a directory
  too_large,        // more bytes than that kind of file can hold
};
const std::error_category& file_category();
std::error_code make_error_code(FileError e);

// Whether the last component of a path may be a symbolic link.
enum class Links : bool { follow, refuse };

// The most bytes read_file reads when not told otherwise.
inline constexpr std::uint64_t kDefaultReadLimit = std::uint64_t{256} << 20;

// Reads the whole of a regular file. Anything else (a FIFO, a device, a
// socket, a directory) is refused without waiting and without reading, as
// is a file of more than `max_bytes` bytes, by its size before reading and
// by what reading finds (a file that grows meanwhile). With Links::refuse a
// symbolic link is not followed: open(2) fails with ELOOP.
Result<std::string, std::error_code> read_file(const std::filesystem::path& path,
                                               std::uint64_t max_bytes = kDefaultReadLimit,
                                               Links links = Links::follow);

// Opens a file for writing that must be a regular file: with O_NOFOLLOW and
// O_NONBLOCK (a FIFO never makes it wait), then checked by fstat(2). `flags`
// are added to O_WRONLY | O_CLOEXEC (O_CREAT, O_APPEND, O_TRUNC...).
Result<FileDescriptor, std::error_code> open_regular_for_writing(const std::filesystem::path& path, int flags,
                                                                 unsigned mode = 0666);
// The same, filling `st` with the file's status as that check found it.
Result<FileDescriptor, std::error_code> open_regular_for_writing(const std::filesystem::path& path, int flags,
                                                                 unsigned mode, struct stat& st);

// Writes `data` to `tmp_path` (created with mode 0666 less the umask), then
// renames it over `path`. The temporary file is created exclusively: one
// left behind, or anything else of that name (a symbolic link included, of
// which only the link goes), is removed first, and the new one is never
// reached through a link. The rename replaces `path` itself, a link there
// included, never a link's target. With `durable` the temporary file is fsync'ed
// before the rename and the directory after it; the directory sync is best
// effort, as some file systems refuse it, and its failure is not reported.
// On failure the temporary file is removed and `path` is untouched.
Status<std::error_code> write_atomic(const std::filesystem::path& path, const std::filesystem::path& tmp_path,
                                     std::string_view data, bool durable);

// Same, with the temporary file named `path` + ".tmp".
Status<std::error_code> write_atomic(const std::filesystem::path& path, std::string_view data, bool durable);

// An unlinked copy of the first `length` bytes of the open file `fd`, made
// in the first of the directories that takes it ($TMPDIR, /var/tmp, /tmp),
// readable only by its owner, this process; returned open read-only (the
// writing descriptor is closed). Nothing but this process can reach it by a
// name, so nobody else can change it; the space goes when the descriptor is
// closed.
Result<FileDescriptor, std::error_code> private_copy(int fd, std::uint64_t length);

// Whether a file is there: its own metadata can be read, so a symbolic link,
// even a dangling one, exists (and is refused when read).
bool exists(const std::filesystem::path& path);

// Which of `names` (at most 32) an open directory holds: bit i for
// names[i], by one reading of its entries from the descriptor's position (a
// descriptor just opened reads them all), which the reading moves to the
// end. An entry of any kind counts, a symbolic link too, as for exists.
Result<std::uint32_t, std::error_code> names_present(int dir_fd, std::span<const std::string_view> names);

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
  // The directory opened read-only (-1 when not held); it stays the lock's.
  int descriptor() const { return fd_.get(); }

 private:
  FileDescriptor fd_;
};

}  // namespace vorn::file

template <>
struct std::is_error_code_enum<vorn::file::FileError> : std::true_type {};
