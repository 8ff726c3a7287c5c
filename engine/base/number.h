// Strict, locale-free number parsing: the whole field must be consumed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn::number {

// Unsigned decimal: digits only (at least one), no sign, no spaces.
// Overflow of the 64-bit range gives nullopt.
std::optional<std::uint64_t> parse_u64(std::string_view s);

// Signed decimal: an optional "-" or "+", then digits only.
std::optional<std::int64_t> parse_i64(std::string_view s);

// Decimal floating point: [+-] digits [. digits] [(e|E) [+-] digits], or a
// leading "." with digits. No hexadecimal, "inf", "nan", spaces or commas.
// A value out of the double range gives nullopt; the result is always finite.
std::optional<double> parse_f64(std::string_view s);

// Parses an unsigned value and checks it fits `T`.
template <typename T>
std::optional<T> parse_unsigned(std::string_view s) {
  auto v = parse_u64(s);
  if (!v || *v > static_cast<std::uint64_t>(static_cast<T>(-1))) return std::nullopt;
  return static_cast<T>(*v);
}

}  // namespace vorn::number
