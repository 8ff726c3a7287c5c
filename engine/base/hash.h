// FNV-1a 32-bit and CRC-32 (zlib's reflected polynomial).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vorn::hash {

inline constexpr std::uint32_t kFnvOffset = 0x811C9DC5u;
inline constexpr std::uint32_t kFnvPrime = 16777619u;

constexpr std::uint32_t fnv1a32_update(std::uint32_t h, std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= kFnvPrime;
  }
  return h;
}
constexpr std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes) { return fnv1a32_update(kFnvOffset, bytes); }
constexpr std::uint32_t fnv1a32(std::string_view s) {
  std::uint32_t h = kFnvOffset;
  for (char c : s) {
    h ^= static_cast<std::uint8_t>(c);
    h *= kFnvPrime;
  }
  return h;
}

// CRC-32 of `bytes`, continuing from `crc` (0 to start), by the fastest
// method this processor has.
std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes);
// The ways of computing it, each giving zlib's value: zlib's table walk,
// folding by 128-bit carry-less multiplication (PCLMULQDQ), and by 512-bit
// (AVX-512 VPCLMULQDQ). A method the processor lacks falls back to the
// next one it has.
enum class Crc32Method { table, fold, wide_fold };
bool crc32_method_available(Crc32Method method);
std::uint32_t crc32_update_by(Crc32Method method, std::uint32_t crc, std::span<const std::uint8_t> bytes);
std::uint32_t crc32(std::span<const std::uint8_t> bytes);
// The CRC-32 of A followed by B, from crc32(A), crc32(B) and B's length.
std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::size_t length_b);
std::uint32_t crc32(std::string_view bytes);

}  // namespace vorn::hash
