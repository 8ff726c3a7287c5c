// The engine's counters as the front end keeps them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vorn::app {

struct DictionaryStats {
  std::int64_t systemEntries = 0;
  std::int64_t systemBigrams = 0;
  std::int64_t userWords = 0;
  std::int64_t userCommits = 0;
  std::int64_t userBigrams = 0;
  std::int64_t suppressedWords = 0;
  std::int64_t customPhrases = 0;

  // Strict: an object holding all seven keys, each a signed 64-bit integer
  // token; other keys are ignored.
  static std::optional<DictionaryStats> fromJSON(const nlohmann::json& j);
  static std::optional<DictionaryStats> decode(std::string_view text);
  nlohmann::ordered_json toJSON() const;
  std::string encode() const;

  friend bool operator==(const DictionaryStats&, const DictionaryStats&) = default;
};

}  // namespace vorn::app
