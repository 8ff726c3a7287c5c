// FNV-1a and CRC-32 (carry-less multiplication where the CPU has it).
#include "base/hash.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VORN_CRC32_FOLD 1
#endif

namespace vorn::hash {

namespace {

std::uint32_t crc32_zlib(std::uint32_t crc, const std::uint8_t* p, std::size_t left) {
  uLong c = crc;
  // zlib takes a uInt length: feed large buffers in pieces.
  while (left > 0) {
    const auto chunk = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
    c = ::crc32(c, p, chunk);
    p += chunk;
    left -= chunk;
  }
  return static_cast<std::uint32_t>(c);
}

#ifdef VORN_CRC32_FOLD

// Below this, zlib's table walk is as quick as setting up the fold.
constexpr std::size_t kFoldMin = 256;

// Carry-less multiplication folds the message, four 128-bit lanes 512 bits
// apart and then one lane, into 16 bytes whose remainder modulo the
// polynomial equals the message's. The CRC register started at zero sees
// only that remainder, so zlib finishes on those 16 bytes and the tail:
// the value is the table walk's, bit for bit. The multipliers are
// x^(512+64) and x^512 (four lanes), x^(128+64) and x^128 (one lane),
// modulo the polynomial, bit-reflected.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i lane, __m128i k, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x00), _mm_clmulepi64_si128(lane, k, 0x11)),
                       next);
}

__attribute__((target("pclmul,sse2"))) std::uint32_t crc32_fold(std::uint32_t crc, const std::uint8_t* p,
                                                                 std::size_t n) {
  const __m128i four = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i one = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  auto load = [](const std::uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x1 = load(p + 16);
  __m128i x2 = load(p + 32);
  __m128i x3 = load(p + 48);
  p += 64;
  n -= 64;
  for (; n >= 64; p += 64, n -= 64) {
    x0 = fold(x0, four, load(p));
    x1 = fold(x1, four, load(p + 16));
    x2 = fold(x2, four, load(p + 32));
    x3 = fold(x3, four, load(p + 48));
  }
  x0 = fold(x0, one, x1);
  x0 = fold(x0, one, x2);
  x0 = fold(x0, one, x3);
  for (; n >= 16; p += 16, n -= 16) x0 = fold(x0, one, load(p));
  std::uint8_t rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x0);
  // zlib inverts on entry and exit: 0xFFFFFFFF enters as a zero register.
  return crc32_zlib(crc32_zlib(0xFFFFFFFFu, rest, sizeof rest), p, n);
}

bool fold_supported() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return supported;
}

#endif

}  // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
#ifdef VORN_CRC32_FOLD
  if (bytes.size() >= kFoldMin && fold_supported()) return crc32_fold(crc, bytes.data(), bytes.size());
#endif
  return crc32_zlib(crc, bytes.data(), bytes.size());
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) { return crc32_update(0, bytes); }

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::size_t length_b) {
  return static_cast<std::uint32_t>(::crc32_combine(crc_a, crc_b, static_cast<z_off_t>(length_b)));
}

std::uint32_t crc32(std::string_view bytes) {
  return crc32_update(0, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace vorn::hash
