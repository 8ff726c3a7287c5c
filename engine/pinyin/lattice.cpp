// The syllable lattice built from letters or keypad digits, and the preedit's syllable spans.
#include "pinyin/lattice.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/checked.h"
#include "base/group_by_start.h"
#include "base/growing.h"
#include "base/text.h"
#include "base/utf8.h"
#include "pinyin/typo.h"

namespace vorn::lattice {

namespace {

// ---------------------------------------------------------------------------
// Spelling trie. Every span the full-pinyin lattice reads is made of
// lower-case ASCII letters, and its lookups go through the trie: no hashing,
// no allocation, and the syllables beginning with a prefix come ready in id
// order. It gives the answers of syllable::lookup_syllable and
// syllable::prefixes_of for such spans.

constexpr std::uint16_t kNoNode = 0;  // the root is never anyone's child

struct TrieNode {
  std::array<std::uint16_t, 26> child{};
  SyllableId id = 0;               // the syllable spelt by the path, if any
  std::uint16_t prefix_begin = 0;  // range in Trie::prefix_ids: every syllable
  std::uint16_t prefix_end = 0;    // whose spelling starts with the path, by id
};

struct Trie {
  std::vector<TrieNode> nodes;
  std::vector<SyllableId> prefix_ids;
};

// Two passes over the syllables: the first makes the nodes and counts the
// syllables each one begins, the second puts them in place. (Built on the
// first key: a few allocations, not one list per node.)
Trie build_trie() {
  Trie t;
  t.nodes.emplace_back();
  std::vector<std::uint16_t> counts(1, 0);
  const std::span<const SyllableInfo> syllables = syllable::all_syllables();
  for (const SyllableInfo& s : syllables) {
    std::size_t node = 0;
    ++counts[0];
    for (char ch : s.text) {
      const auto k = static_cast<std::size_t>(ch - 'a');
      if (t.nodes[node].child[k] == kNoNode) {
        t.nodes[node].child[k] = static_cast<std::uint16_t>(t.nodes.size());
        t.nodes.emplace_back();
        counts.push_back(0);
      }
      node = t.nodes[node].child[k];
      ++counts[node];
    }
    t.nodes[node].id = s.id;
  }
  std::uint16_t at = 0;
  for (std::size_t i = 0; i < t.nodes.size(); ++i) {
    t.nodes[i].prefix_begin = at;
    t.nodes[i].prefix_end = at;  // moved on as the second pass fills the range
    at = static_cast<std::uint16_t>(at + counts[i]);
  }
  t.prefix_ids.resize(at);
  for (const SyllableInfo& s : syllables) {
    std::size_t node = 0;
    t.prefix_ids[t.nodes[0].prefix_end++] = s.id;
    for (char ch : s.text) {
      node = t.nodes[node].child[static_cast<std::size_t>(ch - 'a')];
      t.prefix_ids[t.nodes[node].prefix_end++] = s.id;
    }
  }
  return t;
}

const Trie& trie() {
  static const Trie t = build_trie();
  return t;
}

constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

bool all_lower(std::string_view s) {
  for (char c : s)
    if (!is_lower(c)) return false;
  return true;
}

// Node reached from `node` along `letters` (a-z only), or kNoNode.
std::uint16_t walk(const Trie& t, std::string_view letters, std::uint16_t node = 0) {
  for (char c : letters) {
    node = t.nodes[node].child[static_cast<std::size_t>(c - 'a')];
    if (node == kNoNode) return kNoNode;
  }
  return node;
}

// Normalising a text of letters changes at most its second letter
// (syllable::respelled_second_letter). Node of the normalised text
// (non-empty), or kNoNode.
std::uint16_t walk_normalised(const Trie& t, std::string_view letters) {
  const std::optional<char> second = syllable::respelled_second_letter(letters);
  if (!second) return walk(t, letters);
  std::uint16_t node = walk(t, letters.substr(0, 1));
  if (node != kNoNode) node = walk(t, std::string_view(&*second, 1), node);
  return node == kNoNode ? kNoNode : walk(t, letters.substr(2), node);
}

// The syllable lookup rule (text first, then the normalised text) for a
// non-empty text of letters a-z.
SyllableId lookup_letters(const Trie& t, std::string_view letters) {
  const std::uint16_t node = walk(t, letters);
  if (node != kNoNode && t.nodes[node].id != 0) return t.nodes[node].id;
  const std::uint16_t norm = walk_normalised(t, letters);
  return norm == kNoNode ? 0 : t.nodes[norm].id;
}

// Looks up in[p, p+1), in[p, p+2), ... (letters a-z) one byte at a time,
// walking the trie along instead of from the root, with the answers of
// lookup_letters.
class SpanReader {
 public:
  SpanReader(const Trie& t, std::string_view in, std::size_t p) : t_(t), in_(in), p_(p) {}

