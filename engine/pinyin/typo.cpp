// Typo correction: the syllables meant by a short run of mistyped letters.
#include "pinyin/typo.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vorn::typo {

namespace {

// Costs of the corrections; lower means the typing error is more likely.
constexpr std::int16_t kSwapLong = 520;          // swapped neighbours, 3+ letters
constexpr std::int16_t kSwapShort = 680;         // swapped neighbours, 2 letters
constexpr std::int16_t kExtraDoubled = 480;      // extra letter equal to a neighbour letter
constexpr std::int16_t kExtraNearKey = 620;      // extra letter on a key next to a neighbour letter
constexpr std::int16_t kExtraOther = 820;        // any other extra letter (4+ letters, not first)
constexpr std::int16_t kNearKeyInner = 600;      // neighbouring key, not the first letter
constexpr std::int16_t kNearKeyFirst = 740;      // neighbouring key, first letter
constexpr std::int16_t kNearKeyShort = 900;      // neighbouring key, 2 letters
constexpr std::int16_t kAnagramSameFirst = 640;  // letters out of order, same first letter
constexpr std::int16_t kAnagramLong = 760;       // letters out of order, 4+ letters
constexpr std::int16_t kAnagramShort = 840;      // letters out of order, 3 letters
constexpr std::int16_t kMissing = 720;           // one letter missing

constexpr std::size_t kMaxCandidates = 8;

// QWERTY neighbours of each key a..z, in the order they are tried.
constexpr std::array<std::string_view, 26> kNeighbours = {
    "qwszx",    // a
    "fghvn",    // b
    "sdfxv",    // c
    "wersfxcv", // d
    "wrsdf",    // e
    "ertdgcvb", // f
    "rtyfhvbn", // g
    "tyugjbnm", // h
    "uojkl",    // i
    "yuihknm",  // j
    "uiojlm",   // k
    "iopk",     // l
    "hjkn",     // m
    "ghjbm",    // n
    "ipkl",     // o
    "ol",       // p
    "was",      // q
    "etdfg",    // r
    "qweadzxc", // s
    "ryfgh",    // t
    "yihjk",    // u
    "dfgcb",    // v
    "qeasd",    // w
    "asdzc",    // x
    "tughj",    // y
    "asx",      // z
};

std::string_view neighbours_of(char c) { return kNeighbours[static_cast<unsigned char>(c - 'a')]; }

// Key of both indices: the length in the low byte, then up to 7 letters, one
// per byte (zero bytes pad the unused ones).
std::uint64_t pack_key(std::string_view letters) {
  std::uint64_t key = letters.size();
  for (std::size_t i = 0; i < letters.size() && i < 7; ++i)
    key |= static_cast<std::uint64_t>(static_cast<unsigned char>(letters[i])) << (8 * (i + 1));
  return key;
}

using Index = std::unordered_map<std::uint64_t, std::vector<SyllableId>>;

void add_to_index(Index& index, std::string_view letters, SyllableId id) {
  auto& list = index[pack_key(letters)];
  if (list.empty() || list.back() != id) list.push_back(id);
}

// Sorted letters of every syllable of 3 to 6 letters except hng -> syllables.
const Index& anagram_index() {
  static const Index index = [] {
    Index idx;
    for (const auto& s : syllable::all_syllables()) {
      if (s.text.size() < 3 || s.text.size() > 6 || s.text == "hng") continue;
      std::string sorted(s.text);
      std::sort(sorted.begin(), sorted.end());
      add_to_index(idx, sorted, s.id);
    }
    return idx;
  }();
  return index;
}

// Each syllable of 4 to 6 letters with one letter after the first removed ->
// syllables.
const Index& deletion_index() {
  static const Index index = [] {
    Index idx;
    for (const auto& s : syllable::all_syllables()) {
      if (s.text.size() < 4 || s.text.size() > 6) continue;
      for (std::size_t pos = 1; pos < s.text.size(); ++pos) {
        std::string shorter(s.text);
        shorter.erase(pos, 1);
        add_to_index(idx, shorter, s.id);
      }
    }
    return idx;
  }();
  return index;
}

// Every prefix of every spelling a syllable lookup accepts for plain
// letters: the inventory's, its jv/qv/xv/yv forms of ju/qu/xu/yu, lue, nue.
const std::unordered_set<std::uint64_t>& accepted_prefixes() {
  static const std::unordered_set<std::uint64_t> set = [] {
    std::unordered_set<std::uint64_t> prefixes;
    auto add = [&prefixes](std::string_view spelling) {
      for (std::size_t k = 1; k <= spelling.size(); ++k) prefixes.insert(pack_key(spelling.substr(0, k)));
    };
    for (const auto& s : syllable::all_syllables()) {
      add(s.text);
      const std::string_view t = s.text;
      if (t.size() >= 2 && t[1] == 'u' && (t[0] == 'j' || t[0] == 'q' || t[0] == 'x' || t[0] == 'y')) {
        std::string v(t);
        v[1] = 'v';
        add(v);
      }
    }
    add("lue");
    add("nue");
    return prefixes;
  }();
  return set;
}

// Length of the longest start of `token` that begins some accepted spelling.
// A correction that keeps token[0, i) unchanged can only be a syllable when
// i is at most this length.
std::size_t viable_prefix(std::string_view token) {
  const auto& set = accepted_prefixes();
  std::size_t k = 0;
  while (k < token.size() && set.count(pack_key(token.substr(0, k + 1)))) ++k;
  return k;
}

const std::vector<SyllableId>* find_in(const Index& index, std::string_view letters) {
  auto it = index.find(pack_key(letters));
  return it == index.end() ? nullptr : &it->second;
}

// Packed spelling of every syllable of the inventory -> its id, in an open
// addressing table (linear probing; key 0, never a packed spelling, marks a
// free slot). Every correction tried is looked up here.
class SpellingIndex {
 public:
  SpellingIndex() {
    for (const auto& s : syllable::all_syllables()) {
      std::size_t i = slot(pack_key(s.text));
      while (slots_[i].key != 0) i = (i + 1) & kMask;
      slots_[i] = Slot{pack_key(s.text), s.id};
    }
  }

