// The lexicon store: learning, lookups, export and the snapshot it writes of what the user committed.
#include "dict/lexicon_store.h"

#include <algorithm>
#include <atomic>
#include <tuple>
#include <type_traits>
#include <variant>

#include "base/checked.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vorn {

namespace {

template <typename T>
T sat_inc(T v) {
  return saturating_add<T>(v, T{1});
}

// ASCII lower case of an English word (at most 32 bytes) into `buf`.
std::string_view lower_into(std::string_view word, char (&buf)[32]) {
  // Longer words are cut to 32 bytes; callers either check is_english_word first or reject words
  // over 32 bytes.
  const std::size_t n = std::min(word.size(), sizeof buf);
  for (std::size_t i = 0; i < n; ++i) buf[i] = text::ascii_lower(word[i]);
  return {buf, n};
}


}  // namespace

std::size_t LexiconStore::BigramHash::operator()(const BigramKeyView& k) const {
  const std::size_t a = std::hash<std::string_view>{}(k.prev);
  const std::size_t b = std::hash<std::string_view>{}(k.curr);
  // Mixes a into b's term so that (a, b) and (b, a) usually hash differently; a plain XOR of the
  // two would make them collide.
  return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

// ---- Model ----

LexiconStore::WordMap::iterator LexiconStore::word_list(std::string_view key) {
  // Creates the list on first use; learned nodes keep views of this map key, and unordered_map
  // keeps a key's storage in place across rehashes.
  auto it = words_.find(key);
  if (it == words_.end()) {
    it = words_.emplace(std::string(key), WordList{}).first;
    // Runs once per new key: the key goes into the path filter and, when it packs, into
    // added_paths_.
    path_filter_.add(it->first, words_);
    if (const auto packed = user_lexicon::packed_key(key)) added_paths_.push_back(*packed);
  }
  return it;
}

// Linear walk over the list; the first node with the word wins.
LexiconStore::LearnedWord* LexiconStore::find_in(const WordList& list, std::string_view word) {
  for (LearnedWord* n = list.head; n; n = n->next)
    if (n->word == word) return n;
  return nullptr;
}

LexiconStore::LearnedWord* LexiconStore::add_learned(WordMap::iterator list, std::string word) {
  LearnedWord* n = pool_.make();
  n->word = std::move(word);
  n->key = list->first;
  WordList& l = list->second;
  // Changing the stamp marks any ranking kept for this list as out of date.
  l.stamp = next_stamp();
  // Appending at the tail keeps the list in the order words were learned.
  if (l.tail)
    l.tail->next = n;
  else
    l.head = n;
  l.tail = n;
  ++words_count_;
  return n;
}

LexiconStore::LearnedWord* LexiconStore::find_learned(std::string_view word, std::string_view key) const {
  auto it = words_.find(key);
  return it == words_.end() ? nullptr : find_in(it->second, word);
}

// `node` is the first entry of its list with its word: the one the initials
// index files for this (word, key).
void LexiconStore::index_initials(LearnedWord& node, std::uint32_t weight, std::uint64_t ts_ms,
                                 std::uint64_t clock) {
  std::string initials = user_lexicon::initials_of_key(node.key);
  // A key with no non-space character gives no initials, and such a node is never indexed.
  if (initials.empty()) return;
  auto it = initials_index_.find(initials);
  if (node.indexed) {
    // Repeat filings add the weight (saturating) and keep the later time and clock.
    node.index_count = saturating_add(node.index_count, weight);
    node.index_ts_ms = std::max(node.index_ts_ms, ts_ms);
    node.index_clock = std::max(node.index_clock, clock);
    // The stamp changes even when no node is appended, so rankings of this initials list see the
    // new counts.
    if (it != initials_index_.end()) it->second.stamp = next_stamp();
    return;
  }
  node.indexed = true;
  node.index_count = weight;
  node.index_ts_ms = ts_ms;
  node.index_clock = clock;
  if (it == initials_index_.end()) it = initials_index_.emplace(std::move(initials), InitialsList{}).first;
  // Raw node pointer; pool nodes never move, and apply_suppress unfiles a node before releasing
  // it.
  it->second.nodes.push_back(&node);
  it->second.stamp = next_stamp();
}

void LexiconStore::erase_from_suppressed(std::string_view text) {
  // The empty check skips hashing the text in the common case.
  if (suppressed_.empty()) return;
  auto it = suppressed_.find(text);
  if (it == suppressed_.end()) return;
  suppressed_.erase(it);
  new_version();  // the text comes back in whichever lists hold it
}

// ---- Learning ----

void LexiconStore::apply_commit_word(std::string_view word, std::string_view key, std::uint64_t ts_ms) {
  words_version_.bump();
  // Committing a suppressed word lifts its suppression.
  erase_from_suppressed(word);
  total_commits_ = sat_inc(total_commits_);
  commit_clock_ = sat_inc(commit_clock_);
  // Each commit takes the next clock value, giving a strict order of commits even when timestamps
  // are equal.
  const std::uint64_t c = commit_clock_;
  auto list = word_list(key);
  LearnedWord* node = find_in(list->second, word);
  if (node) {
    node->count = sat_inc(node->count);
    list->second.stamp = next_stamp();
  } else {
    node = add_learned(list, std::string(word));
    node->count = 1;
  }
  node->last_ts_ms = ts_ms;
  node->last_clock = c;
  // A commit files the node in the initials index with weight 1.
  index_initials(*node, 1, ts_ms, c);
}

void LexiconStore::apply_commit_bigram(std::string_view previous, std::string_view current, std::uint64_t ts_ms) {
  pairs_version_.bump();
  auto it = bigrams_.find(BigramKeyView{previous, current});
  // A known pair gets its count raised and its time replaced.
  if (it != bigrams_.end()) {
    it->second.count = sat_inc(it->second.count);
    it->second.last_ts_ms = ts_ms;
    return;
  }
  bigrams_.emplace(BigramKey{std::string(previous), std::string(current)}, UserBigramEntry{1, ts_ms});
  // Remembers each previous text that starts at least one pair, for has_bigrams_from.
  if (bigram_prevs_.find(previous) == bigram_prevs_.end()) bigram_prevs_.emplace(previous);
}

void LexiconStore::apply_commit_english(std::string_view word, std::string_view lower_key, std::uint64_t ts_ms) {
  erase_from_suppressed(word);
  total_commits_ = sat_inc(total_commits_);
  commit_clock_ = sat_inc(commit_clock_);
  auto it = english_.find(lower_key);
  // Keyed by lower case while word takes the latest casing: "Hello" then "HELLO" give key "hello",
  // word "HELLO", count 2.
  if (it == english_.end()) it = english_.emplace(std::string(lower_key), EnglishWordEntry{}).first;
  EnglishWordEntry& e = it->second;
  e.word = std::string(word);
  e.count = sat_inc(e.count);
  e.last_ts_ms = ts_ms;
  e.last_clock = commit_clock_;
}

void LexiconStore::apply_suppress(std::string_view text) {
  new_version();
  if (suppressed_.find(text) == suppressed_.end()) suppressed_.emplace(text);
  // English words are keyed by lower case, so any casing of the suppressed text removes them.
  if (auto it = english_.find(text::ascii_lower(text)); it != english_.end()) english_.erase(it);

  // Unfile the index records first (their nodes are still alive), then the nodes.
  for (auto& [key, list] : words_) {
    // A pointer to the link being examined lets removing the head and removing a middle node share
    // one path.
    LearnedWord** link = &list.head;
    LearnedWord* last = nullptr;
    while (LearnedWord* n = *link) {
      if (n->word != text) {
        last = n;
        link = &n->next;
        continue;
      }
      // Unfiled from the initials index before release, because the index holds raw pointers to
      // nodes.
      if (n->indexed) {
        auto idx = initials_index_.find(user_lexicon::initials_of_key(key));
        if (idx != initials_index_.end()) std::erase(idx->second.nodes, n);
      }
      *link = n->next;
      pool_.release(n);
      --words_count_;
    }
    // Tail becomes the last kept node, or null when every node went; the emptied list itself stays
    // in words_.
    list.tail = last;
  }
}

void LexiconStore::apply_clear_suppress(std::string_view text) { erase_from_suppressed(text); }

bool LexiconStore::importable(const ImportRow& row) {
  // A row needs a non-empty text, at least one syllable and valid UTF-8.
  return !row.text.empty() && !row.syllables.empty() && utf8::is_valid(row.text);
}

std::size_t LexiconStore::import_rows(std::span<const ImportRow> rows, std::uint64_t ts_ms) {
  new_version();
  std::size_t merged = 0;
  for (const ImportRow& row : rows) {
    if (!importable(row)) continue;
    const std::string key = user_lexicon::syllables_to_key(row.syllables);
    // Weight 0 counts as 1 and larger weights are capped at kMaxImportWeight.
    const std::uint32_t w = row.weight == 0 ? 1 : std::min(row.weight, user_lexicon::kMaxImportWeight);
    erase_from_suppressed(row.text);
    commit_clock_ = sat_inc(commit_clock_);
    const std::uint64_t c = commit_clock_;
    auto list = word_list(key);
    LearnedWord* node = find_in(list->second, row.text);
    if (node) {
      node->count = saturating_add(node->count, w);
      // The later time is kept, so importing older data never makes a word look less recent.
      node->last_ts_ms = std::max(node->last_ts_ms, ts_ms);
    } else {
      node = add_learned(list, row.text);
      node->count = w;
      node->last_ts_ms = ts_ms;
    }
    node->last_clock = c;
    index_initials(*node, w, ts_ms, c);
    ++merged;
  }
  return merged;
}

void LexiconStore::apply(const WalOp& op) {
  std::visit(
      [this](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        // The final else takes every alternative not matched above as a clear-suppress.
        if constexpr (std::is_same_v<T, wal_op::CommitWord>) {
          apply_commit_word(o.word, o.syllable_key, o.ts_ms);
        } else if constexpr (std::is_same_v<T, wal_op::CommitBigram>) {
          apply_commit_bigram(o.prev, o.curr, o.ts_ms);
        } else if constexpr (std::is_same_v<T, wal_op::CommitEnglish>) {
          // Lower case is computed here because English words are keyed by it.
          apply_commit_english(o.word, text::ascii_lower(o.word), o.ts_ms);
        } else if constexpr (std::is_same_v<T, wal_op::SuppressWord>) {
          apply_suppress(o.word);
        } else {
          apply_clear_suppress(o.word);
        }
      },
      op);
}

// ---- Queries ----

bool LexiconStore::is_suppressed(std::string_view text) const {
  return !suppressed_.empty() && suppressed_.find(text) != suppressed_.end();
}

UserLexiconStats LexiconStore::stats(std::uint64_t pending_ops) const {
  return UserLexiconStats{words_count_,       total_commits_, bigrams_.size(), suppressed_.size(),
                          custom_phrases_.count(), pending_ops};
}

// ---- Ranked lists ----

std::uint64_t LexiconStore::Version::fresh() {
  static std::atomic<std::uint64_t> next{1};
  // Shifted left by kStateBits to leave the low bits to RankMemory; the static counter makes
  // values unique across all stores.
  return next.fetch_add(1, std::memory_order_relaxed) << RankMemory::kStateBits;
}

void LexiconStore::Version::let_go() noexcept { RankMemory::let_go(value_); }


const LexiconStore::WordList* LexiconStore::find_list(std::span<const SyllableId> syllables) const {
  // By its spelling, in a buffer of the thread's (no allocation once grown).
  thread_local std::string key;
  key.clear();
  user_lexicon::append_syllable_key(syllables, key);
  auto it = words_.find(std::string_view(key));
  return it == words_.end() ? nullptr : &it->second;
}


std::vector<ScoredWord> LexiconStore::lookup_exact(std::span<const SyllableId> syllables, std::uint64_t now_ms,
                                                  std::size_t max) const {
  std::vector<ScoredWord> out;
  lookup_exact_into(syllables, now_ms, max, out);
  return out;
}

void LexiconStore::lookup_exact_into(std::span<const SyllableId> syllables, std::uint64_t now_ms, std::size_t max,
                                     std::vector<ScoredWord>& out) const {
  out.clear();
  if (syllables.empty() || words_count_ == 0 || max == 0) return;
  // The decoder asks for hundreds of paths per key press, most of them
  // without a list, and nearly all of them asked for on the key press before:
  // the filter answers most at once, and the thread remembers each other
  // path's list and its ranking.
  const auto packed = syllable::pack_path(syllables);
  // Only paths that pack are screened by the filter; others go straight to find_list.
  if (packed && !path_filter_.may_hold(syllables)) return;
  RankMemory& memory = rank_memory();
  const WordList* list = nullptr;
  std::uint32_t* index = nullptr;
  if (packed) {
    // The per-thread slot keeps the looked-up list, so later asks for the same path skip the map
    // lookup.
    RankMemory::PathSlot& slot = memory.slot(*packed);
    slot.asked = memory.lookups;
    if (!slot.looked_up) {
      slot.list = find_list(syllables);
      slot.looked_up = true;
    }
    list = slot.list;
    index = &slot.ranked;
  } else {
    list = find_list(syllables);
    // Unpackable paths keep their ranking index by list address instead.
    if (list != nullptr) index = &memory.by_list.try_emplace(list, RankMemory::kNone).first->second;
  }
  // A list whose nodes were all suppressed away is empty and gives no result.
  if (list == nullptr || list->head == nullptr) return;
  const auto for_each = [this, list](auto add) {
    for (const LearnedWord* n = list->head; n; n = n->next)
      if (!is_suppressed(n->word)) add(*n);
  };
  // The list's stamp and the commit clock go to the ranking along with a visitor that skips
  // suppressed words; best_of copies at most max words into out.
  RankMemory::best_of(memory.ranked(*index, list->stamp, /*initials=*/false, commit_clock_, for_each, now_ms), max,
                      out);
}

std::vector<ScoredWord> LexiconStore::lookup_initials(std::string_view initials, std::uint64_t now_ms,
                                                     std::size_t max) const {
  std::vector<ScoredWord> out;
  // Initials that are not valid UTF-8 are rejected before any hashing.
  if (max == 0 || initials_index_.empty() || !utf8::is_valid(initials)) return out;
  auto it = initials_index_.find(initials);
  if (it == initials_index_.end()) return out;
  const InitialsList& list = it->second;
  const auto for_each = [this, &list](auto add) {
    for (const LearnedWord* n : list.nodes)
      if (!is_suppressed(n->word)) add(*n);
  };
  RankMemory& memory = rank_memory();
  // Each initials list keeps its ranking index per thread, keyed by the list's address.
  std::uint32_t& index = memory.by_list.try_emplace(&list, RankMemory::kNone).first->second;
  RankMemory::best_of(memory.ranked(index, list.stamp, /*initials=*/true, commit_clock_, for_each, now_ms), max, out);
  return out;
}

bool LexiconStore::has_bigrams_from(std::string_view previous) const {
  return !bigram_prevs_.empty() && bigram_prevs_.find(previous) != bigram_prevs_.end();
}

std::uint16_t LexiconStore::bigram_bonus(std::string_view previous, std::string_view current,
                                        std::uint64_t now_ms) const {
  return static_cast<std::uint16_t>(stable_bigram_bonus(previous, current, now_ms).score);
}

user_lexicon::StableScore LexiconStore::stable_bigram_bonus(std::string_view previous, std::string_view current,
                                                           std::uint64_t now_ms) const {
  const auto it = bigrams_.empty() ? bigrams_.end() : bigrams_.find(BigramKeyView{previous, current});
  // A missing pair scores 0.
  if (it == bigrams_.end()) return {0, UINT64_MAX};
  user_lexicon::StableScore s = user_lexicon::stable_usage_score(it->second.count, it->second.last_ts_ms, now_ms, 0);
  // The pair bonus is capped at kMaxBigramBonus.
  s.score = std::min(s.score, user_lexicon::kMaxBigramBonus);
  return s;
}

std::optional<ScoredWord> LexiconStore::lookup_english_exact(std::string_view text, std::uint64_t now_ms) const {
  if (!user_lexicon::is_english_word(text) || english_.empty()) return std::nullopt;
  char buf[32];
  auto it = english_.find(lower_into(text, buf));
  // Suppression is checked against the stored casing.
  if (it == english_.end() || is_suppressed(it->second.word)) return std::nullopt;
  const EnglishWordEntry& e = it->second;
  return ScoredWord{e.word, user_lexicon::usage_score(e.count, e.last_ts_ms, now_ms,
                                                      user_lexicon::recency_bonus(commit_clock_, e.last_clock))};
}

std::vector<ScoredWord> LexiconStore::lookup_english_prefix(std::string_view prefix, std::uint64_t now_ms,
                                                           std::size_t max) const {
  std::vector<ScoredWord> out;
  if (max == 0 || !user_lexicon::is_english_word(prefix)) return out;
  char buf[32];
  const std::string_view p = lower_into(prefix, buf);
  for (const auto& [key, e] : english_) {
    // Only strict prefixes count: "hel" matches "hello" but not "hel" itself.
    if (key.size() <= p.size() || !key.starts_with(p) || is_suppressed(e.word)) continue;
    out.push_back({e.word, user_lexicon::usage_score(e.count, e.last_ts_ms, now_ms,
                                                     user_lexicon::recency_bonus(commit_clock_, e.last_clock))});
  }
  // Equal scores are ordered by word, so the result does not depend on the hash map's iteration
  // order.
  auto better = [](const ScoredWord& a, const ScoredWord& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.word < b.word;
  };
  const std::size_t keep = std::min(max, out.size());
  // Only the top keep entries are sorted.
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(), better);
  out.resize(keep);
  return out;
}

