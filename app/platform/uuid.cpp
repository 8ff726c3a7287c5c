// A 128-bit universally unique identifier.
#include "platform/uuid.h"

#include <random>

namespace vorn::app::platform {

Uuid Uuid::random() {
  // One generator per thread, seeded from the system's entropy source.
  thread_local std::mt19937_64 engine = [] {
    // Eight draws from the entropy source feed a seed sequence, which spreads them across the
    // engine's whole state rather than seeding it from a single 32-bit value.
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    return std::mt19937_64(seed);
  }();
  std::array<std::uint8_t, 16> b{};
  // Two 64-bit draws fill the sixteen bytes, each written lowest byte first.
  for (std::size_t i = 0; i < 16; i += 8) {
    std::uint64_t v = engine();
    for (std::size_t k = 0; k < 8; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  // Keeps the low four bits and forces the high four to 0100.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
  // Keeps the low six bits and forces the top two to 10.
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return Uuid(b);
}

bool Uuid::isNil() const {
  for (auto v : bytes_) {
    if (v != 0) return false;
  }
  return true;
}

std::string Uuid::string() const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Dashes before bytes 4, 6, 8 and 10 group the bytes as 4-2-2-2-6, which gives 8-4-4-4-12 hex
    // digits and 36 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
    s.push_back(kHex[bytes_[i] >> 4]);
    s.push_back(kHex[bytes_[i] & 0x0F]);
  }
  return s;
}

}  // namespace vorn::app::platform
