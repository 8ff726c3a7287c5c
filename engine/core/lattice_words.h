// Words lying on the syllable lattice: the first stage of a decode. The
// lattice's edges are grouped by start position, and every dictionary or
// learned word on a path of up to five syllables from each position becomes
// a scored WordEdge for the sentence search and the candidate list.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/zeroed_pages.h"
#include "core/candidate.h"
#include "core/config.h"
#include "core/decoder_types.h"
#include "core/work_sources.h"
#include "dict/system_dict.h"
#include "dict/user_lexicon.h"
#include "pinyin/lattice.h"
#include "pinyin/syllable.h"

namespace vorn {

namespace decoder {

// The lattice of a lowered composition as the settings read it: keypad
// digits, or letters in the configured scheme with the fuzzy sounds and,
// when enabled, typo correction.
SyllableLattice lattice_for(std::string_view lowered, const EngineConfig& config, bool keypad);
// The same into `lattice`, its storage and the scratch's kept.
void build_lattice_into(SyllableLattice& lattice, std::string_view lowered, const EngineConfig& config, bool keypad,
                        lattice::BuildScratch& scratch);

// The lattice's edges grouped by start position (lattice order within a
// group; edges starting at or beyond the input's end dropped), with the
// apostrophe positions as flags.
struct EdgeIndex {
  std::size_t input_len = 0;
  std::vector<SyllableEdge> edges;
  std::vector<std::uint32_t> begin;  // input_len + 1 offsets into edges
  std::vector<std::uint8_t> apostrophe;  // input_len + 1 flags (0 or 1)
  // Per position (input_len + 1 flags): whether the edges and apostrophes
  // lead to it from the start, and from it to the end of the input. A word
  // can follow another only where the first ends, so no sentence holds a
  // word starting where nothing leads or ending where nothing goes on.
  std::vector<std::uint8_t> reached;
  std::vector<std::uint8_t> completes;

  EdgeIndex() = default;
  EdgeIndex(const EdgeIndex&) = default;
  EdgeIndex(EdgeIndex&&) noexcept = default;
  EdgeIndex& operator=(EdgeIndex&&) noexcept = default;
  // Keeps this index's storage (the decoder's record copies its index
  // after every decode).
  EdgeIndex& operator=(const EdgeIndex& other);

  void build(const SyllableLattice& lattice);
  std::span<const SyllableEdge> at(std::size_t pos) const;
  bool is_apostrophe(std::size_t pos) const { return pos < apostrophe.size() && apostrophe[pos] != 0; }

 private:
  std::vector<std::uint32_t> order_;
};

// What the word enumeration reads. Of the settings it reads only fields
// listed in DecoderSettings (see there).
struct EnumContext {
  const EdgeIndex& index;
  const SystemDict& dict;
  const UserLexicon& lexicon;
  const EngineConfig& config;
  std::uint64_t now_ms = 0;
};

// A word found under a syllable path: its text (a copy held by the memo),
// hashes and score.
struct PathWord {
  std::string_view text;
  WordHashes hashes;
  std::int16_t score = 0;
};

// Words found per syllable path, each path's list looked up once. A list
// looked up with the limit `max` is the first `max` of the path's words in
// an order of their own, so a list found with a larger limit answers a
// smaller one by its prefix.
class PathWordMemo {
 public:
  // Forgets every list; keeps the storage, so that emptying costs next to
  // nothing on the key press that does it.
  void clear();
  std::size_t word_count() const { return words_.size(); }
  std::size_t path_count() const { return paths_; }
  // Room for this many words and paths, taken now.
  void reserve(std::size_t words, std::size_t paths);

  // The list remembered for the path that answers `max`; nullopt when there
  // is none (or the path cannot be a key). Valid until the next store.
  std::optional<std::span<const PathWord>> find(std::span<const SyllableId> path, std::size_t max) const;
  // Stores the list of the path looked up with the limit `max`, one word at
  // a time (add), then returns it (finish_store). Texts stay put until
  // clear(); a list stored again replaces the earlier one.
  void add(std::string_view text, std::int16_t score);
  // Starts loading where find(path, ...) will look first.
  void prefetch(std::span<const SyllableId> path) const {
    const std::uint64_t key = key_of(path);
    if (key != 0 && slot_count_ != 0) __builtin_prefetch(&slots_[home_of(key)]);
  }
  std::span<const PathWord> finish_store(std::span<const SyllableId> path, std::size_t max);

