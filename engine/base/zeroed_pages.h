// Zeroed objects on pages of their own: anonymous memory mapped for them
// alone, so that only the pages written to take memory (however full the
// allocator's heap is), and given back to the system when released.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace vorn {

// `count` objects of a trivially copyable type whose all-zero bytes are a
// valid value. Move-only; empty when default-constructed or moved from.
template <typename T>
class ZeroedPages {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ZeroedPages() = default;
  // Throws std::bad_alloc when the memory cannot be mapped.
  explicit ZeroedPages(std::size_t count) : bytes_(count * sizeof(T)) {
    if (bytes_ == 0) return;
    void* p = ::mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
  }
  ZeroedPages(ZeroedPages&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}
  ZeroedPages& operator=(ZeroedPages&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
  }
  ZeroedPages(const ZeroedPages&) = delete;
  ZeroedPages& operator=(const ZeroedPages&) = delete;
  ~ZeroedPages() { release(); }

  T* data() const { return data_; }
  T& operator[](std::size_t i) const { return data_[i]; }
  bool empty() const { return data_ == nullptr; }

 private:
  void release() {
    if (data_ != nullptr) ::munmap(data_, bytes_);
    data_ = nullptr;
    bytes_ = 0;
  }
  T* data_ = nullptr;
  std::size_t bytes_ = 0;
};

}  // namespace vorn
