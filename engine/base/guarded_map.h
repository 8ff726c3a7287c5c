// A read-only mapping of a whole file that stays intact when the file is
// written in place.
//
// A plain mapping follows its file: bytes written over it show through, and
// reading a page the file no longer reaches raises SIGBUS. This mapping
// holds a read lease on the file (fcntl F_SETLEASE). Whoever then opens the
// file for writing or truncates it is held back by the kernel while this
// process is told; a signal handler copies the mapped bytes into private
// memory at the same address and gives the lease up, and the writer goes
// on. Readers keep their pointers and see the bytes they mapped. Replacing
// the file by rename takes no lease break: the mapping keeps the old file.
//
// The handler must run while the writer waits (the kernel gives up waiting
// after /proc/sys/fs/lease-break-time seconds): a program that blocks the
// signal in every thread, or a tool that holds signals back (such as
// ThreadSanitizer, until the next call it intercepts), loses the guard.
//
// A lease cannot always be had: only a file's owner (or a privileged
// process) may take one, some file systems refuse them, and none is given
// while anyone has the file open for writing. `map` then fails with the
// lease's error and the caller chooses another way in (a private copy).
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VORN_SIGNALS_HELD_BACK 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VORN_SIGNALS_HELD_BACK 1
#endif
#endif

#include <cstddef>
#include <cstdint>
#include <span>
#include <system_error>

#include "base/result.h"

namespace vorn {

class GuardedMap {
 public:
  GuardedMap() = default;
  // Maps the first `length` bytes of the open regular file `fd` (length >
  // 0) and takes the lease. The descriptor stays the caller's: it is
  // duplicated, and the copy is held while the mapping lives.
  static Result<GuardedMap, std::error_code> map(int fd, std::size_t length);

  GuardedMap(GuardedMap&& other) noexcept;
  GuardedMap& operator=(GuardedMap&& other) noexcept;
  GuardedMap(const GuardedMap&) = delete;
  GuardedMap& operator=(const GuardedMap&) = delete;
  ~GuardedMap();

  std::span<const std::uint8_t> bytes() const { return {static_cast<const std::uint8_t*>(addr_), length_}; }
  bool empty() const { return addr_ == nullptr; }
  // The descriptor the lease is held on (read-only), -1 when empty.
  int descriptor() const;
  // True once a writer broke the lease and the bytes were copied.
  bool copied() const;

 private:
  void reset();
  void* addr_ = nullptr;
  std::size_t length_ = 0;
  int slot_ = -1;  // the entry the signal handler reads
};

}  // namespace vorn
