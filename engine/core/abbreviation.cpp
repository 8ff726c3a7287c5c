// The abbreviation search: the input read as the initials of whole words.
#include "core/abbreviation.h"

#include <algorithm>

namespace vorn {
namespace decoder {
namespace {

constexpr std::size_t kMaxFullStepInput = 8;
constexpr std::size_t kMaxAbbrevLetters = 8;
constexpr std::size_t kMaxAbbrevMatches = 16;

class AbbrevSearch {
 public:
  AbbrevSearch(std::span<const std::vector<AbbrevStep>> steps, std::span<const std::uint16_t> apostrophes,
               std::size_t input_len)
      : steps_(steps), apostrophes_(apostrophes), input_len_(input_len) {}

  std::vector<AbbrevMatch> run() {
    visit(0);
    return std::move(matches_);
  }

 private:
  bool is_apostrophe(std::size_t pos) const {
    return std::binary_search(apostrophes_.begin(), apostrophes_.end(), pos,
                              [](auto a, auto b) { return std::size_t(a) < std::size_t(b); });
  }

  void visit(std::size_t pos) {
    if (pos >= input_len_) {
      if (pos == input_len_ && letters_.size() > 1) {
        if (matches_.empty()) matches_.reserve(kMaxAbbrevMatches);
        matches_.push_back(AbbrevMatch{letters_, full_, pos});
      }
      return;
    }
    if (is_apostrophe(pos)) ++pos;
    if (pos >= steps_.size()) return;
    for (const AbbrevStep& step : steps_[pos]) {
      if (letters_.size() >= kMaxAbbrevLetters || matches_.size() >= kMaxAbbrevMatches) break;
      if (step.end <= pos) continue;  // a step must move forward
      letters_.push_back(static_cast<char>(step.letter));
      if (step.full) full_.emplace_back(static_cast<std::uint8_t>(letters_.size() - 1), step.syllable);
      visit(step.end);
      if (step.full) full_.pop_back();
      letters_.pop_back();
    }
  }

  std::span<const std::vector<AbbrevStep>> steps_;
  std::span<const std::uint16_t> apostrophes_;
  std::size_t input_len_;
  std::string letters_;
  std::vector<std::pair<std::uint8_t, SyllableId>> full_;
  std::vector<AbbrevMatch> matches_;
};

}  // namespace

std::vector<std::vector<AbbrevStep>> abbrev_steps(const SyllableLattice& lattice) {
  const std::size_t len = lattice.input_len;
  const bool full_steps = len <= kMaxFullStepInput;
  auto full_step = [len](const SyllableEdge& e) {
    return e.kind == SyllableEdgeKind::Exact && e.start < len && e.end <= len && e.end >= e.start + 2 &&
           !syllable::text_of(e.syllable).empty();
  };
  auto initial_step = [len](const InitialEdge& e) { return e.start < len && e.end <= len && e.end > e.start; };
  // Each position's steps counted first, so that its list is sized once.
  std::vector<std::uint32_t> count(len, 0);
  if (full_steps) {
    for (const SyllableEdge& e : lattice.edges)
      if (full_step(e)) ++count[e.start];
  }
  for (const InitialEdge& e : lattice.initial_edges)
    if (initial_step(e)) ++count[e.start];
  std::vector<std::vector<AbbrevStep>> steps(len);
  for (std::size_t p = 0; p < len; ++p) steps[p].reserve(count[p]);
  if (full_steps) {
    for (const SyllableEdge& e : lattice.edges) {
      if (!full_step(e)) continue;
      const std::string_view spelling = syllable::text_of(e.syllable);
      steps[e.start].push_back(AbbrevStep{true, static_cast<std::uint8_t>(spelling.front()), e.syllable, e.end});
    }
  }
  for (const InitialEdge& e : lattice.initial_edges) {
    if (initial_step(e)) steps[e.start].push_back(AbbrevStep{false, e.letter, 0, e.end});
  }
  return steps;
}

std::vector<AbbrevMatch> abbrev_dfs(std::span<const std::vector<AbbrevStep>> steps,
                                    std::span<const std::uint16_t> apostrophes, std::size_t input_len) {
  return AbbrevSearch(steps, apostrophes, input_len).run();
}

}  // namespace decoder

}  // namespace vorn
