// The real file system through POSIX calls: bounded reads, atomic writes, moves.
#include "platform/posix/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

namespace vorn::app::platform {

namespace {

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  std::error_code close() {
    const int f = fd;
    fd = -1;
    if (f >= 0 && ::close(f) != 0) return lastError();
    return {};
  }
};

std::error_code writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return lastError();
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code fsyncRetrying(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return lastError();
  }
  return {};
}

std::error_code syncDirectory(const std::filesystem::path& dir) {
  Fd f;
  f.fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (f.fd < 0) return lastError();
  std::error_code ec = fsyncRetrying(f.fd);
  // Some file systems cannot sync a directory; the rename still stands.
  if (ec == std::errc::invalid_argument) ec.clear();
  return ec;
}


// The temporary name of a write of `path`, as a mkstemp template: the
// file's name behind a dot, a dot and six characters.
constexpr std::string_view kTemporaryTail = "XXXXXX";

std::string temporaryPrefix(const std::filesystem::path& path) {
  std::string prefix = ".";
  prefix += path.filename().string();
  prefix += '.';
  return prefix;
}

// Renames without replacing: renameat2's RENAME_NOREPLACE, or where the
// file system lacks it, a hard link and the removal of the old name.
std::error_code renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return lastError();
  if (::link(from.c_str(), to.c_str()) != 0) return lastError();
  ::unlink(from.c_str());
  return {};
}

// Writes `data` to a new temporary file beside `path` and then puts it in
// place by `place(temporary)`; on any failure the temporary file goes.
template <typename Place>
std::error_code writeThroughTemporary(const std::filesystem::path& path, std::string_view data, mode_t mode,
                                      const Place& place) {
  if (path.filename().empty()) return std::make_error_code(std::errc::invalid_argument);
  const std::filesystem::path dir = path.parent_path();
  std::string tmpl = (dir / (temporaryPrefix(path) + std::string(kTemporaryTail))).string();
  Fd f;
  f.fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
  if (f.fd < 0) return lastError();

  std::error_code ec;
  if (::fchmod(f.fd, mode) != 0) ec = lastError();
  if (!ec) ec = writeAll(f.fd, data);
  if (!ec) ec = fsyncRetrying(f.fd);
  const std::error_code closeEc = f.close();
  if (!ec) ec = closeEc;
  if (!ec) ec = place(std::filesystem::path(tmpl));
  if (ec) {
    ::unlink(tmpl.c_str());
    return ec;
  }
  // The new content is in place; a failed directory sync only makes the
  // rename less durable, so it is not reported as a failed write.
  (void)syncDirectory(dir);
  return {};
}

bool isTemporaryTailChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool PosixFiles::exists(const std::filesystem::path& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool PosixFiles::isDirectory(const std::filesystem::path& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::error_code PosixFiles::readFile(const std::filesystem::path& path, std::string& out, std::uint64_t maxBytes) {
  out.clear();
  Fd f;
  // O_NONBLOCK: a FIFO would otherwise hold the open until a writer came.
  do {
    f.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  } while (f.fd < 0 && errno == EINTR);
  if (f.fd < 0) return errno == ELOOP ? make_error_code(FileRefusal::symbolicLink) : lastError();
  struct stat st;
  if (::fstat(f.fd, &st) != 0) return lastError();
  if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(st.st_mode)) return make_error_code(FileRefusal::notRegularFile);
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > maxBytes) return make_error_code(FileRefusal::tooLarge);
  if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::error_code ec = lastError();
      out.clear();
      return ec;
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > maxBytes - out.size()) {  // it grew meanwhile
      out.clear();
      return make_error_code(FileRefusal::tooLarge);
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  return f.close();
}

std::error_code PosixFiles::writeFileAtomically(const std::filesystem::path& path, std::string_view data) {
  mode_t mode = 0644;
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  return writeThroughTemporary(path, data, mode, [&path](const std::filesystem::path& tmp) {
    return ::rename(tmp.c_str(), path.c_str()) == 0 ? std::error_code() : lastError();
  });
}

std::error_code PosixFiles::writeNewFile(const std::filesystem::path& path, std::string_view data) {
  return writeThroughTemporary(path, data, 0644, [&path](const std::filesystem::path& tmp) {
    return renameWithoutReplacing(tmp, path);
  });
}

std::error_code PosixFiles::moveItemWithoutReplacing(const std::filesystem::path& from,
                                                     const std::filesystem::path& to) {
  if (std::error_code ec = renameWithoutReplacing(from, to)) return ec;
  (void)syncDirectory(to.parent_path());
  return {};
}

void PosixFiles::removeStaleTemporaries(const std::filesystem::path& path, double olderThanSeconds) {
  if (path.filename().empty()) return;
  const std::filesystem::path dir = path.parent_path().empty() ? "." : path.parent_path();
  const std::string prefix = temporaryPrefix(path);
  const std::size_t length = prefix.size() + kTemporaryTail.size();
  const auto now = std::chrono::system_clock::now();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0 ||
        !std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), isTemporaryTailChar))
      continue;
    struct stat st;
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const auto changed = std::chrono::system_clock::from_time_t(st.st_mtim.tv_sec);
    if (std::chrono::duration<double>(now - changed).count() < olderThanSeconds) continue;
    ::unlink(it->path().c_str());
  }
}

std::error_code PosixFiles::createDirectories(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) return ec;
  if (!isDirectory(path)) return std::make_error_code(std::errc::not_a_directory);
  return {};
}

std::error_code PosixFiles::removeItem(const std::filesystem::path& path) {
  if (::remove(path.c_str()) != 0) return lastError();
  return {};
}

std::error_code PosixFiles::moveItem(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return lastError();
  (void)syncDirectory(to.parent_path());
  return {};
}

}  // namespace vorn::app::platform
