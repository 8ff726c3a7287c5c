// What one decode reads: the composition, the dictionaries, the settings and
// the moment. The decoder takes it whole, and the ranking stage reads it
// beside what the decoder found.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/standard_chars.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"

namespace vorn {

// What one decode reads. The caller holds the lexicon's read lock.
struct DecodeRequest {
  std::string_view composition;
  // The previously committed (or locked) text in its unconverted form.
  std::optional<std::string_view> context;
  const SystemDict& dict;
  const UserLexicon& lexicon;
  const EngineConfig& config;
  std::uint64_t now_ms = 0;
  bool keypad = false;
  std::int16_t utc_offset_minutes = 0;
  // Texts the user has just turned down for this composition: they go just
  // below the best candidate still welcome.
  std::span<const std::string> rejected = {};
  // A locked segment precedes the composition (its leading "v" is a letter).
  bool after_locked_segment = false;
  // The standard characters simplified mode keeps variants off the first
  // page by; none: the engine's own table (StandardChars::built_in).
  const StandardChars* standard = nullptr;
};

}  // namespace vorn
