// Strict, locale-free parsing of integers and decimals.
#include "base/number.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace vorn::number {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<std::uint64_t> parse_u64(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const auto d = static_cast<std::uint64_t>(c - '0');
    // v*10+d exceeds the maximum exactly when v > (max-d)/10: v=1844674407370955161 takes d=5
    // (giving the maximum) but refuses d=6.
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

std::optional<std::int64_t> parse_i64(std::string_view s) {
  bool neg = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  auto mag = parse_u64(s);
  if (!mag) return std::nullopt;
  if (neg) {
    if (*mag > static_cast<std::uint64_t>(INT64_MAX) + 1) return std::nullopt;
    // The magnitude 2^63 has no positive int64, so INT64_MIN is returned directly rather than
    // negated.
    if (*mag == static_cast<std::uint64_t>(INT64_MAX) + 1) return INT64_MIN;
    return -static_cast<std::int64_t>(*mag);
  }
  if (*mag > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return static_cast<std::int64_t>(*mag);
}

std::optional<double> parse_f64(std::string_view s) {
  // Validate the grammar ourselves; from_chars alone would accept "inf",
  // "nan" and hexadecimal forms.
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  // The digits start after the sign, which from_chars would refuse as "+" and which is applied at
  // the end instead.
  const std::size_t body = i;
  std::size_t int_digits = 0;
  while (i < n && is_digit(s[i])) ++i, ++int_digits;
  std::size_t frac_digits = 0;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && is_digit(s[i])) ++i, ++frac_digits;
  }
  // A mantissa needs at least one digit, so "." and "e5" are refused.
  if (int_digits + frac_digits == 0) return std::nullopt;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(s[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  double v = 0;
  const char* first = s.data() + body;
  const char* last = s.data() + n;
  auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // from_chars leaves v unchanged here, so the text decides: a nonzero mantissa with a negative
  // exponent, such as "1e-400", gives zero with the sign kept, while "1e400" or a mantissa with no
  // exponent gives nullopt.
  if (ec == std::errc::result_out_of_range) {
    // Underflow is a (signed) zero; overflow is unreadable.
    std::size_t k = body;
    bool nonzero_mantissa = false;
    for (; k < n && s[k] != 'e' && s[k] != 'E'; ++k)
      if (is_digit(s[k]) && s[k] != '0') nonzero_mantissa = true;
    std::size_t e = k + 1;
    bool neg_exp = e < n && s[e] == '-';
    if (nonzero_mantissa && neg_exp) return neg ? -0.0 : 0.0;
    return std::nullopt;
  }
  if (ec != std::errc() || ptr != last || !std::isfinite(v)) return std::nullopt;
  // "-0" becomes -0.0.
  return neg ? -v : v;
}

}  // namespace vorn::number
