// The application's bundle: its identifier, its information entries and
// its resource files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorn::app::platform {

// One information entry: a string, a Boolean, an integer or a number.
using InfoValue = std::variant<std::string, bool, std::int64_t, double>;

class Bundle {
 public:
  virtual ~Bundle() = default;

  // The bundle identifier; empty when the bundle has none.
  virtual std::string identifier() = 0;
  // The information entry `key`, if present.
  virtual std::optional<InfoValue> infoValue(std::string_view key) = 0;
  // The path of the resource file `name`.`type` (`name` alone when `type`
  // is empty), or nothing when the bundle has no such resource.
  virtual std::optional<std::filesystem::path> resourcePath(std::string_view name, std::string_view type) = 0;
  // Where the bundle itself lies; empty when it is nowhere on disk.
  virtual std::filesystem::path bundlePath() { return {}; }

  // The entry `key` when it is a string.
  std::optional<std::string> infoString(std::string_view key) {
    auto v = infoValue(key);
    if (!v) return std::nullopt;
    if (const auto* s = std::get_if<std::string>(&*v)) return *s;
    return std::nullopt;
  }
};

}  // namespace vorn::app::platform
