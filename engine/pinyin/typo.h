// Typo correction: syllables the user may have meant by a short run of typed
// letters, each with a cost on the lattice's penalty scale.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "pinyin/syllable.h"

namespace vorn {

// One proposed correction. Lower cost is more likely.
struct TypoCandidate {
  SyllableId syllable = 0;
  std::int16_t cost = 0;
  friend bool operator==(const TypoCandidate&, const TypoCandidate&) = default;
};

namespace typo {

// At most 8 corrections of `token` (2..7 bytes of a..z that is not itself a
// syllable), ordered by cost ascending, then syllable id ascending; each
// syllable at most once, at its lowest cost. Any other token gives nothing.
std::vector<TypoCandidate> typo_candidates(std::string_view token);

// typo_candidates(token), remembered per thread: typing a letter asks again
// for the corrections of nearly every window it asked for on the key
// before. The list is valid until the thread's next call.
std::span<const TypoCandidate> remembered_typo_candidates(std::string_view token);

// Adds (id, cost) to `list`: ignores id 0, ids past the inventory, the
// one-letter syllables (a, e, o, m, n) and ng, hm, hng; an id already present
// keeps the lower of its two costs; otherwise appended.
void push_candidate(std::vector<TypoCandidate>& list, SyllableId id, std::int16_t cost);

}  // namespace typo
}  // namespace vorn