  std::optional<SyllableId> find(std::uint64_t key) const {
    for (std::size_t i = slot(key);; i = (i + 1) & kMask) {
      if (slots_[i].key == key) return slots_[i].id;
      if (slots_[i].key == 0) return std::nullopt;
    }
  }

 private:
  static constexpr std::size_t kSlots = 2048;  // at most a quarter full
  static constexpr std::size_t kMask = kSlots - 1;
  static_assert(kSyllableCount * 4 <= kSlots);
  struct Slot {
    std::uint64_t key = 0;
    SyllableId id = 0;
  };
  static std::size_t slot(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 53) & kMask;
  }
  std::array<Slot, kSlots> slots_{};
};

// syllable::lookup_syllable for a run of 1 to 7 letters a-z (the only
// tokens and corrections built here): the spelling itself, else its
// respelled form (jv -> ju, nue -> nve).
std::optional<SyllableId> letters_syllable(std::string_view letters) {
  static const SpellingIndex index;
  if (letters.empty() || letters.size() > 7) return std::nullopt;  // no syllable is that long
  if (auto id = index.find(pack_key(letters))) return id;
  const std::optional<char> second = syllable::respelled_second_letter(letters);
  if (!second) return std::nullopt;
  std::array<char, 7> buf{};
  std::copy(letters.begin(), letters.end(), buf.begin());
  buf[1] = *second;
  return index.find(pack_key(std::string_view(buf.data(), letters.size())));
}

bool is_syllable(std::string_view s) { return letters_syllable(s).has_value(); }

