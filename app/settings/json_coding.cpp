// Strict JSON reading and compact writing of the settings' values.
#include "settings/json_coding.h"

#include <cmath>
#include <limits>

namespace vorn::app::json_coding {

std::optional<Json> parse(std::string_view text) {
  // With exceptions off, bad input gives a discarded value instead of throwing.
  Json j = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

std::string dumpCompact(const OrderedJson& value) {
  // Indent -1 produces compact output. With ensure_ascii false, non-ASCII text is written as raw
  // UTF-8 rather than escaped.
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool decode(const Json& j, bool& out) {
  if (!j.is_boolean()) return false;
  out = j.get<bool>();
  return true;
}

bool decode(const Json& j, std::uint32_t& out) {
  // Negative integers and floating tokens are rejected, as is 4294967296.
  if (!j.is_number_unsigned()) return false;  // non-negative integer tokens
  const auto v = j.get<std::uint64_t>();
  if (v > std::numeric_limits<std::uint32_t>::max()) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

bool decode(const Json& j, std::int64_t& out) {
  // Large positive integers are held as unsigned. For example, 9223372036854775808 exceeds the
  // int64 maximum and is rejected.
  if (j.is_number_unsigned()) {
    const auto v = j.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    out = static_cast<std::int64_t>(v);
    return true;
  }
  // A floating token such as 7.0 is rejected.
  if (!j.is_number_integer()) return false;
  out = j.get<std::int64_t>();
  return true;
}

bool decode(const Json& j, double& out) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  // Rejects infinities and NaN, which would not round-trip through JSON.
  if (!std::isfinite(v)) return false;
  out = v;
  return true;
}

bool decode(const Json& j, std::string& out) {
  if (!j.is_string()) return false;
  out = j.get<std::string>();
  return true;
}

// Built in a local vector, so `out` is left untouched when any element is not a string.
bool decode(const Json& j, std::vector<std::string>& out) {
  if (!j.is_array()) return false;
  std::vector<std::string> v;
  v.reserve(j.size());
  for (const auto& e : j) {
    if (!e.is_string()) return false;
    v.push_back(e.get<std::string>());
  }
  out = std::move(v);
  return true;
}

}  // namespace vorn::app::json_coding
