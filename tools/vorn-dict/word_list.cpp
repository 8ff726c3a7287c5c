// vorn-dict: reading the build step's word lists and word-frequency lists.
#include "word_list.h"

#include <cmath>

#include "base/number.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dict/format.h"
#include "dict/tsv.h"
#include "pinyin/syllable.h"

namespace vorn::tools {

namespace {

// Adds to the caller's counts rather than resetting them. Each line that tsv::for_each_line hands
// over raises lines, and accepted rises only when f returns true, so the rejected lines are lines
// minus accepted.
template <typename F>
void each_line(std::string_view text, LineCounts& counts, F&& f) {
  tsv::for_each_line(text, [&](std::size_t, std::string_view line) {
    ++counts.lines;
    if (f(line)) ++counts.accepted;
  });
}

// A line holding any tab is split at tabs alone, so a word may contain spaces. Only a tab-free
// line is split at white space; for example, "你好 3.5" gives the fields "你好" and "3.5".
std::vector<std::string_view> fields_of(std::string_view line) {
  return line.find('\t') != std::string_view::npos ? text::split(line, '\t') : text::split_white_space(line);
}

}  // namespace

std::vector<RawWordEntry> read_word_list(std::string_view text, LineCounts& counts) {
  // The text is walked twice: this pass only counts lines, and parse_tsv_entries does the parsing.
  // Lines is added to, while accepted is overwritten with the row count.
  tsv::for_each_line(text, [&counts](std::size_t, std::string_view) { ++counts.lines; });
  auto rows = tsv::parse_tsv_entries(text);
  counts.accepted = rows.size();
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
    // For "好 3" followed by "好 7" the map keeps 7, and both lines count as accepted.
    if (!inserted) it->second = std::fmax(it->second, *f);
    return true;
  });
  return freqs;
}

std::vector<std::string> read_identity_phrases(std::string_view text, LineCounts& counts) {
  std::vector<std::string> phrases;
  each_line(text, counts, [&phrases](std::string_view line) {
    // With no tab, find gives npos and substr takes the whole line. A phrase of a single scalar
    // value is rejected below.
    const std::string_view phrase = text::trim(line.substr(0, line.find('\t')));
    if (!utf8::is_valid(phrase) || utf8::count_scalars(phrase) < 2) return false;
    phrases.emplace_back(phrase);
    return true;
  });
  return phrases;
}

}  // namespace vorn::tools