 private:
  // Open addressing by packed path; a slot of an earlier generation is free.
  struct Slot {
    std::uint64_t key = 0;
    std::uint32_t generation = 0;
    std::uint32_t first = 0;  // into words_
    std::uint32_t count = 0;
    std::uint32_t max = 0;  // saturating
  };
  static constexpr std::size_t kTextBlock = 16384;
  // The packed path, 0 when it cannot be a key (no packed path is 0).
  // Inline, so that the answer stays in a register.
  [[gnu::always_inline]] static std::uint64_t key_of(std::span<const SyllableId> path) {
    static_assert(kMaxPathSyllables <= syllable::kPackedPathMax);
    const std::optional<std::uint64_t> packed = syllable::pack_path(path);
    return packed ? *packed : 0;
  }
  std::size_t home_of(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & (slot_count_ - 1);
  }
  std::size_t slot_of(std::uint64_t key) const;
  void resize_slots(std::size_t count);
  std::string_view keep_text(std::string_view text);

  ZeroedPages<Slot> slots_;  // slot_count_ of them, a power of two, at most half full
  std::size_t slot_count_ = 0;
  std::uint32_t generation_ = 1;
  std::size_t paths_ = 0;
  std::vector<PathWord> words_;
  std::size_t stored_ = 0;  // words_ index where the list being stored begins
  // Texts in blocks that never move; a text longer than a block gets one of
  // its own.
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::vector<std::unique_ptr<char[]>> long_texts_;
  std::size_t block_ = 0;  // the block being filled
  std::size_t used_ = 0;   // bytes of it in use
};

// What one start position's walk read beyond the edges and words: the
// furthest position it looked at, and whether a learned word turned up.
struct WalkReach {
  std::size_t horizon = 0;
  bool learned = false;
};

// What the last enumeration read and found per start position. The words of
// the first starts are kept as they were when the dictionary, the learned
// words and the settings it reads (DecoderSettings) are the same, and for
// each of these starts no learned word lay on its paths (their scores move
// with the clock) and the lattice is the same up to past the furthest
// position its walk looked at (edges, apostrophes and which positions lead
// to the end), or the same throughout.
struct EnumRecord {
  bool valid = false;
  EdgeIndex index;
  std::vector<std::uint32_t> first;     // per start: its words are [first[p], first[p + 1])
  std::vector<std::uint32_t> horizon;   // per start: WalkReach::horizon
  std::vector<std::uint8_t> learned;    // per start: WalkReach::learned
  WorkSources sources;
  std::uint64_t words_version = 0;
  std::uint64_t system_clears = 0;
};

// Storage reused across start positions and decodes.
struct EnumScratch {
  std::vector<DictEntryRef> entries;  // the system lookup's list
  std::vector<ScoredWord> learned;    // the user lexicon's list
  // The system dictionary's words, kept across decodes: a key press asks
  // again for nearly every path the key before it asked for.
  PathWordMemo system_words;
  const SystemDict* system_dict = nullptr;  // the dictionary system_words holds words of
  std::uint32_t system_crc = 0;
  // The user lexicon's words, kept for one decode: their scores depend on
  // the time, and a commit changes the lexicon.
  PathWordMemo learned_words;
  std::uint64_t system_clears = 0;  // times system_words was emptied
  std::vector<WordEdge> held;  // for the tail trimming
  std::vector<std::uint32_t> held_order;
  // The words of the last enumeration, and what it read.
  std::vector<WordEdge> words;
  EnumRecord record;

  // Takes the room the system words may fill (see clear); done by the
  // first clear() when not before.
  void reserve();
  // Before a decode over `dict`: the system words stay while the dictionary
  // is the same and the memo is not too large.
  void clear(const SystemDict& dict);
  // Forgets every word and record, as a new scratch knows none, keeping the
  // storage.
  void forget();
};

// Appends to `out` every word on a path of at most five syllables starting at
// `start`: learned words, then system words (not suppressed), each scored.
// Bounded by 64 edge expansions, 6 complete edges per node and the lookup
// limits, which apply to the learned words (the best ones) as well. From a
// start other than 0, a run of more than 16 words keeps only the best 12
// single-syllable incomplete words that end the input, after the others.
void enum_paths(const EnumContext& ctx, std::size_t start, EnumScratch& scratch, std::vector<WordEdge>& out);

// Every word of every start position, in position order, held by the
// scratch until its next enumeration. The words of the first starts whose
// walks read nothing that changed since the scratch's last enumeration are
// kept from it (see EnumRecord): the list is the one a fresh scratch gives.
std::span<const WordEdge> enum_all_paths(const EnumContext& ctx, EnumScratch& scratch);

}  // namespace decoder
}  // namespace vorn
