// Checked and saturating conversions between number types.
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>

namespace vorn {

// The value as `To` when it fits exactly, else nullopt.
template <std::integral To, std::integral From>
constexpr std::optional<To> checked_cast(From v) {
  if (!std::in_range<To>(v)) return std::nullopt;
  return static_cast<To>(v);
}

// Clamps an integer into the range of `To`.
template <std::integral To, std::integral From>
constexpr To saturating_cast(From v) {
  if (std::cmp_less(v, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(v, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(v);
}

// Truncates a float towards zero into `To`: NaN gives 0, values beyond the
// range saturate at its ends.
template <std::integral To, std::floating_point From>
constexpr To float_to_int(From v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<From>(std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  // max() may not be representable; compare against 2^digits instead.
  constexpr From limit = static_cast<From>(std::numeric_limits<To>::max()) + From(1);
  if (v >= limit) return std::numeric_limits<To>::max();
  return static_cast<To>(v);
}

// Rounds half away from zero, then converts as float_to_int does.
template <std::integral To, std::floating_point From>
To round_to_int(From v) {
  return float_to_int<To>(std::round(v));
}

// a + b clamped into the range of T.
template <std::integral T>
constexpr T saturating_add(T a, T b) {
  using Wide = std::conditional_t<std::is_signed_v<T>, long long, unsigned long long>;
  if constexpr (sizeof(T) < sizeof(Wide)) {
    return saturating_cast<T>(static_cast<Wide>(a) + static_cast<Wide>(b));
  } else {
    T r;
    if (__builtin_add_overflow(a, b, &r)) {
      if constexpr (std::is_signed_v<T>) return b > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
      return std::numeric_limits<T>::max();
    }
    return r;
  }
}

}  // namespace vorn
