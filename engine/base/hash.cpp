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

// Below these, zlib's table walk is as quick as setting up the fold, and
// the 128-bit fold as the 512-bit one.
constexpr std::size_t kFoldMin = 256;
constexpr std::size_t kWideFoldMin = 1024;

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

// The end of either fold: the message's whole 16-byte lanes left after `x`
// folded in one at a time (`by128` the one-lane multipliers), then zlib
// over the 16 bytes and the tail.
__attribute__((target("pclmul,sse2"))) inline std::uint32_t finish_fold(__m128i x, __m128i by128,
                                                                         const std::uint8_t* p, std::size_t n) {
  for (; n >= 16; p += 16, n -= 16) x = fold(x, by128, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  std::uint8_t rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), x);
  // zlib inverts on entry and exit: 0xFFFFFFFF enters as a zero register.
  return crc32_zlib(crc32_zlib(0xFFFFFFFFu, rest, sizeof rest), p, n);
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
  return finish_fold(x0, one, p, n);
}

// The same fold with 512-bit registers (AVX-512 with VPCLMULQDQ): four
// registers of four lanes, 2048 bits apart, folded 256 bytes a step; then
// the registers into the last one (512 bits apart), and its four lanes
// into its last (384, 256 and 128 bits apart), leaving 16 bytes as above.
// In the cache about 2.7 times the 128-bit fold's speed; over a body the
// size of the dictionary's, read from memory, a tenth faster where memory
// is the bound and up to twice as fast where other work slows the core.
#define VORN_WIDE_FOLD __attribute__((target("pclmul,sse2,avx512f,vpclmulqdq")))

VORN_WIDE_FOLD inline __m512i fold_wide(__m512i lanes, __m512i k, __m512i next) {
  // 0x96: a XOR b XOR c
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(lanes, k, 0x00), _mm512_clmulepi64_epi128(lanes, k, 0x11),
                                   next, 0x96);
}

VORN_WIDE_FOLD inline __m512i load_wide(const std::uint8_t* at) { return _mm512_loadu_si512(at); }

VORN_WIDE_FOLD std::uint32_t crc32_fold_wide(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  const __m512i by2048 = _mm512_set_epi64(0x1322d1430, 0x11542778a, 0x1322d1430, 0x11542778a, 0x1322d1430,
                                          0x11542778a, 0x1322d1430, 0x11542778a);
  const __m512i by512 = _mm512_set_epi64(0x1c6e41596, 0x154442bd4, 0x1c6e41596, 0x154442bd4, 0x1c6e41596,
                                         0x154442bd4, 0x1c6e41596, 0x154442bd4);
  const __m128i by384 = _mm_set_epi64x(0x174359406, 0x03db1ecdc);
  const __m128i by256 = _mm_set_epi64x(0x15a546366, 0x0f1da05aa);
  const __m128i by128 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  __m512i z0 = _mm512_xor_si512(load_wide(p), _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(~crc))));
  __m512i z1 = load_wide(p + 64);
  __m512i z2 = load_wide(p + 128);
  __m512i z3 = load_wide(p + 192);
  p += 256;
  n -= 256;
  for (; n >= 256; p += 256, n -= 256) {
    z0 = fold_wide(z0, by2048, load_wide(p));
    z1 = fold_wide(z1, by2048, load_wide(p + 64));
    z2 = fold_wide(z2, by2048, load_wide(p + 128));
    z3 = fold_wide(z3, by2048, load_wide(p + 192));
  }
  z1 = fold_wide(z0, by512, z1);
  z2 = fold_wide(z1, by512, z2);
  z3 = fold_wide(z2, by512, z3);
  for (; n >= 64; p += 64, n -= 64) z3 = fold_wide(z3, by512, load_wide(p));
  alignas(64) std::uint8_t last[64];
  _mm512_store_si512(last, z3);
  auto lane = [&last](int i) { return _mm_load_si128(reinterpret_cast<const __m128i*>(last + 16 * i)); };
  __m128i x = fold(lane(0), by384, lane(3));
  x = fold(lane(1), by256, x);
  x = fold(lane(2), by128, x);
  return finish_fold(x, by128, p, n);
}

#endif

bool available(Crc32Method method) {
  switch (method) {
    case Crc32Method::table:
      return true;
#ifdef VORN_CRC32_FOLD
    case Crc32Method::fold: {
      static const bool ok = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
      return ok;
    }
    case Crc32Method::wide_fold: {
      static const bool ok = available(Crc32Method::fold) && __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("vpclmulqdq");
      return ok;
    }
#else
    case Crc32Method::fold:
    case Crc32Method::wide_fold:
      return false;
#endif
  }
  return false;
}

}  // namespace

bool crc32_method_available(Crc32Method method) { return available(method); }

std::uint32_t crc32_update_by(Crc32Method method, std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  if (method == Crc32Method::wide_fold && !available(method)) method = Crc32Method::fold;
  if (method == Crc32Method::fold && !available(method)) method = Crc32Method::table;
#ifdef VORN_CRC32_FOLD
  if (method == Crc32Method::wide_fold && bytes.size() >= kWideFoldMin)
    return crc32_fold_wide(crc, bytes.data(), bytes.size());
  if (method != Crc32Method::table && bytes.size() >= kFoldMin) return crc32_fold(crc, bytes.data(), bytes.size());
#endif
  return crc32_zlib(crc, bytes.data(), bytes.size());
}

std::uint32_t crc32_update(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return crc32_update_by(Crc32Method::wide_fold, crc, bytes);
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes) { return crc32_update(0, bytes); }

std::uint32_t crc32_combine(std::uint32_t crc_a, std::uint32_t crc_b, std::size_t length_b) {
  return static_cast<std::uint32_t>(::crc32_combine(crc_a, crc_b, static_cast<z_off_t>(length_b)));
}

std::uint32_t crc32(std::string_view bytes) {
  return crc32_update(0, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

}  // namespace vorn::hash