  // Extends the span by one byte; the syllable it now spells, or 0.
  SyllableId extend() {
    const char ch = in_[p_ + len_];
    ++len_;
    const char first = in_[p_];
    if (len_ == 1) {
      raw_ = advance(0, ch);  // from the root
      return raw_ == kNoNode ? 0 : t_.nodes[raw_].id;
    }
    raw_ = raw_ == kNoNode ? kNoNode : advance(raw_, ch);
    if (len_ == 2) {
      // Normalised, a leading jv, qv, xv or yv reads ju, qu, xu or yu.
      const bool rewrite = ch == 'v' && (first == 'j' || first == 'q' || first == 'x' || first == 'y');
      const std::uint16_t head = rewrite ? advance(0, first) : kNoNode;
      alt_ = head == kNoNode ? kNoNode : advance(head, 'u');
    } else if (alt_ != kNoNode) {
      alt_ = advance(alt_, ch);
    }
    if (raw_ != kNoNode && t_.nodes[raw_].id != 0) return t_.nodes[raw_].id;
    if (alt_ != kNoNode) return t_.nodes[alt_].id;
    // Normalised, the whole texts nue and lue read nve and lve.
    if (len_ == 3 && ch == 'e' && in_[p_ + 1] == 'u' && (first == 'n' || first == 'l'))
      return lookup_letters(t_, first == 'n' ? "nve" : "lve");
    return 0;
  }

 private:
  // Child of `node` (0 is the root here) for letter `c`, or kNoNode.
  std::uint16_t advance(std::uint16_t node, char c) const {
    return t_.nodes[node].child[static_cast<std::size_t>(c - 'a')];
  }

