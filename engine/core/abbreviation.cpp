// The abbreviation search: the input read as the initials of whole words.
#include "core/abbreviation.h"

#include <algorithm>

namespace vorn {
namespace decoder {
namespace {

// Whole-syllable steps are built only for inputs this short; longer inputs are searched with
// initial-letter steps alone.
constexpr std::size_t kMaxFullStepInput = 8;
// These two caps bound the depth and breadth of the depth-first search.
constexpr std::size_t kMaxAbbrevLetters = 8;
constexpr std::size_t kMaxAbbrevMatches = 16;

// `StepsAt(pos)` gives the steps of a position below `positions`. The
// matches go to the first `count` of the scratch's list, whose entries keep
// their storage.
template <typename StepsAt>
class AbbrevSearch {
 public:
  // Holds references into the scratch, so the lists and the count stay with the caller and their
  // storage is reused from run to run.
  AbbrevSearch(StepsAt steps_at, std::size_t positions, std::span<const std::uint16_t> apostrophes,
               std::size_t input_len, AbbrevScratch& scratch)
      : steps_at_(steps_at),
        positions_(positions),
        apostrophes_(apostrophes),
        input_len_(input_len),
        letters_(scratch.letters),
        full_(scratch.full),
        matches_(scratch.matches),
        count_(scratch.count) {}

  // The returned span points into the scratch's match list and holds until that scratch is next
  // used.
  std::span<const AbbrevMatch> run() {
    letters_.clear();
    full_.clear();
    count_ = 0;
    visit(0);
    return std::span<const AbbrevMatch>(matches_).first(count_);
  }

 private:
  // `apostrophes_` must be sorted ascending; the comparator widens both sides since the entries
  // are uint16_t.
  bool is_apostrophe(std::size_t pos) const {
    return std::binary_search(apostrophes_.begin(), apostrophes_.end(), pos,
                              [](auto a, auto b) { return std::size_t(a) < std::size_t(b); });
  }

  // Depth-first: `letters_` and `full_` hold the current path, each step is pushed before
  // recursing and popped after, so siblings see the same prefix.
  void visit(std::size_t pos) {
    if (pos >= input_len_) {
      // Records a path only when it ends exactly at the input's end with at least two letters; a
      // path ending past the end is dropped.
      if (pos == input_len_ && letters_.size() > 1) {
        // An entry left from an earlier run is overwritten by assign, keeping its storage; only
        // beyond the list's length is a new one pushed.
        if (count_ < matches_.size()) {
          AbbrevMatch& m = matches_[count_];
          m.letters.assign(letters_);
          m.full.assign(full_.begin(), full_.end());
          m.end = pos;
        } else {
          if (matches_.empty()) matches_.reserve(kMaxAbbrevMatches);
          matches_.push_back(AbbrevMatch{letters_, full_, pos});
        }
        ++count_;
      }
      return;
    }
    // Only one apostrophe is skipped as a separator.
    if (is_apostrophe(pos)) ++pos;
    if (pos >= positions_) return;
    for (const AbbrevStep& step : steps_at_(pos)) {
      // Checked before every step, so once the match cap is reached each level stops and the whole
      // search unwinds.
      if (letters_.size() >= kMaxAbbrevLetters || count_ >= kMaxAbbrevMatches) break;
      // A step that does not advance would recurse forever at the same position.
      if (step.end <= pos) continue;  // a step must move forward
      letters_.push_back(static_cast<char>(step.letter));
      // Notes the letter's index in `letters_` together with its syllable, only for steps that
      // came from a whole syllable.
      if (step.full) full_.emplace_back(static_cast<std::uint8_t>(letters_.size() - 1), step.syllable);
      visit(step.end);
      if (step.full) full_.pop_back();
      letters_.pop_back();
    }
  }

