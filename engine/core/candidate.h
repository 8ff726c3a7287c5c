// One entry of the candidate list: what the decoder, V mode and the date and
// time macros produce and the input session pages through and commits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn {

// Where a candidate came from. The byte values are fixed: the session keys
// its handling on them.
enum class CandidateKind : std::uint8_t {
  Sentence = 0,      // multi-word path over the whole input
  UserWord = 1,      // learned word of the user lexicon
  CustomPhrase = 2,  // custom phrase whose code equals the input
  SystemWord = 3,    // system-dictionary word of two or more syllables
  SystemChar = 4,    // system-dictionary entry of one syllable
  Abbreviation = 5,  // word found by the initials of its syllables
  VMode = 6,         // calculator, amounts, numerals, dates, passthrough
  Macro = 7,         // date and time keywords
  English = 8,       // typed letters or learned English words
};

struct Candidate {
  std::string text;                  // committed when chosen
  std::string comment;               // annotation shown beside the text
  std::vector<SyllableId> syllables;  // reading, in order; empty when not read from syllables
  std::vector<ByteSpan> spans;       // one per syllable, same order; may be empty
  std::size_t consumed = 0;          // bytes of the raw composition covered, from its start
  std::int32_t score = 0;            // higher is better
  std::uint8_t typo_corrected = 0;   // 1 when read through a typo-corrected syllable
  CandidateKind kind = CandidateKind::Sentence;
  // The text before conversion to traditional characters, when the decoder
  // converted `text`; empty otherwise (then `text` is unconverted). Learning
  // and the bigram context use the unconverted text, so that what is learned
  // in either character set serves both.
  std::string source_text;

  // The unconverted (simplified) text: source_text when set, else text.
  std::string_view unconverted_text() const { return source_text.empty() ? std::string_view(text) : source_text; }

  bool operator==(const Candidate&) const = default;
};

namespace candidate {

inline constexpr std::string_view kTypoComment = "纠错";
inline constexpr std::string_view kCustomPhraseComment = "短语";
inline constexpr std::string_view kEnglishComment = "英文";

// The comment a candidate of `kind` carries: "纠错" for the word and sentence
// kinds when typo-corrected, "短语" for custom phrases, "英文" for English,
// empty otherwise. V mode and macros set their own comments; this gives ""
// for them.
std::string_view comment_for(CandidateKind kind, bool typo_corrected);

// True for the kinds whose text is never converted to traditional characters
// and never counts as a single-character Chinese candidate (V mode, macros,
// English).
constexpr bool is_literal_kind(CandidateKind kind) {
  return kind == CandidateKind::VMode || kind == CandidateKind::Macro || kind == CandidateKind::English;
}

// True for the kinds read from the input as Chinese text: sentences,
// learned words, custom phrases, system words and characters, abbreviations.
constexpr bool is_chinese_kind(CandidateKind kind) { return !is_literal_kind(kind); }

}  // namespace candidate
}  // namespace vorn