  const Trie& t_;
  std::string_view in_;
  std::size_t p_;
  std::size_t len_ = 0;
  std::uint16_t raw_ = kNoNode;
  std::uint16_t alt_ = kNoNode;
};

// ---------------------------------------------------------------------------
// Building blocks shared by the three builders.

constexpr char kApostrophe = '\'';

void push_edge(std::vector<SyllableEdge>& edges, std::size_t start, std::size_t end, SyllableId id,
               std::int16_t penalty, SyllableEdgeKind kind) {
  // Positions fit: every builder refuses inputs longer than kMaxInputBytes.
  edges.push_back(SyllableEdge{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), id, penalty,
                               kind, 0});
}

void push_initial(std::vector<InitialEdge>& out, std::size_t start, std::size_t end, std::uint16_t penalty,
                  char letter) {
  out.push_back(InitialEdge{static_cast<std::uint16_t>(start), static_cast<std::uint16_t>(end), penalty,
                            static_cast<std::uint8_t>(letter), 0});
}

// An exact edge followed by its fuzzy-sound alternatives.
void push_exact(std::vector<SyllableEdge>& edges, std::size_t start, std::size_t end, SyllableId id,
                FuzzyFlags fuzzy) {
  push_edge(edges, start, end, id, kExactPenalty, SyllableEdgeKind::Exact);
  if ((fuzzy.bits & FuzzyFlags::kAll) == 0) return;  // expansion would be empty
  for (SyllableId alt : fuzzy::remembered_fuzzy_expansion(id, fuzzy))
    push_edge(edges, start, end, alt, kFuzzyPenalty, SyllableEdgeKind::Fuzzy);
}

// Notes the apostrophes of lat's input from byte `from` on.
void record_apostrophes(SyllableLattice& lat, std::size_t from = 0) {
  for (std::size_t i = from; i < lat.input.size(); ++i)
    if (lat.input[i] == '\'') lat.apostrophes.push_back(static_cast<std::uint16_t>(i));
}

// Makes lat's input from byte `from` on that of `input`, ASCII A-Z
// lower-cased, with its apostrophes: the bytes before `from` are already
// those of `input`.
void take_input(SyllableLattice& lat, std::string_view input, std::size_t from) {
  lat.input.resize(from);
  while (!lat.apostrophes.empty() && lat.apostrophes.back() >= from) lat.apostrophes.pop_back();
  lat.input.append(input.substr(from));
  for (std::size_t i = from; i < lat.input.size(); ++i) lat.input[i] = text::ascii_lower(lat.input[i]);
  lat.input_len = lat.input.size();
  record_apostrophes(lat, from);
}

// A penalty as an unsigned number in the same order: biased by 0x8000.
constexpr std::uint64_t biased(std::int16_t penalty) {
  return static_cast<std::uint16_t>(penalty) ^ 0x8000u;
}

// Moves the edges, grouped by start ascending and in the order pushed
// within a start, to scratch.edges, and leaves `edges` as long as before
// with its content unspecified. The builders push the edges by start, but
// for the typo corrections, which come last: those are put in place by a
// counting sort. Every start is below `n`, the input's length.
void group_by_start(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch) {
  const std::size_t count = edges.size();
  std::vector<SyllableEdge>& grouped = scratch.edges;
  const bool in_order = std::is_sorted(edges.begin(), edges.end(), [](const SyllableEdge& a, const SyllableEdge& b) {
    return a.start < b.start;
  });
  if (in_order) {
    edges.swap(grouped);
    reserve_growing(edges, count);
    edges.resize(count);
  } else {
    vorn::group_by_start(std::span<const SyllableEdge>(edges), n, [](const SyllableEdge&) { return true; },
                         scratch.starts, scratch.order);
    reserve_growing(grouped, count);
    grouped.resize(count);
    for (std::size_t i = 0; i < count; ++i) grouped[i] = edges[scratch.order[i]];
  }
  reserve_growing(scratch.keys, count);
  scratch.keys.resize(count);
}

// End of the edges of the start of grouped[begin] (grouped by start).
std::size_t start_end(const std::vector<SyllableEdge>& grouped, std::size_t begin) {
  std::size_t end = begin + 1;
  while (end < grouped.size() && grouped[end].start == grouped[begin].start) ++end;
  return end;
}

// Sorts the keys of one start's edges. A start has a few edges as a rule;
// an incomplete tail or typo corrections make a few dozen.
void sort_group(std::uint64_t* first, std::uint64_t* last) {
  if (last - first > 32) {
    std::sort(first, last);
    return;
  }
  for (std::uint64_t* i = first + 1; i < last; ++i) {
    const std::uint64_t v = *i;
    std::uint64_t* j = i;
    for (; j > first && v < j[-1]; --j) *j = j[-1];
    *j = v;
  }
}

// Sorts the keys of the edges of one start, scratch.edges[begin, end): the
// fields `key_of` packs into 48 bits above the edge's place among them
// (ties go to the edge pushed first), so that one integer compare orders
// two edges. A start has far fewer than 65536 edges: at most 6 exact spans
// with their fuzzy alternatives, the syllables an incomplete tail begins
// and 8 corrections for each of 6 windows.
template <typename KeyOf>
void sort_start(BuildScratch& scratch, std::size_t begin, std::size_t end, KeyOf key_of) {
  std::uint64_t* keys = scratch.keys.data();
  for (std::size_t i = begin; i < end; ++i) keys[i] = key_of(scratch.edges[i]) << 16 | (i - begin);
  sort_group(keys + begin, keys + end);
}

// Sorts by (start, end, syllable) and keeps, of the edges with the same
// three, the one of the lowest penalty, the first pushed among equals: the
// keypad's order.
void sort_and_dedupe(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch) {
  group_by_start(edges, n, scratch);
  const std::vector<SyllableEdge>& grouped = scratch.edges;
  const std::uint64_t* keys = scratch.keys.data();
  SyllableEdge* out = edges.data();  // never more kept than there were
  for (std::size_t begin = 0, end = 0; begin < grouped.size(); begin = end) {
    end = start_end(grouped, begin);
    sort_start(scratch, begin, end, [](const SyllableEdge& e) {
      return std::uint64_t{e.end} << 32 | std::uint64_t{e.syllable} << 16 | biased(e.penalty);
    });
    std::uint64_t last = ~std::uint64_t{0};  // (end, syllable) kept last; none at first
    for (std::size_t i = begin; i < end; ++i) {
      if (keys[i] >> 32 == last) continue;
      last = keys[i] >> 32;
      *out++ = grouped[begin + (keys[i] & 0xffffu)];
    }
  }
  edges.resize(static_cast<std::size_t>(out - edges.data()));
}

// The order the decoder reads: start ascending, longer spans first, cheaper
// first, then by syllable; of the edges with the same (start, end,
// syllable), the one of the lowest penalty, the first pushed among equals,
// is kept. Within a start the keys order by (end descending, penalty,
// syllable, place), so the edges of one (start, end) come together and the
// first of each syllable among them is the one kept, which `seen` marks.
void sort_for_decoder(std::vector<SyllableEdge>& edges, std::size_t n, BuildScratch& scratch) {
  group_by_start(edges, n, scratch);
  const std::vector<SyllableEdge>& grouped = scratch.edges;
  const std::uint64_t* keys = scratch.keys.data();
  auto& seen = scratch.seen;
  std::uint16_t group = scratch.group;
  SyllableEdge* out = edges.data();  // never more kept than there were
  for (std::size_t begin = 0, end = 0; begin < grouped.size(); begin = end) {
    end = start_end(grouped, begin);
    sort_start(scratch, begin, end, [](const SyllableEdge& e) {
      return std::uint64_t{static_cast<std::uint16_t>(0xffffu - e.end)} << 32 | biased(e.penalty) << 16 | e.syllable;
    });
    std::uint64_t group_end = ~std::uint64_t{0};  // none yet
    const SyllableEdge* group_out = out;          // the edges the group kept so far
    for (std::size_t i = begin; i < end; ++i) {
      if (keys[i] >> 48 != group_end) {
        group_end = keys[i] >> 48;
        group_out = out;
        if (++group == 0) {  // wrapped: forget every mark
          seen.fill(0);
          group = 1;
        }
      }
      const SyllableEdge& e = grouped[begin + (keys[i] & 0xffffu)];
      if (e.syllable < seen.size()) {
        if (seen[e.syllable] == group) continue;
        seen[e.syllable] = group;
      } else if (std::any_of(group_out, static_cast<const SyllableEdge*>(out),
                             [&e](const SyllableEdge& k) { return k.syllable == e.syllable; })) {
        continue;  // not a syllable of the inventory: never made, but looked for all the same
      }
      *out++ = e;
    }
  }
  scratch.group = group;
  edges.resize(static_cast<std::size_t>(out - edges.data()));
}

constexpr bool is_vowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v';
}

