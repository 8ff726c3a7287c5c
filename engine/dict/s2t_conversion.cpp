// Simplified-to-traditional conversion by the phrase and character tables of a dictionary.
#include "dict/s2t_conversion.h"

#include <algorithm>
#include <tuple>

#include "base/utf8.h"

namespace vorn {

namespace {

constexpr std::size_t kMaxPhraseChars = 8;

}  // namespace

S2tConversion::S2tConversion(const VdictHeader& header, const std::uint8_t* data)
    : header_(header),
      s2t_chars_(data + header.s2t_chars_offset),
      s2t_phrases_(data + header.s2t_phrases_offset),
      string_pool_(data + header.string_pool_offset) {}

std::string_view S2tConversion::phrase_source(std::size_t i) const {
  // A record whose source lies outside the pool reads as an empty text,
  // which sorts first and never matches.
  const S2tPhraseRecord rec = format::read_s2t_phrase(s2t_phrases_ + i * kS2tPhraseRecordSize);
  return format::pool_text(string_pool_, header_.string_pool_len, rec.source_offset, rec.source_len)
      .value_or(std::string_view{});
}

std::pair<std::size_t, std::size_t> S2tConversion::phrase_prefix_range(std::string_view prefix, std::size_t lo,
                                                                       std::size_t hi) const {
  // First source not less than the prefix.
  lo = format::first_not_before(lo, hi, [&](std::size_t i) { return phrase_source(i) < prefix; });
  // First source past those that start with the prefix: gallop from lo
  // (such runs are short), then bisect.
  std::size_t end = lo;
  for (std::size_t step = 1; end < hi; step *= 2) {
    const std::size_t probe = std::min(hi - 1, end + step - 1);
    if (phrase_source(probe).substr(0, prefix.size()) != prefix) {
      hi = probe;
      break;
    }
    end = probe + 1;
  }
  end = format::first_not_before(end, hi,
                                 [&](std::size_t i) { return phrase_source(i).substr(0, prefix.size()) == prefix; });
  return {lo, end};
}

std::string S2tConversion::convert(std::string_view text) const {
  if (text.empty()) return {};
  const bool has_phrases = header_.s2t_phrase_count > 0;
  const bool has_chars = header_.s2t_char_count > 0;
  if (!has_phrases && !has_chars) return std::string(text);

  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (has_phrases) {
      // ends[k] = byte end of the (k+1)-th character from pos; stops at an
      // invalid byte.
      std::size_t ends[kMaxPhraseChars];
      std::size_t n = 0;
      std::size_t p = pos;
      while (n < kMaxPhraseChars && p < text.size() && utf8::decode(text, p)) ends[n++] = p;
      // Narrow the records to those starting with the first 1, 2, ... 8
      // characters; a candidate of k characters matches exactly when it is
      // the first record of its own range (a text sorts before its
      // extensions). Then try the matches longest first.
      std::size_t exact[kMaxPhraseChars];
      std::size_t longest = 0;
      std::size_t lo = 0;
      std::size_t hi = n >= 2 ? header_.s2t_phrase_count : 0;
      for (std::size_t k = 0; k < n; ++k) {
        const std::string_view prefix = text.substr(pos, ends[k] - pos);
        std::tie(lo, hi) = phrase_prefix_range(prefix, lo, hi);
        if (lo == hi) break;
        exact[k] = phrase_source(lo) == prefix ? lo : std::string_view::npos;
        longest = k;
      }
      bool matched = false;
      for (std::size_t k = longest; k >= 1 && !matched; --k) {
        if (exact[k] == std::string_view::npos) continue;
        const S2tPhraseRecord rec = format::read_s2t_phrase(s2t_phrases_ + exact[k] * kS2tPhraseRecordSize);
        const auto target =
            format::pool_text(string_pool_, header_.string_pool_len, rec.target_offset, rec.target_len);
        if (!target || !utf8::is_valid(*target)) continue;
        out.append(*target);
        pos = ends[k];
        matched = true;
      }
      if (matched) continue;
    }
    std::size_t next = pos;
    const auto c = utf8::decode(text, next);
    if (!c) {
      out.push_back(text[pos]);
      ++pos;
      continue;
    }
    char32_t mapped = *c;
    if (has_chars) {
      const std::size_t lo = format::first_record_not_before<kS2tCharRecordSize>(
          s2t_chars_, 0, header_.s2t_char_count, [&](const std::uint8_t* p) { return format::load_u32(p) < *c; });
      if (lo < header_.s2t_char_count) {
        const S2tCharRecord rec = format::read_s2t_char(s2t_chars_ + lo * kS2tCharRecordSize);
        const bool scalar = rec.target <= 0x10FFFF && (rec.target < 0xD800 || rec.target > 0xDFFF);
        if (rec.source == *c && scalar) mapped = rec.target;
      }
    }
    if (mapped == *c) {
      out.append(text.substr(pos, next - pos));
    } else {
      utf8::append(out, mapped);
    }
    pos = next;
  }
  return out;
}

}  // namespace vorn