std::optional<UserWordEntry> LexiconStore::word_entry(std::string_view word, std::string_view key) const {
  const LearnedWord* n = find_learned(word, key);
  if (!n) return std::nullopt;
  return UserWordEntry{n->word, std::string(n->key), n->count, n->last_ts_ms, n->last_clock};
}

std::optional<EnglishWordEntry> LexiconStore::english_entry(std::string_view word) const {
  // Without this check lower_into would cut a 33-byte word to 32 bytes and could match a different
  // key.
  if (word.size() > 32) return std::nullopt;
  char buf[32] = {};
  auto it = english_.find(lower_into(word, buf));
  if (it == english_.end()) return std::nullopt;
  return it->second;
}

std::optional<UserBigramEntry> LexiconStore::bigram_entry(std::string_view previous, std::string_view current) const {
  auto it = bigrams_.find(BigramKeyView{previous, current});
  if (it == bigrams_.end()) return std::nullopt;
  return it->second;
}

// ---- Custom phrases ----

void LexiconStore::set_custom_phrases(std::vector<CustomPhrase> phrases) { custom_phrases_.set(std::move(phrases)); }

std::span<const CustomPhrase> LexiconStore::lookup_custom_phrases(std::string_view code) const {
  return custom_phrases_.lookup(code);
}