bool is_nasal_tail(std::string_view t) { return t == "m" || t == "n" || t == "ng" || t == "hm" || t == "hng"; }

// ---------------------------------------------------------------------------
// Full pinyin.

void push_incomplete(const Trie& t, std::string_view in, std::size_t p, std::vector<SyllableEdge>& edges) {
  const std::string_view tail = in.substr(p);
  if (tail.empty() || tail.size() > 5 || !all_lower(tail)) return;

  const SyllableId found = lookup_letters(t, tail);
  bool skip_found = false;
  std::int16_t penalty = kIncompletePenalty;
  if (is_nasal_tail(tail)) {
    if (p == 0) {
      if (found != 0) return;
    } else {
      const char before = in[p - 1];
      const char first = tail[0];
      if (tail.size() == 1 && found != 0 && first == before) return;
      skip_found = true;
      penalty = (first != before || found == 0) ? kIncompletePenalty : kIncompleteSyllableTailPenalty;
    }
  } else if (found != 0) {
    if (p == 0 || tail.size() == 1) return;
    skip_found = true;
    penalty = kIncompleteSyllableTailPenalty;
  }

  const std::uint16_t node = walk_normalised(t, tail);
  if (node == kNoNode) return;
  const TrieNode& n = t.nodes[node];
  for (std::uint16_t i = n.prefix_begin; i < n.prefix_end; ++i) {
    const SyllableId id = t.prefix_ids[i];
    if (!(skip_found && id == found)) push_edge(edges, p, in.size(), id, penalty, SyllableEdgeKind::Incomplete);
  }
}

// Marks of the positions of the input, one byte each (BuildScratch::marks),
// for the full-pinyin builder: bit k (1 to 6) when the k letters from there
// spell a syllable, and the two below.
constexpr std::uint8_t kReached = 0x01;      // reading from position 0 gets here
constexpr std::uint8_t kInsideExact = 0x80;  // strictly inside an exact edge

// An exact or fuzzy edge that begins strictly inside an exact edge, with
// a, e or o right after a vowel (the a of "xian" read as xi'an), costs
// more. `marks` holds which positions are inside an exact edge.
void apply_vowel_boundary(std::string_view in, std::vector<SyllableEdge>& edges, const std::vector<std::uint8_t>& marks) {
  for (SyllableEdge& e : edges) {
    if (e.kind != SyllableEdgeKind::Exact && e.kind != SyllableEdgeKind::Fuzzy) continue;
    if (e.start == 0 || (marks[e.start] & kInsideExact) == 0) continue;
    const char first = in[e.start];
    if (!is_vowel(in[e.start - 1u]) || !(first == 'a' || first == 'e' || first == 'o')) continue;
    e.penalty = saturating_add<std::int16_t>(e.penalty, kVowelBoundaryPenalty);
  }
}

// The furthest position that the edges and the apostrophes lead to from
// position 0; the input's length when they read it to the end. Marks the
// positions reached, going on from position `first`: the marks before it
// are already known, and `edges` (grouped by ascending start) holds every
// edge of the starts from `first` on.
std::size_t readable_prefix(std::string_view in, const std::vector<SyllableEdge>& edges,
                            std::vector<std::uint8_t>& marks, std::size_t first) {
  const std::size_t n = in.size();
  marks[0] |= kReached;
  std::size_t k = 0;
  for (std::size_t pos = first; pos < n; ++pos) {
    while (k < edges.size() && edges[k].start < pos) ++k;
    if ((marks[pos] & kReached) == 0) continue;
    if (in[pos] == '\'') {
      marks[pos + 1] |= kReached;
      continue;
    }
    for (std::size_t j = k; j < edges.size() && edges[j].start == pos; ++j) marks[edges[j].end] |= kReached;
  }
  if ((marks[n] & kReached) != 0) return n;
  std::size_t furthest = n - 1;  // n > 0, and position 0 is reached
  while ((marks[furthest] & kReached) == 0) --furthest;
  return furthest;
}

