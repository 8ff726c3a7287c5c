// Strict JSON reading and compact writing of the settings' values.
//
// Readers take a parsed value and accept only its exact JSON type:
// integers must be integer tokens (7.0 is a number, not an integer) that
// fit the target type; numbers accept integer tokens too (15 reads as
// 15.0); strings must be JSON strings. Nothing here throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "settings/option_enum.h"

namespace vorn::app::json_coding {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// The parsed text, or nothing when it is not JSON (or not UTF-8).
std::optional<Json> parse(std::string_view text);
// Compact text (no spaces, no line breaks). Ill-formed UTF-8 inside
// strings is written as U+FFFD.
std::string dumpCompact(const OrderedJson& value);

bool decode(const Json& j, bool& out);
bool decode(const Json& j, std::uint32_t& out);
bool decode(const Json& j, std::int64_t& out);
bool decode(const Json& j, double& out);
bool decode(const Json& j, std::string& out);
bool decode(const Json& j, std::vector<std::string>& out);

template <OptionEnum E>
bool decode(const Json& j, E& out) {
  if (!j.is_string()) return false;
  auto e = fromRaw<E>(j.get_ref<const std::string&>());
  if (!e) return false;
  out = *e;
  return true;
}

template <class T>
  requires(!OptionEnum<T>)
OrderedJson encode(const T& value) {
  return OrderedJson(value);
}

template <OptionEnum E>
OrderedJson encode(E value) {
  return OrderedJson(std::string(rawValue(value)));
}

}  // namespace vorn::app::json_coding
