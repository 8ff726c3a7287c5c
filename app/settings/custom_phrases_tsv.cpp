// Reading and writing custom_phrases.tsv, with what could not be read set aside.
#include "settings/custom_phrases_tsv.h"

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/unicode_text.h"

namespace vorn::app::custom_phrases_tsv {

namespace {

namespace text = platform::text;

// A whole decimal integer with an optional sign, in the signed 64-bit range.
std::optional<std::int64_t> parseRank(std::string_view s) {
  // A lone sign, or an empty string, falls through to the empty check below and fails.
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  // Accumulate negatively so that the minimum fits.
  std::int64_t v = 0;
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (char ch : s) {
    if (ch < '0' || ch > '9') return std::nullopt;
    const int digit = ch - '0';
    // Makes sure that v * 10 - digit stays at or above the minimum before computing it.
    // "-9223372036854775808" lands exactly on the minimum and is accepted, while its positive form
    // also reaches the minimum and is rejected below.
    if (v < (kMin + digit) / 10) return std::nullopt;
    v = v * 10 - digit;
  }
  if (negative) return v;
  if (v == kMin) return std::nullopt;
  return -v;
}

// Always returns at least one field. "a\t\tb" gives three fields with an empty middle one, and a
// trailing tab gives an empty last field.
std::vector<std::string_view> splitTabs(std::string_view s) {
  std::vector<std::string_view> fields;
  for (;;) {
    const auto tab = s.find('\t');
    fields.push_back(s.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    s.remove_prefix(tab + 1);
  }
}

// Trimmed, with every tab and line break inside replaced by a space.
std::string cleanField(std::string_view raw) {
  // Ill-formed bytes are replaced first, so the decoder below sees only valid UTF-8. Trimming
  // comes before replacement, so tabs at the edges vanish instead of becoming spaces.
  const std::string valid = text::replacingInvalidUtf8(raw);
  const std::string_view trimmed = text::trimWhitespaceAndLineBreaks(valid);
  std::string out;
  out.reserve(trimmed.size());
  for (std::size_t i = 0; i < trimmed.size();) {
    const text::Decoded d = text::decodeUtf8(trimmed, i);
    if (d.scalar == '\t' || text::isLineBreak(d.scalar)) {
      out.push_back(' ');
    } else {
      out.append(trimmed.substr(i, d.length));
    }
    i += d.length;
  }
  return out;
}

}  // namespace

std::string fileText(std::string_view text) { return cleanField(text); }

// Lower-casing happens after cleaning, on the already valid and trimmed text.
std::string fileCode(std::string_view code) { return text::lowercased(cleanField(code)); }

std::vector<CustomPhraseEntry> parse(std::string_view content, std::size_t& unread) {
  unread = 0;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (content.substr(0, kByteOrderMark.size()) == kByteOrderMark) content.remove_prefix(kByteOrderMark.size());
  std::vector<CustomPhraseEntry> entries;
  // Each line is trimmed first, so a "#" after leading spaces still marks a comment.
  for (std::string_view line : text::splitLines(content)) {
    line = text::trimWhitespaceAndLineBreaks(line);
    if (line.empty() || line.front() == '#') continue;
    const auto fields = splitTabs(line);
    // A line without any tab has a single field. It is counted as unread and dropped.
    if (fields.size() < 2) {
      ++unread;
      continue;
    }
    // Counted as unread but still kept, so the list matches the file. Entries keep the raw,
    // uncleaned fields, and serialize later drops these entries.
    if (fileCode(fields[0]).empty() || fileText(fields[1]).empty()) ++unread;
    // A rank that cannot be parsed, such as "abc" or "1.5", becomes 1.
    const std::int64_t rank = fields.size() >= 3 ? parseRank(fields[2]).value_or(1) : 1;
    entries.emplace_back(std::string(fields[0]), std::string(fields[1]), rank);
  }
  return entries;
}

std::vector<CustomPhraseEntry> parse(std::string_view content) {
  std::size_t unread = 0;
  return parse(content, unread);
}

// Cleaning is repeated here for every entry, so entries edited since loading are written in file
// form.
std::string serialize(const std::vector<CustomPhraseEntry>& entries) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& e : entries) {
    const std::string code = fileCode(e.code);
    const std::string phrase = fileText(e.text);
    if (code.empty() || phrase.empty()) continue;
    out += code;
    out += '\t';
    out += phrase;
    out += '\t';
    out += std::to_string(e.rank);
    out += '\n';
  }
  return out;
}

// Fields are separated by real tab characters, so parse reads each sample line as a code, a text
// and a rank.
std::string sample() {
  return "# code\ttext\trank\n"
         "yx\tvorn@example.com\t1\n"
         "dz\t北京市海淀区\t1\n"
         "vime\tVornInput Vorn输入法\t1\n";
}

}  // namespace vorn::app::custom_phrases_tsv
