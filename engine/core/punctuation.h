// Chinese punctuation: full-width marks for ASCII punctuation keys, with
// alternating quotation marks and the digit rule that keeps "." and ":" ASCII
// right after a committed number.
#pragma once

#include <optional>
#include <string_view>

namespace vorn {

// Per-session punctuation state; all flags start cleared.
struct PunctuationState {
  bool double_quote_open = false;  // the next " gives the closing ”
  bool single_quote_open = false;  // the next ' gives the closing ’
  bool after_digit = false;        // the last committed text ended in an ASCII digit

  // The mark to commit for the key `c`, or nullopt to commit the character
  // itself. With `smart_numeric` on, "." or ":" right after a digit stays
  // ASCII (once). Every call clears after_digit; quotes alternate.
  std::optional<std::string_view> map_chinese_punct(char32_t c, bool smart_numeric);

  // Notes a committed text: after_digit is set when it ends in "0".."9".
  void observe_committed(std::string_view text);

  bool operator==(const PunctuationState&) const = default;
};

}  // namespace vorn
