// Readers of word-pair weights and the simplified-to-traditional tables.
#include "dict/tsv_tables.h"

#include <optional>

#include "base/number.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vorn::tsv {

namespace {

// Calls f(line) for every trimmed, non-empty, non-comment, valid UTF-8 line.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
  // Each pass cuts the text at the next newline and moves past it, so a last line without a
  // trailing newline is still read.
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // A CRLF line end leaves its "\r" here; it goes before trimming.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = text::trim(line);
    if (line.empty() || line.front() == '#' || !utf8::is_valid(line)) continue;
    f(line);
  }
}

// Decodes only the scalar at position 0, so the rest of `s` is ignored; nullopt when nothing can
// be decoded there.
std::optional<char32_t> first_char(std::string_view s) {
  std::size_t pos = 0;
  return utf8::decode(s, pos);
}

// The part before the first tab (trimmed) and the first white-space token
// after it; nullopt when the line has no tab.
struct SourceTarget {
  // Trimmed at both ends only, so it may still hold inner spaces.
  std::string_view source;
  std::string_view target;  // empty when there is no token
};
std::optional<SourceTarget> split_source_target(std::string_view line) {
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return std::nullopt;
  SourceTarget st;
  st.source = text::trim(line.substr(0, tab));
  // For "ab<TAB>cd ef" the source is "ab" and the target is "cd"; later tokens are dropped.
  const auto tokens = text::split_white_space(line.substr(tab + 1));
  if (!tokens.empty()) st.target = tokens.front();
  return st;
}

}  // namespace

std::vector<BigramRow> parse_bigrams(std::string_view text) {
  std::vector<BigramRow> rows;
  for_each_line(text, [&rows](std::string_view line) {
    const auto fields = text::split(line, '\t');
    // Fields after the third are ignored.
    if (fields.size() < 2) return;
    const std::string_view prev = text::trim(fields[0]);
    const std::string_view curr = text::trim(fields[1]);
    if (prev.empty() || curr.empty()) return;
    double weight = 50.0;
    if (fields.size() >= 3) {
      // An unreadable weight keeps 50.0, and a readable one is taken as it is, with no range
      // check, so zero or negative weights pass.
      if (const auto w = number::parse_f64(text::trim(fields[2]))) weight = *w;
    }
    rows.push_back({std::string(prev), std::string(curr), weight});
  });
  return rows;
}

std::vector<std::pair<char32_t, char32_t>> parse_s2t_chars(std::string_view text) {
  std::vector<std::pair<char32_t, char32_t>> pairs;
  for_each_line(text, [&pairs](std::string_view line) {
    const auto st = split_source_target(line);
    if (!st || st->source.empty() || st->target.empty()) return;
    const auto source = first_char(st->source);
    const auto target = first_char(st->target);
    // A row whose source and target start with the same character maps nothing and is dropped.
    if (!source || !target || *source == *target) return;
    pairs.emplace_back(*source, *target);
  });
  return pairs;
}

std::vector<std::pair<std::string, std::string>> parse_s2t_phrases(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for_each_line(text, [&pairs](std::string_view line) {
    const auto st = split_source_target(line);
    // The two-character minimum also drops rows with an empty source; single characters are left
    // to the character table.
    if (!st || st->target.empty() || utf8::count_scalars(st->source) < 2) return;
    if (st->source == st->target) return;
    pairs.emplace_back(std::string(st->source), std::string(st->target));
  });
  return pairs;
}

}  // namespace vorn::tsv