  StepsAt steps_at_;
  std::size_t positions_;
  std::span<const std::uint16_t> apostrophes_;
  std::size_t input_len_;
  std::string& letters_;
  std::vector<std::pair<std::uint8_t, SyllableId>>& full_;
  std::vector<AbbrevMatch>& matches_;
  std::size_t& count_;
};

// The steps of every position in one list: position p's are
// steps[first[p] .. first[p + 1]), in the scratch's lists.
void flat_steps(const SyllableLattice& lattice, AbbrevScratch& out) {
  const std::size_t len = lattice.input_len;
  const bool full_steps = len <= kMaxFullStepInput;
  // An exact syllable inside the input, at least two positions long and with a spelling, since its
  // first letter is taken below.
  auto full_step = [len](const SyllableEdge& e) {
    return e.kind == SyllableEdgeKind::Exact && e.start < len && e.end <= len && e.end >= e.start + 2 &&
           !syllable::text_of(e.syllable).empty();
  };
  auto initial_step = [len](const InitialEdge& e) { return e.start < len && e.end <= len && e.end > e.start; };
  // Each position's steps counted first (first[p + 1] is p's count, then
  // its end), so that each lands in place in lattice order.
  out.first.assign(len + 1, 0);
  if (full_steps) {
    for (const SyllableEdge& e : lattice.edges)
      if (full_step(e)) ++out.first[e.start + 1];
  }
  for (const InitialEdge& e : lattice.initial_edges)
    if (initial_step(e)) ++out.first[e.start + 1];
  // Prefix sum turns counts into starts. With len 3 and counts 2, 0, 1, `first` goes from
  // [0,2,0,1] to [0,2,2,3].
  for (std::size_t p = 1; p <= len; ++p) out.first[p] += out.first[p - 1];
  out.steps.resize(out.first[len]);
  std::vector<std::uint32_t>& cursor = out.cursor;
  // `cursor[p]` starts at `first[p]` and is advanced as each step of position p is placed.
  cursor.assign(out.first.begin(), out.first.end() - 1);
  if (full_steps) {
    for (const SyllableEdge& e : lattice.edges) {
      if (!full_step(e)) continue;
      const std::string_view spelling = syllable::text_of(e.syllable);
      // Whole-syllable steps are placed before initial steps at each position, so the search tries
      // them first.
      out.steps[cursor[e.start]++] = AbbrevStep{true, static_cast<std::uint8_t>(spelling.front()), e.syllable, e.end};
    }
  }
  for (const InitialEdge& e : lattice.initial_edges) {
    // Initial steps carry no syllable (id 0) and are never recorded in `full_`.
    if (initial_step(e)) out.steps[cursor[e.start]++] = AbbrevStep{false, e.letter, 0, e.end};
  }
}

}  // namespace

std::vector<std::vector<AbbrevStep>> abbrev_steps(const SyllableLattice& lattice) {
  AbbrevScratch flat;
  flat_steps(lattice, flat);
  // One list per position below `input_len`, each copied from its slice of the flat list.
  std::vector<std::vector<AbbrevStep>> steps(lattice.input_len);
  for (std::size_t p = 0; p < steps.size(); ++p)
    steps[p].assign(flat.steps.begin() + flat.first[p], flat.steps.begin() + flat.first[p + 1]);
  return steps;
}

std::vector<AbbrevMatch> abbrev_dfs(std::span<const std::vector<AbbrevStep>> steps,
                                    std::span<const std::uint16_t> apostrophes, std::size_t input_len) {
  auto at = [steps](std::size_t p) { return std::span<const AbbrevStep>(steps[p]); };
  AbbrevScratch scratch;
  // The position count comes from `steps.size()`, which need not equal `input_len`; positions at
  // or past it end the path.
  const std::span<const AbbrevMatch> found = AbbrevSearch(at, steps.size(), apostrophes, input_len, scratch).run();
  return std::vector<AbbrevMatch>(found.begin(), found.end());
}

std::span<const AbbrevMatch> abbrev_matches_into(const SyllableLattice& lattice, AbbrevScratch& scratch) {
  flat_steps(lattice, scratch);
  const AbbrevStep* const all = scratch.steps.data();
  const std::uint32_t* const first = scratch.first.data();
  auto at = [all, first](std::size_t p) { return std::span<const AbbrevStep>(all + first[p], all + first[p + 1]); };
  // The result refers to `scratch` and is overwritten by the next call with the same scratch.
  return AbbrevSearch(at, lattice.input_len, lattice.apostrophes, lattice.input_len, scratch).run();
}

std::vector<AbbrevMatch> abbrev_matches(const SyllableLattice& lattice) {
  AbbrevScratch scratch;
  // Copies the matches out, since the scratch they live in ends with this call.
  const std::span<const AbbrevMatch> found = abbrev_matches_into(lattice, scratch);
  return std::vector<AbbrevMatch>(found.begin(), found.end());
}

}  // namespace decoder

}  // namespace vorn
