// The reader of Rime dictionaries (*.dict.yaml).
#include "dict/rime.h"

#include <cmath>

#include "base/number.h"
#include "base/text.h"
#include "dict/tsv.h"
#include "pinyin/syllable.h"

namespace vorn::rime {

namespace {

constexpr double kDefaultWeight = 10.0;

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

// Only within the first kHeaderWindow lines, and before "..." is seen, are "---" and "..." treated
// as markers. Lines between them are skipped, while lines before "---" are read as rows.
std::vector<RawWordEntry> parse_rime_yaml(std::string_view text) {
  std::vector<RawWordEntry> out;
  bool header_open = false;
  bool header_done = false;
  tsv::for_each_line(text, [&](std::size_t number, std::string_view line) {
    if (!header_done && number < kHeaderWindow) {
      if (line == "---") {
        header_open = true;
        return;
      }
      if (line == "...") {
        header_open = false;
        header_done = true;
        return;
      }
      if (header_open) return;
    }

    // A row needs at least a text and a code column.
    const auto fields = text::split(line, '\t');
    if (fields.size() < 2) return;
    const std::string_view word = text::trim(fields[0]);
    const std::string_view code = text::trim(fields[1]);
    // Plain ASCII texts are skipped, as are empty texts, empty codes and texts that cannot be
    // stored.
    if (word.empty() || code.empty() || is_ascii(word) || !tsv::is_storable_text(word)) return;

    std::vector<SyllableId> syllables;
    for (std::string_view token : text::split_white_space(code)) {
      const auto id = syllable::lookup_syllable(token);
      // One unknown token, or a token beyond tsv::kMaxSyllables, drops the whole row.
      if (!id || syllables.size() == tsv::kMaxSyllables) return;
      syllables.push_back(*id);
    }
    if (syllables.empty()) return;

    // A missing or unparsable weight becomes 10. `fmax` raises anything below 1, so 0.25 is stored
    // as 1.
    double weight = kDefaultWeight;
    if (fields.size() > 2) weight = number::parse_f64(text::trim(fields[2])).value_or(kDefaultWeight);
    out.push_back(RawWordEntry{std::string(word), std::move(syllables), std::fmax(weight, 1.0)});
  });
  return out;
}

}  // namespace vorn::rime
