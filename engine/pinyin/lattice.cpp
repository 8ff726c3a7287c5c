// The syllable lattice built from letters or keypad digits, and the preedit's syllable spans.
#include "pinyin/lattice.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "base/checked.h"
#include "base/growing.h"
#include "base/text.h"
#include "base/utf8.h"
#include "pinyin/edge_order.h"
#include "pinyin/keypad_walk.h"
#include "pinyin/lattice_edges.h"
#include "pinyin/spelling_trie.h"
#include "pinyin/typo.h"

namespace vorn::lattice {

namespace {

// ---------------------------------------------------------------------------
// Building blocks shared by the three builders.

constexpr char kApostrophe = '\'';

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

constexpr bool is_vowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v';
}

bool is_nasal_tail(std::string_view t) { return t == "m" || t == "n" || t == "ng" || t == "hm" || t == "hng"; }

// ---------------------------------------------------------------------------
// Full pinyin.

void push_incomplete(const Trie& t, std::string_view in, std::size_t p, std::vector<SyllableEdge>& edges) {
  const std::string_view tail = in.substr(p);
  if (tail.empty() || tail.size() > 5 || !std::all_of(tail.begin(), tail.end(), text::is_ascii_lower)) return;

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
    if (!text::is_ascii_lower(in[i])) continue;
    const std::size_t longest = std::min<std::size_t>(7, n - i);
    for (std::size_t len = 2; len <= longest; ++len) {
      if (!text::is_ascii_lower(in[i + len - 1])) break;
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
    if (!text::is_ascii_lower(c) || k == letters.size()) return false;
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
    if (!text::is_ascii_lower(c)) continue;
    const bool pushed = kEvery || p >= from;

    // Exact and fuzzy edges.
    bool exact_here = false;
    SpanReader reader(t, in, p);
    const std::size_t longest = std::min<std::size_t>(6, n - p);
    for (std::size_t len = 1; len <= longest; ++len) {
      if (!text::is_ascii_lower(in[p + len - 1])) break;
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
