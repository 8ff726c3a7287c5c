// Fuzzes the syllable lattice builders and the pre-edit formatter.
//
// Input layout: byte 0 chooses the builder (bits 0-2 the schema value 0-7,
// bit 3 the numeric keypad, bit 4 typo correction, bits 5-7 how many of the
// last bytes are then typed one at a time), bytes 1-2 the fuzzy flags
// (little-endian, bits above 0xfff included), the rest is the typed text.
// Its last byte also chooses the edit that comes before that typing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "base/little_endian.h"
#include "pinyin/lattice.h"
#include "pinyin/syllable.h"

namespace {

using namespace vorn;

void check(bool ok) {
  if (!ok) std::abort();
}

std::string without_apostrophes(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c != '\'') out.push_back(c);
  return out;
}

void check_lattice(const SyllableLattice& lat, std::string_view raw, bool keypad, bool full_pinyin) {
  check(lat.is_keypad == keypad);
  if (raw.size() > lattice::kMaxInputBytes) {
    check(lat.edges.empty() && lat.initial_edges.empty() && lat.input_len == 0);
    return;
  }
  check(lat.input_len == raw.size() && lat.input.size() == raw.size());
  std::size_t next_apostrophe = 0;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char want = (!keypad && raw[i] >= 'A' && raw[i] <= 'Z') ? static_cast<char>(raw[i] + 32) : raw[i];
    check(lat.input[i] == want);
    if (raw[i] == '\'') {
      check(next_apostrophe < lat.apostrophes.size() && lat.apostrophes[next_apostrophe] == i);
      ++next_apostrophe;
    }
  }
  check(next_apostrophe == lat.apostrophes.size());

  for (std::size_t i = 0; i < lat.edges.size(); ++i) {
    const SyllableEdge& e = lat.edges[i];
    check(e.start < e.end && e.end <= lat.input_len);
    check(syllable::is_valid_id(e.syllable));
    for (std::size_t q = e.start; q < e.end; ++q) {
      check(lat.input[q] != '\'');
      // Full pinyin reads letters only.
      if (full_pinyin) check(lat.input[q] >= 'a' && lat.input[q] <= 'z');
    }
    switch (e.kind) {
      case SyllableEdgeKind::Exact: check(e.penalty == 0 || (full_pinyin && e.penalty == 220)); break;
      case SyllableEdgeKind::Fuzzy: check(e.penalty == 160 || (full_pinyin && e.penalty == 380)); break;
      case SyllableEdgeKind::Incomplete:
        check(full_pinyin && (e.penalty == 380 || e.penalty == 900) && e.end == lat.input_len);
        break;
      case SyllableEdgeKind::Typo: check(full_pinyin && e.penalty >= 480 && e.penalty <= 900); break;
      default: check(false);
    }
    if (!keypad && !full_pinyin) check(e.end - e.start == 2);
    if (i == 0) continue;
    const SyllableEdge& d = lat.edges[i - 1];
    check(!(d.start == e.start && d.end == e.end && d.syllable == e.syllable));
    if (keypad) {
      check(std::tie(d.start, d.end, d.syllable) < std::tie(e.start, e.end, e.syllable));
    } else {
      check(d.start <= e.start);
      if (d.start == e.start) {
        const int sd = d.end - d.start;
        const int se = e.end - e.start;
        check(sd >= se);
        if (sd == se) check(std::tie(d.penalty, d.syllable) < std::tie(e.penalty, e.syllable));
      }
    }
  }
  // Every (start, end, syllable) at most once, also across non-neighbours.
  std::vector<std::tuple<std::uint16_t, std::uint16_t, SyllableId>> keys;
  keys.reserve(lat.edges.size());
  for (const SyllableEdge& e : lat.edges) keys.emplace_back(e.start, e.end, e.syllable);
  std::sort(keys.begin(), keys.end());
  check(std::adjacent_find(keys.begin(), keys.end()) == keys.end());

  for (const InitialEdge& e : lat.initial_edges) {
    check(e.start < e.end && e.end <= lat.input_len && e.end - e.start <= 2);
    check(e.letter >= 'a' && e.letter <= 'z');
    check(e.penalty == 320 || e.penalty == 380 || e.penalty == 420 || e.penalty == 520);
  }
}