// Corrections for the windows that end past the readable prefix: the
// mistake is where reading stops. (Offering them for windows inside the
// prefix too let corrections of sound syllables crowd the exact readings
// out of a long input, which then came out as nonsense for one stray
// letter at its end.) Only the windows from position `first` on.
void push_typos(std::string_view in, std::size_t readable, const std::vector<std::uint8_t>& marks,
                std::vector<SyllableEdge>& edges, std::size_t first) {
  const std::size_t n = in.size();
  // A window of at most 7 bytes that starts before readable - 6 ends inside the prefix.
  for (std::size_t i = std::max(readable > 6 ? readable - 6 : 0, first); i + 2 <= n; ++i) {
    // Corrections exist only for windows of letters a-z, and a window that
    // holds "'" ends the run: stop at the first byte that is not a letter.
    if (!is_lower(in[i])) continue;
    const std::size_t longest = std::min<std::size_t>(7, n - i);
    for (std::size_t len = 2; len <= longest; ++len) {
      if (!is_lower(in[i + len - 1])) break;
      if (i + len <= readable) continue;
      // A syllable has no corrections (the exact edges' loop marked them).
      if (len <= 6 && (marks[i] >> len & 1u) != 0) continue;
      for (const TypoCandidate& c : typo::remembered_typo_candidates(in.substr(i, len)))
        push_edge(edges, i, i + len, c.syllable, c.cost, SyllableEdgeKind::Typo);
    }
  }
}

// True when the whole input reads as one syllable: its letters, the
// apostrophes set aside, spell one (directly or normalised).
bool whole_input_is_syllable(const Trie& t, std::string_view in) {
  std::array<char, 6> letters{};  // no spelling, normalised or not, is longer
  std::size_t k = 0;
  for (char c : in) {
    if (c == '\'') continue;
    if (!is_lower(c) || k == letters.size()) return false;
    letters[k++] = c;
  }
  return k > 0 && lookup_letters(t, std::string_view(letters.data(), k)) != 0;
}

// Reads the starts from `from` on: pushes each one's exact and fuzzy edges,
// then its incomplete edges (when `incomplete`), onto `edges`, its initial
// edges onto lat.initial_edges, and marks which lengths from there spell a
// syllable and which positions are inside an exact edge. The marks from
// `from` on are made anew, all but kReached, and the exact spans of the
// five starts before `from` are read again for the positions inside them.
// kEvery: `from` is 0 and the marks are all clear (a fresh build).
template <bool kEvery>
void read_starts(const Trie& t, SyllableLattice& lat, std::size_t from, bool incomplete, FuzzyFlags fuzzy,
                 std::vector<SyllableEdge>& edges, std::vector<std::uint8_t>& marks) {
  const std::string_view in = lat.input;
  const std::size_t n = in.size();
  if constexpr (!kEvery)
    for (std::size_t q = from; q <= n; ++q) marks[q] &= kReached;
  for (std::size_t p = kEvery || from <= 5 ? 0 : from - 5; p < n; ++p) {
    const char c = in[p];
    if (!is_lower(c)) continue;
    const bool pushed = kEvery || p >= from;

    // Exact and fuzzy edges.
    bool exact_here = false;
    SpanReader reader(t, in, p);
    const std::size_t longest = std::min<std::size_t>(6, n - p);
    for (std::size_t len = 1; len <= longest; ++len) {
      if (!is_lower(in[p + len - 1])) break;
      const SyllableId id = reader.extend();
      if (id != 0 && pushed) marks[p] = static_cast<std::uint8_t>(marks[p] | 1u << len);
      // The nasals m, n and ng stand alone only in inputs of 1 or 2 bytes.
      if (n >= 3 && ((len == 1 && (c == 'm' || c == 'n')) || (len == 2 && c == 'n' && in[p + 1] == 'g'))) continue;
      if (id == 0) continue;
      for (std::size_t q = p + 1; q < p + len; ++q) marks[q] |= kInsideExact;
      if (pushed) push_exact(edges, p, p + len, id, fuzzy);
      exact_here = true;
    }
    if (!pushed) continue;

    // Initial edges.
    if (p + 1 < n && (c == 'c' || c == 's' || c == 'z') && in[p + 1] == 'h')
      push_initial(lat.initial_edges, p, p + 2, kInitialDigraphPenalty, c);
    if (c != 'i' && c != 'u') {
      if (c == 'v') {
        if (!exact_here) push_initial(lat.initial_edges, p, p + 1, kInitialVAsYPenalty, 'y');
      } else {
        push_initial(lat.initial_edges, p, p + 1, kInitialPenalty, c);
      }
    }

    if (incomplete && n - p <= 5) push_incomplete(t, in, p, edges);  // a longer tail begins no syllable
  }
}

// Only letters a-z are read as pinyin: no edge covers any other byte
// (apostrophes separate syllables). Normalisation would drop a digit or
// any other character and so let it vanish into a syllable; such text, left
// behind when a V-mode composition loses its "v", is offered as typed by the
// decoder instead.
void build_full_pinyin(SyllableLattice& lat, FuzzyFlags fuzzy, std::uint8_t options, BuildScratch& build) {
  const Trie& t = trie();
  const std::string_view in = lat.input;
  const std::size_t n = in.size();
  std::vector<SyllableEdge>& edges = lat.edges;
  reserve_growing(edges, n * 4 + 16);
  reserve_growing(lat.initial_edges, n + 4);
  std::vector<std::uint8_t>& marks = build.marks;
  marks.assign(n + 1, 0);
  read_starts<true>(t, lat, 0, !whole_input_is_syllable(t, in), fuzzy, edges, marks);
  apply_vowel_boundary(in, edges, marks);
  if ((options & kOptionTypoCorrection) != 0 && n > 0) {
    const std::size_t readable = readable_prefix(in, edges, marks, 0);
    if (readable < n) push_typos(in, readable, marks, edges, 0);
    build.last_readable = readable;
  }
  sort_for_decoder(edges, n, build);
}