std::vector<CustomPhrase> LexiconStore::all_custom_phrases() const { return custom_phrases_.all(); }

// ---- Export ----

std::string LexiconStore::export_tsv() const {
  // Suppressed words are left out of the export.
  std::vector<const LearnedWord*> rows;
  rows.reserve(words_count_);
  for (const auto& [key, list] : words_)
    for (const LearnedWord* node = list.head; node; node = node->next)
      if (!is_suppressed(node->word)) rows.push_back(node);
  // Most used first, then by word; the key only orders one word's two readings.
  std::sort(rows.begin(), rows.end(), [](const LearnedWord* a, const LearnedWord* b) {
    if (a->count != b->count) return a->count > b->count;
    if (a->word != b->word) return a->word < b->word;
    return a->key < b->key;
  });
  std::string out = "# VornInput User Lexicon Export\n";
  for (const LearnedWord* n : rows) {
    out += n->word;
    out += '\t';
    out += n->key;
    out += '\t';
    out += std::to_string(n->count);
    out += '\n';
  }
  return out;
}

// ---- Snapshots ----

UserSnapshot LexiconStore::to_snapshot(std::uint64_t last_op_seq) const {
  UserSnapshot s;
  s.last_op_seq = last_op_seq;
  s.words.reserve(words_count_);
  for (const auto& [key, list] : words_)
    for (const LearnedWord* n = list.head; n; n = n->next)
      s.words.push_back({n->word, key, n->count, n->last_ts_ms, n->last_clock});
  s.bigrams.reserve(bigrams_.size());
  for (const auto& [k, b] : bigrams_) s.bigrams.push_back({k.prev, k.curr, b.count, b.last_ts_ms});
  s.suppressed.assign(suppressed_.begin(), suppressed_.end());
  s.english.reserve(english_.size());
  for (const auto& [k, e] : english_) s.english.push_back(e);
  // Oldest first, in order of use: the order a load files them in, so that
  // reading is sequential and equal times keep their order of use.
  auto by_use = [](const auto& a, const auto& b) {
    // Equal timestamps fall back to the commit clock.
    return std::tie(a.last_ts_ms, a.last_clock) < std::tie(b.last_ts_ms, b.last_clock);
  };
  std::sort(s.words.begin(), s.words.end(), by_use);
  std::sort(s.english.begin(), s.english.end(), by_use);
  return s;
}

void LexiconStore::forget_learned() {
  // Clocks and counters are reset too, so holds_nothing_learned is true afterwards; custom phrases
  // are kept.
  new_version();
  words_.clear();
  path_filter_.clear();
  added_paths_.clear();
  initials_index_.clear();
  // The pool is cleared after the maps and the index, so no remaining container points into freed
  // chunks.
  pool_.clear();
  bigrams_.clear();
  bigram_prevs_.clear();
  pairs_version_.bump();
  suppressed_.clear();
  english_.clear();
  words_count_ = 0;
  total_commits_ = 0;
  commit_clock_ = 0;
}

bool LexiconStore::holds_nothing_learned() const {
  // Custom phrases are not considered here.
  return words_.empty() && initials_index_.empty() && bigrams_.empty() && suppressed_.empty() && english_.empty() &&
         total_commits_ == 0 && commit_clock_ == 0;
}

}  // namespace vorn
