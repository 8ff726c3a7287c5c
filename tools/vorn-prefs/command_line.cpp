// vorn-prefs: splitting a typed command line into words.
#include "command_line.h"

namespace vorn::tools {

std::optional<std::vector<std::string>> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // Backslash escapes work outside quotes and inside double quotes. A backslash as the last
    // character fails the length test and is kept as a literal.
    if (c == '\\' && quote != '\'' && i + 1 < line.size()) {
      const char next = line[++i];
      word += next == 't' ? '\t' : next == 'n' ? '\n' : next;
      inWord = true;
    } else if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      // Setting inWord here makes an empty pair such as "" yield an empty word.
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // An unclosed quote discards every word of the line; for example, say 'hi gives nothing.
  if (quote != 0) return std::nullopt;
  if (inWord) words.push_back(std::move(word));
  return words;
}

}  // namespace vorn::tools