// How many leading bytes `input`, ASCII lower-cased, shares with the input
// of the full-pinyin lattice `build` last made, when `lat` is that lattice,
// as it was left, `input` is built under the same settings and the shared
// prefix has 7 bytes or more (below that no start's edges can be kept, see
// rebuild_past_prefix); 0 otherwise. The new input may extend the old one
// (typing at the end), end inside it (Backspace) or part from it anywhere
// after the prefix (an edit before the end, a replaced tail).
std::size_t prefix_shared_with_last(const SyllableLattice& lat, std::string_view input, FuzzyFlags fuzzy,
                                    std::uint8_t options, const BuildScratch& build) {
  const std::size_t m = build.last_input.size();
  const std::size_t n = input.size();
  if (build.last != &lat || build.last_fuzzy != fuzzy.bits || build.last_options != options) return 0;
  if (m < 7 || n < 7 || n > kMaxInputBytes) return 0;
  if (lat.is_keypad || lat.input_len != m || lat.input != build.last_input || build.marks.size() != m + 1 ||
      lat.edges.size() != build.last_edges || lat.initial_edges.size() != build.last_initials)
    return 0;
  const std::size_t shorter = std::min(m, n);
  std::size_t c = 0;
  while (c < shorter && text::ascii_lower(input[c]) == lat.input[c]) ++c;
  return c >= 7 ? c : 0;
}

// The lattice of `input`, which shares its first c bytes with lat's input
// (prefix_shared_with_last), as build_full_pinyin makes it. The edges of a
// start depend on the 7 bytes from there on at most (the exact spans of up
// to 6, typo windows of up to 7, the vowel boundary on the exact spans of
// the 5 starts before it), on whether the input has 3 bytes or more (both
// have 7 or more) and on whether the whole input is one syllable
// (incomplete edges, only at the 5 last starts, which are past c - 6 in
// both), and on the readable prefix (typo windows from 6 before it on). So
// the edges and initial edges of the starts below c - 6 stay as they were
// and in place, unless the readable prefix moved or typo windows came or
// went: then the starts from 6 before the lower of the two prefixes on are
// read again too. Which positions below c reading from 0 reaches stays as
// it was too: the edges that lead there lie inside the first c bytes (an
// incomplete edge ends at the input's end, c or past it), and those are
// the same. Position c and those past it hold other text or were reached
// otherwise (the old end through an incomplete edge, say): their marks
// are made anew.
void rebuild_past_prefix(SyllableLattice& lat, std::string_view input, std::size_t c, FuzzyFlags fuzzy,
                         std::uint8_t options, BuildScratch& build) {
  const Trie& t = trie();
  const std::size_t m = lat.input.size();
  const std::size_t n = input.size();
  take_input(lat, input, c);
  const std::string_view in = lat.input;
  std::vector<std::uint8_t>& marks = build.marks;
  marks.resize(c);
  marks.resize(n + 1, 0);
  const bool incomplete = !whole_input_is_syllable(t, in);

  std::vector<SyllableEdge>& tail = build.tail;
  std::size_t from = c - 6;
  const auto read_from = [&](std::size_t first) {
    tail.clear();
    const auto initials_kept = std::partition_point(lat.initial_edges.begin(), lat.initial_edges.end(),
                                                    [first](const InitialEdge& e) { return e.start < first; });
    lat.initial_edges.erase(initials_kept, lat.initial_edges.end());
    read_starts<false>(t, lat, first, incomplete, fuzzy, tail, marks);
    apply_vowel_boundary(in, tail, marks);
  };
  read_from(from);

  if ((options & kOptionTypoCorrection) != 0) {
    const std::size_t readable = readable_prefix(in, tail, marks, from);
    const std::size_t was = build.last_readable;
    const bool typos_were = was < m;
    const bool typos_now = readable < n;
    if (typos_were != typos_now || (typos_now && readable != was)) {
      // Typo windows come from 6 before the readable prefix on: a prefix
      // at c or past it has none below c - 6.
      const std::size_t lower = std::min(typos_were ? was : n, typos_now ? readable : n);
      const std::size_t first = lower > 6 ? lower - 6 : 0;
      if (first < from) {
        from = first;
        read_from(from);
      }
    }
    if (typos_now) push_typos(in, readable, marks, tail, from);
    build.last_readable = readable;
  }
  sort_for_decoder(tail, n, build);

  const auto kept = std::partition_point(lat.edges.begin(), lat.edges.end(),
                                         [from](const SyllableEdge& e) { return e.start < from; });
  const std::size_t kept_count = static_cast<std::size_t>(kept - lat.edges.begin());
  lat.edges.resize(kept_count);
  reserve_growing(lat.edges, kept_count + tail.size());
  lat.edges.insert(lat.edges.end(), tail.begin(), tail.end());
}