void check_preedit(const SyllableLattice& lat) {
  // A path of non-overlapping edges, ascending: the pre-edit holds the same
  // text once the apostrophes are set aside.
  std::vector<ByteSpan> path;
  std::size_t pos = 0;
  for (const SyllableEdge& e : lat.edges)
    if (e.start >= pos) {
      path.push_back(ByteSpan{e.start, e.end});
      pos = e.end;
    }
  const std::string out = lattice::format_preedit(lat.input, path).text;
  check(without_apostrophes(out) == without_apostrophes(lat.input));
  check(out.size() <= lat.input.size() + path.size());

  // Edge spans as they come (overlapping, out of order) and spans past the
  // end: nothing may be read outside the text.
  std::vector<ByteSpan> raw_spans;
  for (std::size_t i = 0; i < lat.edges.size() && i < 64; ++i) {
    const SyllableEdge& e = lat.edges[lat.edges.size() - 1 - i];
    raw_spans.push_back(ByteSpan{e.start, e.end});
    raw_spans.push_back(ByteSpan{static_cast<std::uint16_t>(e.end + 3), e.start});
  }
  raw_spans.push_back(ByteSpan{65535, 65535});
  const std::string any = lattice::format_preedit(lat.input, raw_spans).text;
  check(any.size() <= (lat.input.size() + 1) * (raw_spans.size() + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::uint8_t mode = data[0];
  const std::uint32_t fuzzy = le::load_u16(data + 1);
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);
  const auto schema = static_cast<PinyinSchema>(mode & 0x7);
  const bool keypad = (mode & 0x8) != 0;
  const std::uint8_t options = (mode & 0x10) != 0 ? lattice::kOptionTypoCorrection : 0;

  const SyllableLattice lat = keypad ? lattice::keypad_digits_to_lattice(text, fuzzy)
                                     : lattice::build_syllable_lattice_with_options(text, schema, fuzzy, options);
  check_lattice(lat, text, keypad, !keypad && schema == PinyinSchema::FullPinyin);
  check_preedit(lat);
  // Typed a byte at a time into one lattice, as a session does, the last
  // bytes reach the same lattice as the whole text built at once. Before
  // them, the lattice holds a text that shares a prefix with the first
  // step's and then parts from it (a byte dropped, changed or put in a few
  // before its end, or more bytes after it): the first step is then an
  // edit before the end or a Backspace.
  if (!keypad) {
    SyllableLattice kept;
    lattice::BuildScratch scratch;
    const std::size_t typed = std::min<std::size_t>(text.size(), (mode >> 5) + 1u);
    const std::size_t first = text.size() - typed;
    if (first > 0) {
      const auto choice = static_cast<std::uint8_t>(text.back());
      std::string other(text.substr(0, first));
      const std::size_t at = first - 1 - std::min<std::size_t>(first - 1, (choice >> 2) % 8);
      switch (choice % 4) {
        case 0: other.erase(at, 1); break;
        case 1: other[at] = static_cast<char>(other[at] ^ 1); break;
        case 2: other.insert(at, 1, 'a'); break;
        default: other.append(text.substr(first)).push_back('n'); break;
      }
      lattice::build_syllable_lattice_into(kept, other, schema, fuzzy, options, scratch);
    }
    for (std::size_t k = first; k <= text.size(); ++k)
      lattice::build_syllable_lattice_into(kept, text.substr(0, k), schema, fuzzy, options, scratch);
    check(kept.input == lat.input && kept.input_len == lat.input_len && kept.is_keypad == lat.is_keypad);
    check(kept.edges == lat.edges && kept.initial_edges == lat.initial_edges && kept.apostrophes == lat.apostrophes);
  }
  // The raw text and its own bytes as spans.
  std::vector<ByteSpan> spans;
  for (std::size_t i = 0; i + 1 < text.size() && i < 32; i += 2)
    spans.push_back(ByteSpan{static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(text[i + 1])});
  const std::string out = lattice::format_preedit(text, spans).text;
  check(out.size() <= (text.size() + 1) * (spans.size() + 1));
  return 0;
}
