// A mapping of a whole file kept intact when the file is written in place.
#include "base/guarded_map.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace vorn {

namespace {

// What the signal handler knows of one mapping. A slot goes free -> taken
// (being filled) -> live; the handler takes a live slot to busy while it
// copies, then leaves it copied (or live again when the copy failed).
enum SlotState : int { kFree, kTaken, kLive, kBusy, kCopied };

struct Slot {
  std::atomic<int> state{kFree};
  int fd = -1;
  void* addr = nullptr;
  std::size_t length = 0;
};

constexpr std::size_t kSlots = 64;
std::array<Slot, kSlots> g_slots;

// The signal the kernel sends when a lease is broken (F_SETSIG), chosen
// among the real-time signals the C library leaves to programs.
int lease_signal() { return SIGRTMIN + 5; }

// Replaces the mapping at `addr` by a private copy of its bytes, at the
// same address. Only system calls and memcpy, as a signal handler may use.
bool copy_in_place(const Slot& s) {
  void* copy = ::mmap(nullptr, s.length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (copy == MAP_FAILED) return false;
  std::memcpy(copy, s.addr, s.length);
  ::mprotect(copy, s.length, PROT_READ);
  if (::mremap(copy, s.length, s.length, MREMAP_MAYMOVE | MREMAP_FIXED, s.addr) == MAP_FAILED) {
    ::munmap(copy, s.length);
    return false;
  }
  return true;
}

// Copies the slot's bytes (it is busy), says so, and only then lets the
// writer go: whoever sees the file's new bytes sees the slot copied too.
void copy_and_let_go(Slot& s) {
  if (!copy_in_place(s)) {
    s.state.store(kLive, std::memory_order_release);
    return;
  }
  s.state.store(kCopied, std::memory_order_release);
  ::fcntl(s.fd, F_SETLEASE, F_UNLCK);
}

void on_lease_break(int, siginfo_t* info, void*) {
  const int saved_errno = errno;
  for (Slot& s : g_slots) {
    if (s.state.load(std::memory_order_acquire) != kLive || s.fd != info->si_fd) continue;
    int live = kLive;
    if (s.state.compare_exchange_strong(live, kBusy, std::memory_order_acq_rel)) copy_and_let_go(s);
  }
  errno = saved_errno;
}

// Installs the handler once, only over the signal's default: a program that
// handles the signal itself keeps it, and no lease is taken.
bool install_handler() {
  static const bool installed = [] {
    struct sigaction old {};
    if (::sigaction(lease_signal(), nullptr, &old) != 0) return false;
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) return false;
    struct sigaction sa {};
    sa.sa_sigaction = on_lease_break;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&sa.sa_mask);
    return ::sigaction(lease_signal(), &sa, nullptr) == 0;
  }();
  return installed;
}

int take_slot() {
  for (std::size_t i = 0; i < kSlots; ++i) {
    int free = kFree;
    if (g_slots[i].state.compare_exchange_strong(free, kTaken, std::memory_order_acq_rel)) return static_cast<int>(i);
  }
  return -1;
}

// Frees the slot, waiting out a handler that is copying it.
void free_slot(int index) {
  Slot& s = g_slots[static_cast<std::size_t>(index)];
  for (;;) {
    int state = s.state.load(std::memory_order_acquire);
    if (state == kBusy) {
      std::this_thread::yield();
      continue;
    }
    if (s.state.compare_exchange_weak(state, kTaken, std::memory_order_acq_rel)) break;
  }
  ::fcntl(s.fd, F_SETLEASE, F_UNLCK);
  ::close(s.fd);
  s.fd = -1;
  s.addr = nullptr;
  s.length = 0;
  s.state.store(kFree, std::memory_order_release);
}

std::error_code last_error() { return {errno, std::system_category()}; }

}  // namespace

Result<GuardedMap, std::error_code> GuardedMap::map(int fd, std::size_t length) {
  if (length == 0) return make_err(std::make_error_code(std::errc::invalid_argument));
  if (!install_handler()) return make_err(std::make_error_code(std::errc::resource_unavailable_try_again));
  const int slot = take_slot();
  if (slot < 0) return make_err(std::make_error_code(std::errc::too_many_files_open));
  Slot& s = g_slots[static_cast<std::size_t>(slot)];
  const auto give_back = [&](std::error_code ec) {
    if (s.addr != nullptr) ::munmap(s.addr, s.length);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    s.addr = nullptr;
    s.length = 0;
    s.state.store(kFree, std::memory_order_release);
    return make_err(ec);
  };
  // A descriptor of our own, opened read-only (a lease needs that), so the
  // lease lives exactly as long as the mapping.
  s.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (s.fd < 0) return give_back(last_error());
  if ((::fcntl(s.fd, F_GETFL) & O_ACCMODE) != O_RDONLY) return give_back(std::make_error_code(std::errc::bad_file_descriptor));
  // The signal first, then the lease: a break is reported to the handler
  // from the moment the lease exists.
  if (::fcntl(s.fd, F_SETSIG, lease_signal()) != 0) return give_back(last_error());
  if (::fcntl(s.fd, F_SETLEASE, F_RDLCK) != 0) return give_back(last_error());
  void* p = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, s.fd, 0);
  if (p == MAP_FAILED) {
    const auto ec = last_error();
    ::fcntl(s.fd, F_SETLEASE, F_UNLCK);
    return give_back(ec);
  }
  s.addr = p;
  s.length = length;
  s.state.store(kLive, std::memory_order_release);
  GuardedMap m;
  m.addr_ = p;
  m.length_ = length;
  m.slot_ = slot;
  return m;
}

GuardedMap::GuardedMap(GuardedMap&& other) noexcept
    : addr_(std::exchange(other.addr_, nullptr)),
      length_(std::exchange(other.length_, 0)),
      slot_(std::exchange(other.slot_, -1)) {}

GuardedMap& GuardedMap::operator=(GuardedMap&& other) noexcept {
  if (this != &other) {
    reset();
    addr_ = std::exchange(other.addr_, nullptr);
    length_ = std::exchange(other.length_, 0);
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

GuardedMap::~GuardedMap() { reset(); }

void GuardedMap::reset() {
  if (addr_ == nullptr) return;
  // The handler no longer looks at the slot once it is free, and the lease
  // goes with the descriptor: only then may the pages go.
  free_slot(slot_);
  ::munmap(addr_, length_);
  addr_ = nullptr;
  length_ = 0;
  slot_ = -1;
}

int GuardedMap::descriptor() const { return slot_ >= 0 ? g_slots[static_cast<std::size_t>(slot_)].fd : -1; }

bool GuardedMap::copied() const {
  return slot_ >= 0 && g_slots[static_cast<std::size_t>(slot_)].state.load(std::memory_order_acquire) == kCopied;
}

}  // namespace vorn
