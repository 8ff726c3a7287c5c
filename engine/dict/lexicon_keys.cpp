// Learned words' syllable keys: spelt from syllables, read back, and their initials.
#include "dict/lexicon_keys.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "base/utf8.h"

namespace vorn::user_lexicon {

// Separators go only between texts, so an empty span appends nothing and ids for "ni", "hao" give
// "ni hao".
void append_syllable_key(std::span<const SyllableId> syllables, std::string& out) {
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    if (i > 0) out.push_back(' ');
    out += syllable::text_of(syllables[i]);
  }
}

std::string syllables_to_key(std::span<const SyllableId> syllables) {
  std::string key;
  // An estimate of a syllable's bytes plus its space; a longer key just grows the string.
  key.reserve(syllables.size() * 5);
  append_syllable_key(syllables, key);
  return key;
}

std::vector<SyllableId> parse_syllable_key(std::string_view key) {
  std::vector<SyllableId> ids;
  for (std::string_view token : text::split_white_space(key)) {
    // Unknown tokens are dropped silently, so "ni xx hao" yields the two ids for "ni" and "hao".
    if (auto id = syllable::lookup_syllable(token)) ids.push_back(*id);
  }
  return ids;
}

std::string initials_of_key(std::string_view key) {
  std::string initials;
  bool in_token = false;
  std::size_t pos = 0;
  while (pos < key.size()) {
    const std::size_t start = pos;
    const auto c = static_cast<unsigned char>(key[pos]);
    bool space;
    if (c < 0x80) {  // keys are ASCII: the common case
      // ASCII white space is space plus tab through carriage return (0x09 to 0x0D).
      space = c == ' ' || (c >= 0x09 && c <= 0x0D);
      ++pos;
    } else {
      const auto scalar = utf8::decode(key, pos);
      // An undecodable byte advances by one and counts as non-space, so it can start a token and
      // is copied as it stands.
      if (!scalar) ++pos;  // a stray byte stands for itself
      space = scalar && text::is_white_space(*scalar);
    }
    if (space) {
      in_token = false;
    } else if (!in_token) {
      in_token = true;
      // The span from start to pos is the whole first character, one byte or a full UTF-8
      // sequence: "ni hao" gives "nh".
      initials.append(key.substr(start, pos - start));  // the token's first character
    }
  }
  return initials;
}

std::optional<std::uint64_t> packed_key(std::string_view key) {
  // Only a key spelt exactly as a lookup spells its syllables.
  std::array<SyllableId, syllable::kPackedPathMax> ids{};
  std::size_t n = 0;
  std::size_t pos = 0;
  // The bound is inclusive, so the text after the last space, or a key with no space at all, is
  // still looked up; pos then passes size and ends the loop.
  while (pos <= key.size()) {
    const std::size_t space = std::min(key.find(' ', pos), key.size());
    // A token beyond kPackedPathMax ids gets no lookup, which makes the whole key nullopt.
    const auto id = n < ids.size() ? syllable::lookup_exact(key.substr(pos, space - pos)) : std::nullopt;
    if (!id) return std::nullopt;
    ids[n++] = *id;
    pos = space + 1;
  }
  const std::span<const SyllableId> path(ids.data(), n);
  // Round-trip check: a key whose tokens all resolve but whose canonical spelling differs is
  // rejected.
  if (syllables_to_key(path) != key) return std::nullopt;
  return syllable::pack_path(path);
}

bool is_english_word(std::string_view text) {
  // The 32-byte limit matches the buffer the store lower-cases English words into.
  if (text.size() < 2 || text.size() > 32) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return text::is_ascii_alpha(c); });
}

}  // namespace vorn::user_lexicon
