// Double pinyin (shuangpin): the input schemes and their configuration
// names, the two-key layouts (each one data record), decoding a key pair into
// syllables and mapping a single key to an initial. Pure functions over
// tables built once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn {

// The input scheme. Stored as one byte; values above ZhinengAbc are read as
// ZhinengAbc by every function below.
enum class PinyinSchema : std::uint8_t {
  FullPinyin = 0,
  Xiaohe = 1,
  Ziranma = 2,
  Sogou = 3,
  Microsoft = 4,
  ZhinengAbc = 5,
};

namespace shuangpin {

// The configuration names of the schemes, indexed by value: "full_pinyin",
// "xiaohe", "ziranma", "sogou", "microsoft", "zhineng_abc".
std::span<const std::string_view> scheme_names();

// The configuration name of a scheme; values past the last have none ("").
std::string_view schema_name(PinyinSchema schema);

// Inverse of schema_name, exact and case-sensitive.
std::optional<PinyinSchema> parse_schema(std::string_view name);

// True for the layouts in which ";" is a final key (Sogou, Microsoft): there
// it is a letter of the composition.
bool semicolon_is_key(PinyinSchema schema);

// The syllables a key pair spells in `schema`: the zero-initial syllable of
// the pair first (when the pair is one), then initial + each final of key2 in
// the layout's order. No duplicates. ASCII upper case is lower-cased first.
// Empty for FullPinyin and for any pair with a key outside a..z (and ";" in
// Sogou and Microsoft). Keys are raw input bytes; any byte value is safe.
std::vector<SyllableId> decode_shuangpin_pair(PinyinSchema schema, char key1, char key2);
// The same into `out` (emptied first), its storage kept.
void decode_shuangpin_pair_into(PinyinSchema schema, char key1, char key2, std::vector<SyllableId>& out);

// The spelling of the initial that `key` names as a first key ("zh", "b",
// "y", ...), a static text; nullopt for keys naming no initial and always for
// FullPinyin. ASCII upper case is lower-cased first.
std::optional<std::string_view> map_initial_key(PinyinSchema schema, char key);

// First letter of map_initial_key(schema, key), e.g. 'z' for the zh key.
std::optional<char> shuangpin_initial_letter(PinyinSchema schema, char key);

}  // namespace shuangpin
}  // namespace vorn