// ---------------------------------------------------------------------------
// Double pinyin.

void build_double_pinyin(SyllableLattice& lat, PinyinSchema schema, FuzzyFlags fuzzy, BuildScratch& build) {
  const std::string_view in = lat.input;
  const std::size_t n = in.size();
  reserve_growing(lat.edges, n * 2 + 8);
  reserve_growing(lat.initial_edges, n);
  for (std::size_t j = 0; j < n; ++j) {
    const char c = in[j];
    if (c == '\'') continue;
    if (j + 1 < n && in[j + 1] != '\'') {
      shuangpin::decode_shuangpin_pair_into(schema, c, in[j + 1], build.ids);
      for (SyllableId id : build.ids) push_exact(lat.edges, j, j + 2, id, fuzzy);
    }
    if (const auto initial = shuangpin::map_initial_key(schema, c); initial && !initial->empty())
      push_initial(lat.initial_edges, j, j + 1, kInitialShuangpinPenalty, (*initial)[0]);
  }
  sort_for_decoder(lat.edges, n, build);
}

// ---------------------------------------------------------------------------
// Numeric keypad.

constexpr std::array<std::string_view, 10> kKeypadLetters = {"", "", "abc", "def", "ghi", "jkl", "mno", "pqrs", "tuv", "wxyz"};

constexpr bool is_keypad_letter_key(char c) { return c >= '2' && c <= '9'; }

// Depth-first over the letter strings of the keys from `start` on, in key
// order, carrying the trie node of the string and of its jv/qv/xv/yv ->
// ju/qu/xu/yu form: a string neither of which begins a syllable is not
// extended (nue and lue are covered by their prefixes nu and lu).
struct KeypadWalk {
  const Trie& t;
  std::string_view digits;
  std::size_t start;
  std::size_t longest;
  FuzzyFlags fuzzy;
  std::vector<SyllableEdge>& edges;
  std::array<char, 6> buf{};

  std::uint16_t advance(std::uint16_t node, char c) const {
    return t.nodes[node].child[static_cast<std::size_t>(c - 'a')];
  }

  // raw / alt: nodes of the string so far and of its rewritten form (depth 0:
  // the root for raw, unused for alt); kNoNode when no syllable begins so.
  void visit(std::size_t depth, std::uint16_t raw, std::uint16_t alt) {
    const char key = digits[start + depth];
    const char first = buf[0];
    for (char letter : kKeypadLetters[static_cast<std::size_t>(key - '0')]) {
      buf[depth] = letter;
      const std::uint16_t r = (depth == 0 || raw != kNoNode) ? advance(raw, letter) : kNoNode;
      std::uint16_t a = kNoNode;
      if (depth == 1 && letter == 'v' && (first == 'j' || first == 'q' || first == 'x' || first == 'y')) {
        a = advance(0, first);
        if (a != kNoNode) a = advance(a, 'u');
      } else if (depth >= 2 && alt != kNoNode) {
        a = advance(alt, letter);
      }
      SyllableId id = 0;
      if (r != kNoNode && t.nodes[r].id != 0)
        id = t.nodes[r].id;
      else if (a != kNoNode)
        id = t.nodes[a].id;
      else if (depth == 2 && letter == 'e' && buf[1] == 'u' && (first == 'n' || first == 'l'))
        id = lookup_letters(t, first == 'n' ? "nve" : "lve");
      if (id != 0) push_exact(edges, start, start + depth + 1, id, fuzzy);
      if (depth + 1 < longest && is_keypad_letter_key(digits[start + depth + 1]) && (r != kNoNode || a != kNoNode))
        visit(depth + 1, r, a);
    }
  }
};

}  // namespace

bool is_pinyin_text(std::string_view input, PinyinSchema schema) {
  const bool semicolon = schema != PinyinSchema::FullPinyin && shuangpin::semicolon_is_key(schema);
  return std::all_of(input.begin(), input.end(),
                     [&](char c) { return text::is_ascii_alpha(c) || c == '\'' || (c == ';' && semicolon); });
}

