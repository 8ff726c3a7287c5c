// A 128-bit universally unique identifier.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace vorn::app::platform {

class Uuid {
 public:
  // The nil identifier (all zero).
  Uuid() = default;
  explicit Uuid(const std::array<std::uint8_t, 16>& bytes) : bytes_(bytes) {}

  // A fresh random (version 4) identifier.
  static Uuid random();

  const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }
  bool isNil() const;
  // Upper-case hexadecimal in the 8-4-4-4-12 form.
  std::string string() const;

  friend bool operator==(const Uuid&, const Uuid&) = default;
  friend auto operator<=>(const Uuid&, const Uuid&) = default;

 private:
  std::array<std::uint8_t, 16> bytes_{};
};

}  // namespace vorn::app::platform

template <>
struct std::hash<vorn::app::platform::Uuid> {
  std::size_t operator()(const vorn::app::platform::Uuid& u) const noexcept {
    std::size_t h = 1469598103934665603ull;
    for (auto b : u.bytes()) h = (h ^ b) * 1099511628211ull;
    return h;
  }
};
