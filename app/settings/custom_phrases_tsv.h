// The text form of custom_phrases.tsv: one phrase a line, code, text and
// rank separated by tabs; "#" starts a comment line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/custom_phrase_entry.h"

namespace vorn::app::custom_phrases_tsv {

// The first line of every saved file.
inline constexpr std::string_view kHeader = "# VornInput Custom Phrases (code<TAB>text<TAB>rank)";

// Reads every phrase line; each entry gets a fresh id. Lines are split at
// every line-break character and trimmed of white space; empty lines and
// lines starting with "#" are comments; a line needs a code and a text
// field; a missing or malformed rank is 1; further fields are ignored.
// A byte-order mark at the very start is skipped.
std::vector<CustomPhraseEntry> parse(std::string_view text);

// The same, also counting in `unread` the lines that hold something but
// give no phrase a save would write back: a line without a tab, or one
// whose code or text is empty once cleaned as a saved file holds it.
// Comments and empty lines are not counted.
std::vector<CustomPhraseEntry> parse(std::string_view text, std::size_t& unread);

// A text or a code as a saved file holds it: trimmed, each tab and line
// break inside replaced by a space, ill-formed UTF-8 replaced by U+FFFD;
// the code also lower-cased.
std::string fileText(std::string_view text);
std::string fileCode(std::string_view code);

// The file text of `entries`: the header, then one line per entry with its
// code trimmed and lower-cased, its text trimmed and its rank, each line
// ended by a line feed. Entries whose trimmed code or text is empty are
// left out. Tabs and line breaks inside a code or text become spaces (the
// format cannot hold them), and ill-formed UTF-8 becomes U+FFFD.
std::string serialize(const std::vector<CustomPhraseEntry>& entries);

// The file written when none exists: a comment line with real tabs and
// three sample phrases.
std::string sample();

}  // namespace vorn::app::custom_phrases_tsv