namespace {

// Empties the lattice, keeping its lists' storage.
void start_lattice(SyllableLattice& lat, bool keypad) {
  lat.input.clear();
  lat.edges.clear();
  lat.initial_edges.clear();
  lat.apostrophes.clear();
  lat.input_len = 0;
  lat.is_keypad = keypad;
}

// build_syllable_lattice_into; `keep` tells whether `scratch` notes what the
// next build can build on (not worth it for a lattice built once).
void build_into(SyllableLattice& lat, std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy,
                std::uint8_t options, BuildScratch& scratch, bool keep) {
  const std::size_t shared =
      schema == PinyinSchema::FullPinyin ? prefix_shared_with_last(lat, input, fuzzy, options, scratch) : 0;
  scratch.last = nullptr;  // until this build is done
  if (shared != 0) {
    rebuild_past_prefix(lat, input, shared, fuzzy, options, scratch);
  } else {
    start_lattice(lat, false);
    if (input.size() > kMaxInputBytes) return;  // positions would not fit 16 bits
    take_input(lat, input, 0);
    if (schema != PinyinSchema::FullPinyin) {
      build_double_pinyin(lat, schema, fuzzy, scratch);
      return;
    }
    build_full_pinyin(lat, fuzzy, options, scratch);
  }
  if (!keep) return;
  scratch.last_input.assign(lat.input);
  scratch.last_edges = lat.edges.size();
  scratch.last_initials = lat.initial_edges.size();
  scratch.last_fuzzy = fuzzy.bits;
  scratch.last_options = options;
  scratch.last = &lat;
}

}  // namespace

void build_syllable_lattice_into(SyllableLattice& lat, std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy,
                                 std::uint8_t options, BuildScratch& scratch) {
  build_into(lat, input, schema, fuzzy, options, scratch, true);
}

SyllableLattice build_syllable_lattice_with_options(std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy,
                                                    std::uint8_t options) {
  SyllableLattice lat;
  BuildScratch scratch;
  build_into(lat, input, schema, fuzzy, options, scratch, false);
  return lat;
}

SyllableLattice build_syllable_lattice(std::string_view input, PinyinSchema schema, FuzzyFlags fuzzy) {
  return build_syllable_lattice_with_options(input, schema, fuzzy, kOptionTypoCorrection);
}

void keypad_digits_to_lattice_into(SyllableLattice& lat, std::string_view digits, FuzzyFlags fuzzy,
                                   BuildScratch& scratch) {
  scratch.last = nullptr;
  start_lattice(lat, true);
  if (digits.size() > kMaxInputBytes) return;
  lat.input.assign(digits);
  lat.input_len = lat.input.size();
  record_apostrophes(lat);
  const std::string_view in = lat.input;
  const std::size_t n = in.size();
  const Trie& t = trie();
  reserve_growing(lat.edges, n * 6 + 8);
  reserve_growing(lat.initial_edges, n * 3);
  for (std::size_t p = 0; p < n; ++p) {
    if (!is_keypad_letter_key(in[p])) continue;
    for (char letter : kKeypadLetters[static_cast<std::size_t>(in[p] - '0')])
      if (letter != 'i' && letter != 'u' && letter != 'v') push_initial(lat.initial_edges, p, p + 1, kInitialPenalty, letter);
    KeypadWalk w{t, in, p, std::min<std::size_t>(6, n - p), fuzzy, lat.edges};
    w.visit(0, 0, kNoNode);
  }
  sort_and_dedupe(lat.edges, n, scratch);
}

SyllableLattice keypad_digits_to_lattice(std::string_view digits, FuzzyFlags fuzzy) {
  SyllableLattice lat;
  BuildScratch scratch;
  keypad_digits_to_lattice_into(lat, digits, fuzzy, scratch);
  return lat;
}

Preedit format_preedit(std::string_view raw, std::span<const ByteSpan> spans, std::size_t caret) {
  Preedit shown;
  const std::size_t size = raw.size();
  caret = utf8::floor_char_boundary(raw, std::min(caret, size));
  std::optional<std::size_t> caret_out;
  std::string& out = shown.text;
  out.reserve(size + spans.size());
  // Writes raw[a, b), noting the caret when it falls inside.
  auto write_piece = [&](std::size_t a, std::size_t b) {
    if (!caret_out && caret >= a && caret < b) {
      caret_out = utf8::utf16_length(out) + utf8::utf16_length(raw.substr(a, caret - a));
    }
    out.append(raw.substr(a, b - a));
  };
  auto separate = [&out] {
    if (!out.empty() && out.back() != kApostrophe) out.push_back(kApostrophe);
  };
  std::size_t prev = 0;  // end of the text consumed so far
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const std::size_t start = std::min<std::size_t>(spans[i].start, size);
    const std::size_t end = std::min<std::size_t>(spans[i].end, size);
    if (start > prev) {
      if (start - prev == 1 && raw[prev] == kApostrophe) {
        if (!caret_out && caret == prev) caret_out = utf8::utf16_length(out);
      } else {
        write_piece(prev, start);
      }
    }
    if (i > 0) separate();
    if (start < end) write_piece(start, end);
    prev = std::max(prev, std::max(start, end));
  }
  if (prev < size) {
    // A rest that starts with its own apostrophe needs no second one.
    if (raw[prev] != kApostrophe) separate();
    write_piece(prev, size);
  }
  shown.caret_utf16 = caret_out ? *caret_out : utf8::utf16_length(out);
  return shown;
}

}  // namespace vorn::lattice
