// Turns word lists, word frequencies, word-pair weights and conversion tables
// into the bytes of one system dictionary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "dict/entries.h"
#include "dict/dict_error.h"

namespace vorn {

// A word pair with its weight (1/256 nat; positive favours the pair).
struct BigramRow {
  std::string prev;
  std::string curr;
  double weight = 0.0;
  bool operator==(const BigramRow&) const = default;
};

// What a build kept and dropped, for the build step to report.
struct BuildReport {
  std::size_t entries_dropped = 0;        // main-list rows refused (text, syllables)
  std::size_t extra_dropped = 0;          // secondary rows refused, or dropped as known readings
  std::size_t bigrams_dropped = 0;        // rows refused (empty side, non-finite or zero weight)
  std::size_t bigrams_merged = 0;         // rows folded into an earlier pair
  std::size_t s2t_phrases_dropped = 0;    // pairs with an empty or over-long text
  std::size_t entries = 0;                // entry records written
  std::size_t initials = 0;
  std::size_t phrase_index = 0;
  std::size_t bigrams = 0;
  std::size_t s2t_chars = 0;
  std::size_t s2t_phrases = 0;
};

// The builder's inputs; fill them, then call build_bytes once.
//
// Every row that breaks a rule (empty text, 0 or more than 16 syllables, a
// text longer than 65,535 bytes, an empty bigram side, a non-finite or zero
// bigram weight) is dropped. A non-finite word frequency counts as the
// minimum, 1.0. The output depends only on the set of inputs, not on the
// order of the rows.
class DictBuilder {
 public:
  std::vector<RawWordEntry> entries;        // the main word list
  std::vector<RawWordEntry> extra_entries;  // blended in at a lower weight
  std::vector<BigramRow> bigrams;
  std::map<std::string, double> word_freqs;  // corpus frequency of words
  std::map<char32_t, char32_t> s2t_chars;
  // Identity pairs (source == target) are kept: they protect a phrase from
  // the character table.
  std::map<std::string, std::string> s2t_phrases;

  // The complete file, header included. Consumes the inputs. Fails only when
  // a section or pool would not fit the format's 32-bit counts and offsets.
  Result<std::vector<std::uint8_t>, DictError> build_bytes(BuildReport* report = nullptr) &&;
};

namespace builder {

// Score of a frequency against the scale (the largest frequency, at least
// 100): round(ln(clamp(freq / scale, 1e-8, 1)) x 256), limited to -30000..0.
std::int16_t score_of(double freq, double scale);

// A bigram weight rounded half away from zero and limited to -16384..32767;
// nullopt for a non-finite weight.
std::optional<std::int16_t> bigram_weight(double weight);

}  // namespace builder
}  // namespace vorn
