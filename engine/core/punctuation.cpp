// Chinese punctuation: the full-width marks, alternating quotes and the digit rule.
#include "core/punctuation.h"

#include "base/text.h"

namespace vorn {

std::optional<std::string_view> PunctuationState::map_chinese_punct(char32_t c, bool smart_numeric) {
  const bool keep_ascii = smart_numeric && after_digit && (c == U'.' || c == U':');
  after_digit = false;
  if (keep_ascii) return std::nullopt;
  switch (c) {
    case U',': return "，";
    case U'.': return "。";
    case U'?': return "？";
    case U'!': return "！";
    case U':': return "：";
    case U';': return "；";
    case U'(': return "（";
    case U')': return "）";
    case U'[': return "【";
    case U']': return "】";
    case U'<': return "《";
    case U'>': return "》";
    case U'\\': return "、";
    case U'^': return "……";
    case U'_': return "——";
    case U'~': return "～";
    case U'$': return "￥";
    case U'"':
      double_quote_open = !double_quote_open;
      return double_quote_open ? "“" : "”";
    case U'\'':
      single_quote_open = !single_quote_open;
      return single_quote_open ? "‘" : "’";
    default: return std::nullopt;
  }
}

void PunctuationState::observe_committed(std::string_view text) {
  // The last byte of a multi-byte UTF-8 character is never ASCII, so a
  // full-width digit does not count.
  after_digit = !text.empty() && text::is_ascii_digit(text.back());
}

}  // namespace vorn