// Without a vowel only a missing letter is looked for, in tokens of 3 to 5
// letters; with one, every kind of correction.
bool has_vowel(std::string_view token) { return token.find_first_of("aeiouv") != std::string_view::npos; }
bool may_have_corrections(std::string_view token) {
  return has_vowel(token) || (token.size() >= 3 && token.size() <= 5);
}

void push_if_syllable(std::vector<TypoCandidate>& list, std::string_view s, std::int16_t cost) {
  if (auto id = letters_syllable(s)) push_candidate(list, *id, cost);
}

// Syllables that are never offered as corrections: too short or too rare to
// be what a mistyped run of letters meant.
bool is_excluded(std::string_view text) {
  return text.size() == 1 || text == "ng" || text == "hm" || text == "hng";
}

}  // namespace

void push_candidate(std::vector<TypoCandidate>& list, SyllableId id, std::int16_t cost) {
  if (!syllable::is_valid_id(id) || is_excluded(syllable::text_of(id))) return;
  for (auto& c : list) {
    if (c.syllable == id) {
      c.cost = std::min(c.cost, cost);
      return;
    }
  }
  list.push_back(TypoCandidate{id, cost});
}

namespace {

void add_swaps(std::vector<TypoCandidate>& out, std::string_view token, std::size_t viable) {
  const std::size_t n = token.size();
  std::string work;
  for (std::size_t i = 0; i + 1 < n && i <= viable; ++i) {
    if (token[i] == token[i + 1]) continue;
    work.assign(token);
    std::swap(work[i], work[i + 1]);
    push_if_syllable(out, work, n == 2 ? kSwapShort : kSwapLong);
  }
}

void add_extra_letter(std::vector<TypoCandidate>& out, std::string_view token, std::size_t viable) {
  const std::size_t n = token.size();
  std::string work;
  for (std::size_t i = 0; i < n && i <= viable; ++i) {
    work.assign(token);
    work.erase(i, 1);
    const auto id = letters_syllable(work);
    if (!id) continue;
    const char removed = token[i];
    const char before = i > 0 ? token[i - 1] : '\0';
    const char after = i + 1 < n ? token[i + 1] : '\0';
    const std::string_view near = neighbours_of(removed);
    const auto is_near = [&](char c) { return c != '\0' && near.find(c) != std::string_view::npos; };
    if (removed == before || removed == after) {
      push_candidate(out, *id, kExtraDoubled);
    } else if (is_near(before) || is_near(after)) {
      push_candidate(out, *id, kExtraNearKey);
    } else if (n > 3 && i != 0) {
      push_candidate(out, *id, kExtraOther);
    }
  }
}

void add_near_keys(std::vector<TypoCandidate>& out, std::string_view token, std::size_t viable) {
  const std::size_t n = token.size();
  std::string work;
  for (std::size_t i = 0; i < n && i <= viable; ++i) {
    const std::int16_t cost = n == 2 ? kNearKeyShort : (i == 0 ? kNearKeyFirst : kNearKeyInner);
    for (char c : neighbours_of(token[i])) {
      work.assign(token);
      work[i] = c;
      push_if_syllable(out, work, cost);
    }
  }
}

void add_anagrams(std::vector<TypoCandidate>& out, std::string_view token) {
  std::string sorted(token);
  std::sort(sorted.begin(), sorted.end());
  const auto* list = find_in(anagram_index(), sorted);
  if (list == nullptr) return;
  for (SyllableId id : *list) {
    const std::string_view text = syllable::text_of(id);
    if (text == token) continue;
    const std::int16_t cost =
        text.front() == token.front() ? kAnagramSameFirst : (token.size() == 3 ? kAnagramShort : kAnagramLong);
    push_candidate(out, id, cost);
  }
}

void add_missing_letter(std::vector<TypoCandidate>& out, std::string_view token) {
  const auto* list = find_in(deletion_index(), token);
  if (list == nullptr) return;
  for (SyllableId id : *list) push_candidate(out, id, kMissing);
}

std::vector<TypoCandidate> finish(std::vector<TypoCandidate> out) {
  std::stable_sort(out.begin(), out.end(), [](const TypoCandidate& a, const TypoCandidate& b) {
    return a.cost != b.cost ? a.cost < b.cost : a.syllable < b.syllable;
  });
  if (out.size() > kMaxCandidates) out.resize(kMaxCandidates);
  return out;
}

}  // namespace

