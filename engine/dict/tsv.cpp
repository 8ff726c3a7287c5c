// Tab- or space-separated word lists and the custom-phrase text.
#include "dict/tsv.h"

#include <cmath>
#include <cstdint>
#include <optional>

#include "base/number.h"
#include "base/text.h"
#include "base/utf8.h"
#include "pinyin/syllable.h"

namespace vorn::tsv {

namespace {

constexpr double kDefaultFreq = 50.0;
constexpr std::uint16_t kDefaultRank = 1;

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Frequency field: a decimal number, `fallback` when absent or unreadable,
// never below 1.0.
double freq_of(const std::vector<std::string_view>& fields, std::size_t index, double fallback) {
  double freq = fallback;
  if (index < fields.size()) freq = number::parse_f64(text::trim(fields[index])).value_or(fallback);
  return std::fmax(freq, 1.0);
}

// Rank field: optional "+", then digits, 0..65535; anything else is 1.
std::uint16_t rank_of(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  return number::parse_unsigned<std::uint16_t>(field).value_or(kDefaultRank);
}

}  // namespace

std::string_view strip_bom(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

std::string_view content_of_line(std::string_view raw_line) {
  const std::string_view line = text::trim(raw_line);
  if (line.empty() || line.front() == '#' || !utf8::is_valid(line)) return {};
  return line;
}

bool is_storable_text(std::string_view s) {
  bool clean = true;
  const bool valid = utf8::for_each(s, [&](char32_t c, std::size_t, std::size_t) {
    if (is_control(c)) clean = false;
  });
  return valid && clean;
}

std::vector<RawWordEntry> parse_tsv_entries(std::string_view text) {
  std::vector<RawWordEntry> out;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    const bool tabs = line.find('\t') != std::string_view::npos;
    const auto fields = tabs ? text::split(line, '\t') : text::split_white_space(line);
    if (fields.size() < 2) return;
    const std::string_view word = text::trim(fields[0]);
    if (word.empty() || !is_storable_text(word)) return;

    // The pinyin is cut at spaces and apostrophes; empty pieces are ignored.
    std::vector<SyllableId> syllables;
    std::string_view pinyin = text::trim(fields[1]);
    while (!pinyin.empty()) {
      const std::size_t cut = pinyin.find_first_of(" '");
      const std::string_view piece = text::trim(pinyin.substr(0, cut));
      pinyin = cut == std::string_view::npos ? std::string_view{} : pinyin.substr(cut + 1);
      if (piece.empty()) continue;
      const auto id = syllable::lookup_syllable(piece);
      if (!id || syllables.size() == kMaxSyllables) return;
      syllables.push_back(*id);
    }
    if (syllables.empty()) return;
    // "你好 ni hao": a space-separated row whose third field is no number
    // most likely spells its reading with spaces, which would leave a reading
    // shorter than the word and take a syllable for the frequency.
    if (!tabs && fields.size() > 2 && !number::parse_f64(text::trim(fields[2])) &&
        syllables.size() < utf8::count_scalars(word)) {
      return;
    }

    out.push_back(RawWordEntry{std::string(word), std::move(syllables), freq_of(fields, 2, kDefaultFreq)});
  });
  return out;
}

std::vector<CustomPhrase> parse_custom_phrases(std::string_view text) {
  std::vector<CustomPhrase> out;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    const auto fields = text::split(line, '\t');
    if (fields.size() < 2) return;
    std::string code = text::ascii_lower(text::trim(fields[0]));
    const std::string_view phrase = text::trim(fields[1]);
    if (code.empty() || phrase.empty() || !is_storable_text(code) || !is_storable_text(phrase)) return;
    const std::uint16_t rank = fields.size() > 2 ? rank_of(text::trim(fields[2])) : kDefaultRank;
    out.push_back(CustomPhrase{std::move(code), std::string(phrase), rank});
  });
  return out;
}

}  // namespace vorn::tsv
