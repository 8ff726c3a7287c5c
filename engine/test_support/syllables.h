// Syllable ids from spaced pinyin, for the engine's tests.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "pinyin/syllable.h"

namespace vorn::testing {

// "zhong guo" -> ids; throws on an unknown syllable.
inline std::vector<SyllableId> ids(std::string_view pinyin) {
  std::vector<SyllableId> out;
  for (auto tok : text::split_white_space(pinyin)) {
    const auto id = syllable::lookup_syllable(tok);
    if (!id) throw std::runtime_error("not a syllable: " + std::string(tok));
    out.push_back(*id);
  }
  return out;
}

}  // namespace vorn::testing