std::vector<TypoCandidate> typo_candidates(std::string_view token) {
  std::vector<TypoCandidate> out;
  const std::size_t n = token.size();
  if (n < 2 || n > 7) return out;
  if (!std::all_of(token.begin(), token.end(), [](char c) { return c >= 'a' && c <= 'z'; })) return out;
  if (is_syllable(token)) return out;

  if (has_vowel(token)) {
    // Swaps, removals and replacements at position i keep the letters before
    // i: past the viable prefix none of them can make a syllable.
    const std::size_t viable = viable_prefix(token);
    if (n <= 6) add_swaps(out, token, viable);
    if (n >= 3) add_extra_letter(out, token, viable);
    if (n == 7) return finish(std::move(out));
    add_near_keys(out, token, viable);
    if (n == 2) return finish(std::move(out));
    add_anagrams(out, token);
  }
  if (n >= 3 && n <= 5) add_missing_letter(out, token);  // see may_have_corrections
  return finish(std::move(out));
}

namespace {

// The corrections of windows, by packed window, in an open-addressing table
// whose slots belong to a generation: starting the next one empties it at
// once (freeing thousands of lists on some key press would make it slow).
// The table is zeroed memory that only the slots used ever touch.
class RememberedCorrections {
 public:
  std::span<const TypoCandidate> get(std::string_view token) {
    const std::uint64_t key = pack_key(token);
    if (slots_ == nullptr) {
      slots_.reset(static_cast<Slot*>(std::calloc(kSlots, sizeof(Slot))));
      if (slots_ == nullptr) return remember_none(token);
    }
    Slot* slot = find(key);
    if (slot->generation == generation_) return {slot->list.data(), slot->count};
    if (used_ == kSlots / 2) {  // at most half full: start the next generation
      if (++generation_ == 0) {
        std::fill_n(slots_.get(), kSlots, Slot{});
        generation_ = 1;
      }
      used_ = 0;
      slot = find(key);
    }
    const std::vector<TypoCandidate> list = typo_candidates(token);
    if (list.size() > kMaxCandidates) return remember_none(token);
    slot->key = key;
    slot->generation = generation_;
    slot->count = static_cast<std::uint8_t>(list.size());
    std::copy(list.begin(), list.end(), slot->list.begin());
    ++used_;
    return {slot->list.data(), slot->count};
  }

 private:
  static constexpr std::size_t kSlots = 4096;  // 200 KB
  struct Slot {
    std::uint64_t key;
    std::uint32_t generation;  // 0: never used
    std::uint8_t count;
    std::array<TypoCandidate, kMaxCandidates> list;
  };
  struct Free {
    void operator()(Slot* p) const { std::free(p); }
  };

  Slot* find(std::uint64_t key) {
    std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 51) & (kSlots - 1);
    while (slots_[i].generation == generation_ && slots_[i].key != key) i = (i + 1) & (kSlots - 1);
    return &slots_[i];
  }
  // Without a table: the list computed, held until the next call.
  std::span<const TypoCandidate> remember_none(std::string_view token) {
    fallback_ = typo_candidates(token);
    return fallback_;
  }

  std::unique_ptr<Slot[], Free> slots_;
  std::uint32_t generation_ = 1;
  std::size_t used_ = 0;
  std::vector<TypoCandidate> fallback_;
};

}  // namespace

std::span<const TypoCandidate> remembered_typo_candidates(std::string_view token) {
  thread_local RememberedCorrections remembered;
  if (token.size() < 2 || token.size() > 7) return {};
  // Tokens that can have none are answered without asking the table.
  if (!may_have_corrections(token)) return {};
  return remembered.get(token);
}

}  // namespace vorn::typo
