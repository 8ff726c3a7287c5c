// What the work a decoder keeps from key to key depends on: the settings
// its stages read, and the dictionary and user lexicon it was done with.
// Every stage that resumes the last key's work asks these first.
#pragma once

#include <cstdint>
#include <optional>

#include "core/config.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/shuangpin.h"

namespace vorn {
namespace decoder {

// The settings that the work a decoder keeps from key to key reads: the
// lattice (build_lattice_into), the words on it (enum_paths) and the
// sentence search with its weights (beam_search, ContextScorer). A kept
// record serves a decode only under the same values of these, so every
// EngineConfig field those stages read must be here: a field read there
// and missing here would leave work made under its old value in use. No
// other field is: the character set, the page size, the punctuation, the
// client list, the key handling options and the ranking's path scores are
// read after these stages, on every decode, and a change of them keeps the
// work. (The lattice's fields are here although the records compare the
// lattices themselves as well.)
struct DecoderSettings {
  // The lattice.
  PinyinSchema pinyin_schema = PinyinSchema::FullPinyin;
  std::uint32_t fuzzy_flags = 0;
  bool enable_typo_correction = false;
  // The words' scores.
  std::int32_t syllable_bonus = 0;
  // The sentence search: its bounds, the words' gains and the pair weights' caps.
  std::uint64_t beam_width = 0;
  std::uint64_t beam_branching = 0;
  std::uint64_t max_final_paths = 0;
  std::int32_t word_penalty = 0;
  std::int32_t tail_bigram_cap = 0;
  std::int32_t bigram_bonus_cap = 0;
  std::int32_t skip_bigram_cap = 0;

  static DecoderSettings of(const EngineConfig& c) {
    DecoderSettings s;
    s.pinyin_schema = c.pinyin_schema;
    s.fuzzy_flags = c.fuzzy_flags;
    s.enable_typo_correction = c.enable_typo_correction;
    s.syllable_bonus = c.syllable_bonus;
    s.beam_width = c.beam_width;
    s.beam_branching = c.beam_branching;
    s.max_final_paths = c.max_final_paths;
    s.word_penalty = c.word_penalty;
    s.tail_bigram_cap = c.tail_bigram_cap;
    s.bigram_bonus_cap = c.bigram_bonus_cap;
    s.skip_bigram_cap = c.skip_bigram_cap;
    return s;
  }
  bool operator==(const DecoderSettings&) const = default;
};

// The dictionary, user lexicon and settings (those the work reads) some
// work was done with: what a decode keeps of its work for the next one
// serves only while these are the same.
struct WorkSources {
  const SystemDict* dict = nullptr;
  std::uint32_t dict_crc = 0;
  const UserLexicon* lexicon = nullptr;
  std::optional<DecoderSettings> settings;  // none until some work is done

  bool same(const SystemDict& d, const UserLexicon& l, const EngineConfig& c) const {
    return dict == &d && dict_crc == d.header().crc32 && lexicon == &l && settings &&
           *settings == DecoderSettings::of(c);
  }
  void take(const SystemDict& d, const UserLexicon& l, const EngineConfig& c) {
    dict = &d;
    dict_crc = d.header().crc32;
    lexicon = &l;
    settings = DecoderSettings::of(c);
  }
};

}  // namespace decoder
}  // namespace vorn
