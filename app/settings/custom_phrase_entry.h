// One custom phrase as the store and the preferences window handle it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/uuid.h"

namespace vorn::app {

struct CustomPhraseEntry {
  // Fresh for every entry made, including every entry read from the file;
  // never stored.
  platform::Uuid id;
  std::string code;  // what the user types
  std::string text;  // what is committed for it
  std::int64_t rank = 1;

  CustomPhraseEntry() : id(platform::Uuid::random()) {}
  CustomPhraseEntry(std::string code, std::string text, std::int64_t rank = 1)
      : id(platform::Uuid::random()), code(std::move(code)), text(std::move(text)), rank(rank) {}

  // All four fields, the id included: separately made entries differ.
  friend bool operator==(const CustomPhraseEntry&, const CustomPhraseEntry&) = default;
};

}  // namespace vorn::app

template <>
struct std::hash<vorn::app::CustomPhraseEntry> {
  std::size_t operator()(const vorn::app::CustomPhraseEntry& e) const noexcept {
    std::size_t h = std::hash<vorn::app::platform::Uuid>()(e.id);
    for (std::size_t part : {std::hash<std::string>()(e.code), std::hash<std::string>()(e.text),
                             std::hash<std::int64_t>()(e.rank)}) {
      h ^= part + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    }
    return h;
  }
};
