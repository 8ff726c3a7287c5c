// The bytes behind a dictionary, opened with the checks that come before
// its body is read, and the checksum of that body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "base/guarded_map.h"
#include "base/result.h"
#include "dict/dict_error.h"

namespace vorn {

// The bytes behind a dictionary: a read-only memory map of a file or an
// owned byte vector. Move-only; the map is released with the object. The
// bytes never move while the object lives, moves included.
class DictBacking {
 public:
  DictBacking() = default;
  // All three take a regular file whose length is the length its header
  // gives, checked before the body is read (a bad magic or version, or
  // another length, is refused with the error loading would give).
  //
  // Maps the file and keeps what is mapped whatever is later done to the
  // file (see GuardedMap): replaced by rename, written over or cut short in
  // place. Where the guard cannot be had (a file another user owns, such as
  // an installed dictionary, or one open for writing somewhere), a copy of
  // the file that only this process can reach (file::private_copy) is
  // mapped instead; where no copy can be made, the file is read into memory
  // of its own.
  static Result<DictBacking, DictError> open(const std::filesystem::path& path);
  // Maps the whole file read-only. The mapping follows the file: a file
  // rewritten in place changes under it, and one cut short makes reading
  // the lost pages raise SIGBUS.
  static Result<DictBacking, DictError> map_file(const std::filesystem::path& path);
  // Reads the whole file into memory of its own, which nothing done to the
  // file afterwards can change.
  static Result<DictBacking, DictError> read_file(const std::filesystem::path& path);
  static DictBacking from_bytes(std::vector<std::uint8_t> bytes);

  DictBacking(DictBacking&& other) noexcept;
  DictBacking& operator=(DictBacking&& other) noexcept;
  DictBacking(const DictBacking&) = delete;
  DictBacking& operator=(const DictBacking&) = delete;
  ~DictBacking();

  std::span<const std::uint8_t> bytes() const;
  bool is_mapped() const { return map_ != nullptr || !guarded_.empty(); }
  // The open file behind a mapping (read-only; -1 for bytes in memory):
  // reading it does not make the mapping's pages resident.
  int descriptor() const { return guarded_.empty() ? map_fd_ : guarded_.descriptor(); }
  // True once a writer broke the mapping's guard: the mapped bytes are a
  // copy, and the file may hold others.
  bool copied() const { return guarded_.copied(); }

 private:
  void release();
  void* map_ = nullptr;
  std::size_t map_len_ = 0;
  int map_fd_ = -1;
  GuardedMap guarded_;
  std::vector<std::uint8_t> owned_;
};

// The CRC-32 of bytes [begin, end) of the backing: chunked_crc over them,
// with the helpers crc_helpers_for gives. Read through the mapping: the
// pages the lookups will read are then mapped already (clean file pages,
// shared with other processes, which the kernel may drop), and no copy of
// the file is made on the way.
std::uint32_t body_crc(const DictBacking& backing, std::size_t begin, std::size_t end);

// The CRC-32 of `bytes`, the same as hash::crc32 of them: computed in
// chunks of `chunk` bytes (larger where there would be more than 64) whose
// boundaries fall on addresses that are multiples of the chunk size, by
// this thread and up to `helpers` threads of its own, which have all ended
// when it returns. Where a thread cannot be started, those running and this
// one do the work.
std::uint32_t chunked_crc(std::span<const std::uint8_t> bytes, std::size_t chunk, std::size_t helpers);

// How many helper threads the checksum of `bytes` bytes starts: one for
// each 4 MiB past the first 4 MiB, up to 3, and no more than the processors
// this process may use, less one. 0 for a body under 8 MiB, without looking
// at the machine.
std::size_t crc_helpers_for(std::size_t bytes);

}  // namespace vorn
