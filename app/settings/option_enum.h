// String-valued choices of the settings: each enumeration lists its cases
// once, in a table of (case, raw value, display name) in declaration order,
// and these functions give every enumeration the same operations:
//
//   rawValue(e)        the JSON spelling
//   id(e)              the raw value, to identify cases in lists
//   displayName(e)     the label the preferences window shows
//   fromRaw<E>(text)   the case whose raw value is exactly `text`, or nothing
//   allCases<E>()      every case in declaration order
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vorn::app {

template <class E>
struct OptionCase {
  E value;
  std::string_view rawValue;
  std::string_view displayName;
};

// Specialised by each enumeration with `static constexpr std::array<OptionCase<E>, N> cases`.
template <class E>
struct OptionTraits;

template <class E>
concept OptionEnum = std::is_enum_v<E> && requires { OptionTraits<E>::cases; };

namespace option_detail {

// The table must list the cases in declaration order, starting at 0.
template <class E>
constexpr bool inDeclarationOrder() {
  const auto& cases = OptionTraits<E>::cases;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    if (static_cast<std::size_t>(cases[i].value) != i) return false;
  }
  return true;
}

template <OptionEnum E>
constexpr const OptionCase<E>& entry(E e) {
  static_assert(inDeclarationOrder<E>());
  const auto& cases = OptionTraits<E>::cases;
  const auto i = static_cast<std::size_t>(e);
  return i < cases.size() ? cases[i] : cases[0];
}

}  // namespace option_detail

template <OptionEnum E>
constexpr std::string_view rawValue(E e) {
  return option_detail::entry(e).rawValue;
}

template <OptionEnum E>
constexpr std::string_view id(E e) {
  return rawValue(e);
}

template <OptionEnum E>
constexpr std::string_view displayName(E e) {
  return option_detail::entry(e).displayName;
}

template <OptionEnum E>
constexpr std::optional<E> fromRaw(std::string_view raw) {
  for (const auto& c : OptionTraits<E>::cases) {
    if (c.rawValue == raw) return c.value;
  }
  return std::nullopt;
}

template <OptionEnum E>
constexpr auto allCases() {
  constexpr auto& cases = OptionTraits<E>::cases;
  std::array<E, cases.size()> out{};
  for (std::size_t i = 0; i < cases.size(); ++i) out[i] = cases[i].value;
  return out;
}

}  // namespace vorn::app
