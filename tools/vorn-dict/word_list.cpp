#include "word_list.h"

#include <cmath>

#include "base/number.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dict/format.h"
#include "pinyin/syllable.h"

namespace vorn::tools {

namespace {

template <typename F>
void each_line(std::string_view text, LineCounts& counts, F&& f) {
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::trim(line);
    if (line.empty() || line.front() == '#') continue;
    ++counts.lines;
    if (f(line)) ++counts.accepted;
  }
}

std::vector<std::string_view> fields_of(std::string_view line) {
  return line.find('\t') != std::string_view::npos ? text::split(line, '\t') : text::split_white_space(line);
}

}  // namespace

std::vector<RawWordEntry> read_word_list(std::string_view text, LineCounts& counts) {
  std::vector<RawWordEntry> rows;
  each_line(text, counts, [&rows](std::string_view line) {
    const auto fields = fields_of(line);
    if (fields.size() < 2) return false;
    RawWordEntry row;
    row.text = std::string(text::trim(fields[0]));
    if (row.text.empty() || !utf8::is_valid(row.text)) return false;
    // Cut the pinyin at spaces and apostrophes.
    std::string_view pinyin = text::trim(fields[1]);
    std::size_t start = 0;
    for (std::size_t i = 0; i <= pinyin.size(); ++i) {
      if (i < pinyin.size() && pinyin[i] != ' ' && pinyin[i] != '\'') continue;
      const std::string_view piece = text::trim(pinyin.substr(start, i - start));
      start = i + 1;
      if (piece.empty()) continue;
      const auto id = syllable::lookup_syllable(piece);
      if (!id) return false;
      row.syllables.push_back(*id);
    }
    if (row.syllables.empty() || row.syllables.size() > kMaxEntrySyllables) return false;
    double freq = 50.0;
    if (fields.size() >= 3) {
      if (const auto f = number::parse_f64(text::trim(fields[2]))) freq = *f;
    }
    row.freq = std::fmax(freq, 1.0);
    rows.push_back(std::move(row));
    return true;
  });
  return rows;
}

std::map<std::string, double> read_word_freqs(std::string_view text, LineCounts& counts) {
  std::map<std::string, double> freqs;
  each_line(text, counts, [&freqs](std::string_view line) {
    const auto fields = fields_of(line);
    if (fields.size() < 2) return false;
    const std::string_view word = text::trim(fields[0]);
    const auto f = number::parse_f64(text::trim(fields[1]));
    if (word.empty() || !f || !utf8::is_valid(word)) return false;
    auto [it, inserted] = freqs.emplace(std::string(word), *f);
    if (!inserted) it->second = std::fmax(it->second, *f);
    return true;
  });
  return freqs;
}

std::vector<std::string> read_identity_phrases(std::string_view text, LineCounts& counts) {
  std::vector<std::string> phrases;
  each_line(text, counts, [&phrases](std::string_view line) {
    const std::string_view phrase = text::trim(line.substr(0, line.find('\t')));
    if (!utf8::is_valid(phrase) || utf8::count_scalars(phrase) < 2) return false;
    phrases.emplace_back(phrase);
    return true;
  });
  return phrases;
}

}  // namespace vorn::tools
