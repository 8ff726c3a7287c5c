// Candidate assembly and ranking, the second half of a decode: sentences,
// words, initials, abbreviations, custom phrases, macros and English words
// become candidates, which are ordered, filtered (suppressed texts,
// duplicates), converted to traditional characters when asked and placed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/abbreviation.h"
#include "core/beam_search.h"
#include "core/candidate.h"
#include "core/config.h"
#include "core/decode_request.h"
#include "core/decoder_types.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/lattice.h"

namespace vorn {

namespace ranking {

inline constexpr std::size_t kMaxCandidates = 64;
inline constexpr std::size_t kMaxWordCandidates = 120;

// Storage kept from one assembly to the next: candidates whose strings and
// vectors keep their room (the lists the decoder hands out come back to it),
// and the working lists. Holds no candidate of any meaning: a candidate
// taken from it is a default one.
class Scratch {
 public:
  // A default candidate, with the storage of one given back when there is
  // one: for a reading of `syllables` (not 0), one that held a reading, of
  // that size when there is one.
  Candidate take(std::size_t syllables);
  // Keeps the candidate's storage (a few hundred candidates at most).
  void give(Candidate&& c);
  // Keeps every candidate of the list and the list's own storage; the list
  // is left empty.
  void give_all(std::vector<Candidate>& list);
  // An empty list, with the storage of one given back when there is one.
  std::vector<Candidate> take_list();

  std::vector<Candidate> collected;
  std::vector<Candidate> moved;
  std::vector<std::uint32_t> kept_hashes;
  std::vector<std::uint8_t> taken;
  std::vector<DictEntryRef> entries;
  std::vector<const WordEdge*> first_words;
  decoder::AbbrevScratch abbrev;
  std::vector<std::uint32_t> abbrev_order;

  struct RankKey {
    std::int32_t score;
    std::size_t consumed;
    std::size_t index;
  };
  std::vector<RankKey> order;

 private:
  // Candidates given back whose lists have room (they held a reading), and
  // the others.
  std::vector<Candidate> read_;
  std::vector<Candidate> unread_;
  std::vector<Candidate> spare_list_;
};

// Everything assembly reads.
struct AssemblyContext {
  // What was asked: the composition as typed, the dictionaries, the
  // settings, the moment and the texts just turned down for this input.
  const DecodeRequest& request;
  std::string_view lowered;  // the composition with ASCII letters lowered
  const SyllableLattice& lattice;
  std::span<const BeamPath> paths;
  std::span<const WordEdge> words;
  // Where the candidates and working lists take their storage from; none:
  // everything is allocated anew.
  Scratch* scratch = nullptr;
};

// The page size the placement rules use (config::page_size_in_force).
std::size_t page_size_of(const EngineConfig& config);

// The order of candidates: score, then consumed, both descending.
inline bool ranks_before(const Candidate& a, const Candidate& b) {
  if (a.score != b.score) return a.score > b.score;
  return a.consumed > b.consumed;
}

// The candidate sources in their order (custom phrases, macros, sentences,
// words from position 0, one-letter initials, abbreviations), unsorted.
std::vector<Candidate> collect(const AssemblyContext& ctx);

// Sorts by score, then consumed (both descending, stable), drops suppressed
// texts (before or after conversion), converts to traditional characters
// when asked (keeping the unconverted text in source_text) and drops repeated
// texts; stops at 64.
std::vector<Candidate> rank_and_filter(std::vector<Candidate> all, const SystemDict& dict,
                                       const UserLexicon& lexicon, CharsetMode charset);

// Moves sentences that fell to the page's last slot or beyond back towards
// the first page. `n` is the composition's length.
void place_sentences(std::vector<Candidate>& list, std::size_t page_size, std::size_t n);

// Adds the English candidates and places them.
void add_english(std::vector<Candidate>& list, std::string_view composition, std::string_view lowered, bool keypad,
                 const UserLexicon& lexicon, const EngineConfig& config, std::uint64_t now_ms);

// Cuts to 64 and, when the first page holds no single Chinese character,
// moves the first one further down to the page's last slot.
void finish(std::vector<Candidate>& list, std::size_t page_size);

// What the lattice cannot read (a digit or a CJK character left behind when
// a V-mode composition lost its "v") no candidate covers: the text as typed
// goes first, so that choosing never drops it.
void keep_unreadable_input(std::vector<Candidate>& list, std::string_view composition, PinyinSchema schema,
                           bool keypad);

// Demotes the texts the user has just turned down to just below the best
// candidate still welcome, and restores the order.
void demote_rejected(std::vector<Candidate>& list, std::span<const std::string> rejected);

// The whole second half: collect, rank_and_filter, place_sentences,
// add_english, finish, keep_unreadable_input, demote_rejected and, in
// simplified mode, keep_variants_off_first_page (core/variant_placement.h).
std::vector<Candidate> assemble(const AssemblyContext& ctx);

}  // namespace ranking
}  // namespace vorn
