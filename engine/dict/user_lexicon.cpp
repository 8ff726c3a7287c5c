#include "dict/user_lexicon.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/checked.h"
#include "base/text.h"
#include "base/utf8.h"

namespace vorn {

namespace user_lexicon {

std::string syllables_to_key(std::span<const SyllableId> syllables) {
  std::string key;
  key.reserve(syllables.size() * 5);
  for (std::size_t i = 0; i < syllables.size(); ++i) {
    if (i > 0) key.push_back(' ');
    key += syllable::text_of(syllables[i]);
  }
  return key;
}

std::vector<SyllableId> parse_syllable_key(std::string_view key) {
  std::vector<SyllableId> ids;
  for (std::string_view token : text::split_white_space(key)) {
    if (auto id = syllable::lookup_syllable(token)) ids.push_back(*id);
  }
  return ids;
}

std::string initials_of_key(std::string_view key) {
  std::string initials;
  bool in_token = false;
  std::size_t pos = 0;
  while (pos < key.size()) {
    const std::size_t start = pos;
    const auto c = static_cast<unsigned char>(key[pos]);
    bool space;
    if (c < 0x80) {  // keys are ASCII: the common case
      space = c == ' ' || (c >= 0x09 && c <= 0x0D);
      ++pos;
    } else {
      const auto scalar = utf8::decode(key, pos);
      if (!scalar) ++pos;  // a stray byte stands for itself
      space = scalar && text::is_white_space(*scalar);
    }
    if (space) {
      in_token = false;
    } else if (!in_token) {
      in_token = true;
      initials.append(key.substr(start, pos - start));  // the token's first character
    }
  }
  return initials;
}

bool is_english_word(std::string_view text) {
  if (text.size() < 2 || text.size() > 32) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return text::is_ascii_alpha(c); });
}

std::uint32_t recency_bonus(std::uint64_t commit_clock, std::uint64_t last_clock) {
  const std::uint64_t d = commit_clock > last_clock ? commit_clock - last_clock : 0;
  if (d == 0) return 1800;
  if (d == 1) return 950;
  if (d == 2) return 550;
  if (d <= 5) return 250;
  return 0;
}

std::int16_t usage_score(std::uint32_t count, std::uint64_t last_ts_ms, std::uint64_t now_ms,
                         std::uint32_t recency_bonus) {
  const double elapsed = now_ms > last_ts_ms ? static_cast<double>(now_ms - last_ts_ms) : 0.0;
  const double minutes = elapsed / 60000.0;
  const double hours = elapsed / 3600000.0;
  const double raw = (720.0 * std::exp(-hours / 48.0) + 450.0 * std::exp(-minutes / 30.0)) +
                     (180.0 * std::log(static_cast<double>(count) + 1.0) +
                      static_cast<double>(recency_bonus) * std::exp(-minutes / 45.0)) +
                     220.0;
  const double clamped = std::clamp(std::round(raw), 100.0, 3200.0);
  return static_cast<std::int16_t>(clamped);
}

}  // namespace user_lexicon

namespace {

template <typename T>
T sat_inc(T v) {
  return saturating_add<T>(v, T{1});
}

// ASCII lower case of an English word (at most 32 bytes) into `buf`.
std::string_view lower_into(std::string_view word, char (&buf)[32]) {
  const std::size_t n = std::min(word.size(), sizeof buf);
  for (std::size_t i = 0; i < n; ++i) buf[i] = text::ascii_lower(word[i]);
  return {buf, n};
}

struct Scored {
  std::int16_t score;
  std::size_t order;
  bool operator<(const Scored& o) const {  // best first; ties keep their order
    if (score != o.score) return score > o.score;
    return order < o.order;
  }
};

}  // namespace

std::size_t UserLexicon::BigramHash::operator()(const BigramKeyView& k) const {
  const std::size_t a = std::hash<std::string_view>{}(k.prev);
  const std::size_t b = std::hash<std::string_view>{}(k.curr);
  return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
}

UserLexicon::UserLexicon()
    : compaction_running_(std::make_shared<std::atomic<bool>>(false)),
      spawner_([](std::function<void()> work) { return std::thread(std::move(work)); }) {}

void UserLexicon::set_base_dir(std::filesystem::path dir) { base_dir_ = std::move(dir); }

// ---- Model ----

UserLexicon::NodePool::NodePool(NodePool&& other) noexcept
    : chunks_(std::move(other.chunks_)), used_(other.used_), free_(other.free_) {
  other.chunks_.clear();
  other.used_ = kChunk;
  other.free_ = nullptr;
}

UserLexicon::LearnedWord* UserLexicon::NodePool::make() {
  if (free_) {
    LearnedWord* n = free_;
    free_ = n->next;
    n->next = nullptr;
    return n;
  }
  if (used_ == kChunk) {
    chunks_.push_back(std::make_unique<LearnedWord[]>(kChunk));
    used_ = 0;
  }
  return &chunks_.back()[used_++];
}

void UserLexicon::NodePool::release(LearnedWord* node) {
  std::string word = std::move(node->word);  // frees a long text now
  *node = LearnedWord{};
  node->next = free_;
  free_ = node;
}

void UserLexicon::NodePool::clear() {
  chunks_.clear();
  used_ = kChunk;
  free_ = nullptr;
}

UserLexicon::WordMap::iterator UserLexicon::word_list(std::string_view key) {
  auto it = words_.find(key);
  if (it == words_.end()) it = words_.emplace(std::string(key), WordList{}).first;
  return it;
}

UserLexicon::LearnedWord* UserLexicon::find_in(const WordList& list, std::string_view word) {
  for (LearnedWord* n = list.head; n; n = n->next)
    if (n->word == word) return n;
  return nullptr;
}

UserLexicon::LearnedWord* UserLexicon::add_learned(WordMap::iterator list, std::string word) {
  LearnedWord* n = pool_.make();
  n->word = std::move(word);
  n->key = list->first;
  WordList& l = list->second;
  if (l.tail)
    l.tail->next = n;
  else
    l.head = n;
  l.tail = n;
  ++words_count_;
  return n;
}

UserLexicon::LearnedWord* UserLexicon::find_learned(std::string_view word, std::string_view key) const {
  auto it = words_.find(key);
  return it == words_.end() ? nullptr : find_in(it->second, word);
}

// `node` is the first entry of its list with its word: the one the initials
// index files for this (word, key).
void UserLexicon::index_initials(LearnedWord& node, std::uint32_t weight, std::uint64_t ts_ms,
                                 std::uint64_t clock) {
  if (node.indexed) {
    node.index_count = saturating_add(node.index_count, weight);
    node.index_ts_ms = std::max(node.index_ts_ms, ts_ms);
    node.index_clock = std::max(node.index_clock, clock);
    return;
  }
  std::string initials = user_lexicon::initials_of_key(node.key);
  if (initials.empty()) return;
  node.indexed = true;
  node.index_count = weight;
  node.index_ts_ms = ts_ms;
  node.index_clock = clock;
  auto it = initials_index_.find(initials);
  if (it == initials_index_.end()) it = initials_index_.emplace(std::move(initials), std::vector<LearnedWord*>{}).first;
  it->second.push_back(&node);
}

void UserLexicon::erase_from_suppressed(std::string_view text) {
  if (suppressed_.empty()) return;
  auto it = suppressed_.find(text);
  if (it != suppressed_.end()) suppressed_.erase(it);
}

// ---- Learning ----

void UserLexicon::apply_commit_word(std::string_view word, std::string_view key, std::uint64_t ts_ms) {
  erase_from_suppressed(word);
  total_commits_ = sat_inc(total_commits_);
  commit_clock_ = sat_inc(commit_clock_);
  const std::uint64_t c = commit_clock_;
  auto list = word_list(key);
  LearnedWord* node = find_in(list->second, word);
  if (node) {
    node->count = sat_inc(node->count);
  } else {
    node = add_learned(list, std::string(word));
    node->count = 1;
  }
  node->last_ts_ms = ts_ms;
  node->last_clock = c;
  index_initials(*node, 1, ts_ms, c);
}

void UserLexicon::apply_commit_bigram(std::string_view previous, std::string_view current, std::uint64_t ts_ms) {
  auto it = bigrams_.find(BigramKeyView{previous, current});
  if (it != bigrams_.end()) {
    it->second.count = sat_inc(it->second.count);
    it->second.last_ts_ms = ts_ms;
    return;
  }
  bigrams_.emplace(BigramKey{std::string(previous), std::string(current)}, UserBigramEntry{1, ts_ms});
  if (bigram_prevs_.find(previous) == bigram_prevs_.end()) bigram_prevs_.emplace(previous);
}

void UserLexicon::apply_commit_english(std::string_view word, std::string_view lower_key, std::uint64_t ts_ms) {
  erase_from_suppressed(word);
  total_commits_ = sat_inc(total_commits_);
  commit_clock_ = sat_inc(commit_clock_);
  auto it = english_.find(lower_key);
  if (it == english_.end()) it = english_.emplace(std::string(lower_key), EnglishWordEntry{}).first;
  EnglishWordEntry& e = it->second;
  e.word = std::string(word);
  e.count = sat_inc(e.count);
  e.last_ts_ms = ts_ms;
  e.last_clock = commit_clock_;
}

void UserLexicon::apply_suppress(std::string_view text) {
  if (suppressed_.find(text) == suppressed_.end()) suppressed_.emplace(text);
  if (auto it = english_.find(text::ascii_lower(text)); it != english_.end()) english_.erase(it);

  // Unfile the index records first (their nodes are still alive), then the nodes.
  for (auto& [key, list] : words_) {
    LearnedWord** link = &list.head;
    LearnedWord* last = nullptr;
    while (LearnedWord* n = *link) {
      if (n->word != text) {
        last = n;
        link = &n->next;
        continue;
      }
      if (n->indexed) {
        auto idx = initials_index_.find(user_lexicon::initials_of_key(key));
        if (idx != initials_index_.end()) std::erase(idx->second, n);
      }
      *link = n->next;
      pool_.release(n);
      --words_count_;
    }
    list.tail = last;
  }
}

void UserLexicon::apply_clear_suppress(std::string_view text) { erase_from_suppressed(text); }

void UserLexicon::record_commit(std::string_view word, std::span<const SyllableId> syllables,
                                std::string_view previous, std::uint64_t ts_ms) {
  if (word.empty() || syllables.empty() || !utf8::is_valid(word)) return;
  std::string key = user_lexicon::syllables_to_key(syllables);
  apply_commit_word(word, key, ts_ms);
  (void)append_wal(wal_op::CommitWord{std::string(word), key, ts_ms});
  if (!previous.empty() && utf8::is_valid(previous)) {
    apply_commit_bigram(previous, word, ts_ms);
    (void)append_wal(wal_op::CommitBigram{std::string(previous), std::string(word), ts_ms});
  }
  (void)maybe_compact();
}

void UserLexicon::record_english_commit(std::string_view word, std::uint64_t ts_ms) {
  if (!user_lexicon::is_english_word(word)) return;
  char buf[32];
  apply_commit_english(word, lower_into(word, buf), ts_ms);
  (void)append_wal(wal_op::CommitEnglish{std::string(word), ts_ms});
  (void)maybe_compact();
}

void UserLexicon::suppress_word(std::string_view text) {
  if (text.empty() || !utf8::is_valid(text)) return;
  apply_suppress(text);
  (void)append_wal(wal_op::SuppressWord{std::string(text)});
}

std::size_t UserLexicon::import_entries(std::span<const ImportRow> rows, std::uint64_t ts_ms) {
  std::size_t merged = 0;
  for (const ImportRow& row : rows) {
    if (row.text.empty() || row.syllables.empty() || !utf8::is_valid(row.text)) continue;
    const std::string key = user_lexicon::syllables_to_key(row.syllables);
    const std::uint32_t w = row.weight == 0 ? 1 : std::min(row.weight, user_lexicon::kMaxImportWeight);
    erase_from_suppressed(row.text);
    commit_clock_ = sat_inc(commit_clock_);
    const std::uint64_t c = commit_clock_;
    auto list = word_list(key);
    LearnedWord* node = find_in(list->second, row.text);
    if (node) {
      node->count = saturating_add(node->count, w);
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
  // Imported words have no log records: the snapshot written now is their
  // only copy on disk (a failure leaves memory marked ahead of the files).
  (void)compact();
  return merged;
}

// ---- Queries ----

bool UserLexicon::is_suppressed(std::string_view text) const {
  return !suppressed_.empty() && suppressed_.find(text) != suppressed_.end();
}

UserLexiconStats UserLexicon::stats() const {
  return UserLexiconStats{words_count_,       total_commits_, bigrams_.size(), suppressed_.size(),
                          custom_phrase_count_, pending_ops_};
}

std::vector<ScoredWord> UserLexicon::lookup_exact(std::span<const SyllableId> syllables, std::uint64_t now_ms,
                                                  std::size_t max) const {
  std::vector<ScoredWord> out;
  if (syllables.empty() || words_count_ == 0 || max == 0) return out;
  auto it = words_.find(user_lexicon::syllables_to_key(syllables));
  if (it == words_.end()) return out;
  // Score every word of the key, then copy only the best `max` (best first,
  // ties in list order).
  std::vector<const LearnedWord*> nodes;
  std::vector<Scored> scored;
  for (const LearnedWord* node = it->second.head; node; node = node->next) {
    if (is_suppressed(node->word)) continue;
    scored.push_back({user_lexicon::usage_score(node->count, node->last_ts_ms, now_ms,
                                                user_lexicon::recency_bonus(commit_clock_, node->last_clock)),
                      nodes.size()});
    nodes.push_back(node);
  }
  const std::size_t keep = std::min(max, scored.size());
  std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end());
  out.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) out.push_back({nodes[scored[i].order]->word, scored[i].score});
  return out;
}

std::vector<ScoredWord> UserLexicon::lookup_initials(std::string_view initials, std::uint64_t now_ms,
                                                     std::size_t max) const {
  std::vector<ScoredWord> out;
  if (max == 0 || initials_index_.empty() || !utf8::is_valid(initials)) return out;
  auto it = initials_index_.find(initials);
  if (it == initials_index_.end()) return out;
  const auto& list = it->second;
  std::vector<Scored> scored;
  scored.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const LearnedWord& n = *list[i];
    if (is_suppressed(n.word)) continue;
    scored.push_back({user_lexicon::usage_score(n.index_count, n.index_ts_ms, now_ms,
                                                user_lexicon::recency_bonus(commit_clock_, n.index_clock)),
                      i});
  }
  const std::size_t keep = std::min(max, scored.size());
  std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end());
  out.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) out.push_back({list[scored[i].order]->word, scored[i].score});
  return out;
}

bool UserLexicon::has_bigrams_from(std::string_view previous) const {
  return !bigram_prevs_.empty() && bigram_prevs_.find(previous) != bigram_prevs_.end();
}

std::uint16_t UserLexicon::bigram_bonus(std::string_view previous, std::string_view current,
                                        std::uint64_t now_ms) const {
  if (bigrams_.empty()) return 0;
  auto it = bigrams_.find(BigramKeyView{previous, current});
  if (it == bigrams_.end()) return 0;
  const std::int16_t s = user_lexicon::usage_score(it->second.count, it->second.last_ts_ms, now_ms, 0);
  return static_cast<std::uint16_t>(std::min(s, user_lexicon::kMaxBigramBonus));
}

std::optional<ScoredWord> UserLexicon::lookup_english_exact(std::string_view text, std::uint64_t now_ms) const {
  if (!user_lexicon::is_english_word(text) || english_.empty()) return std::nullopt;
  char buf[32];
  auto it = english_.find(lower_into(text, buf));
  if (it == english_.end() || is_suppressed(it->second.word)) return std::nullopt;
  const EnglishWordEntry& e = it->second;
  return ScoredWord{e.word, user_lexicon::usage_score(e.count, e.last_ts_ms, now_ms,
                                                      user_lexicon::recency_bonus(commit_clock_, e.last_clock))};
}

std::vector<ScoredWord> UserLexicon::lookup_english_prefix(std::string_view prefix, std::uint64_t now_ms,
                                                           std::size_t max) const {
  std::vector<ScoredWord> out;
  if (max == 0 || !user_lexicon::is_english_word(prefix)) return out;
  char buf[32];
  const std::string_view p = lower_into(prefix, buf);
  for (const auto& [key, e] : english_) {
    if (key.size() <= p.size() || !key.starts_with(p) || is_suppressed(e.word)) continue;
    out.push_back({e.word, user_lexicon::usage_score(e.count, e.last_ts_ms, now_ms,
                                                     user_lexicon::recency_bonus(commit_clock_, e.last_clock))});
  }
  auto better = [](const ScoredWord& a, const ScoredWord& b) {
    if (a.score != b.score) return a.score > b.score;
    return a.word < b.word;
  };
  const std::size_t keep = std::min(max, out.size());
  std::partial_sort(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(keep), out.end(), better);
  out.resize(keep);
  return out;
}

std::optional<UserWordEntry> UserLexicon::word_entry(std::string_view word, std::string_view key) const {
  const LearnedWord* n = find_learned(word, key);
  if (!n) return std::nullopt;
  return UserWordEntry{n->word, std::string(n->key), n->count, n->last_ts_ms, n->last_clock};
}

std::optional<EnglishWordEntry> UserLexicon::english_entry(std::string_view word) const {
  if (word.size() > 32) return std::nullopt;
  char buf[32];
  auto it = english_.find(lower_into(word, buf));
  if (it == english_.end()) return std::nullopt;
  return it->second;
}

std::optional<UserBigramEntry> UserLexicon::bigram_entry(std::string_view previous, std::string_view current) const {
  auto it = bigrams_.find(BigramKeyView{previous, current});
  if (it == bigrams_.end()) return std::nullopt;
  return it->second;
}

// ---- Custom phrases ----

void UserLexicon::set_custom_phrases(std::vector<CustomPhrase> phrases) {
  custom_phrases_.clear();
  custom_phrase_count_ = phrases.size();
  for (CustomPhrase& p : phrases) {
    auto it = custom_phrases_.find(p.code);
    if (it == custom_phrases_.end()) it = custom_phrases_.emplace(p.code, std::vector<CustomPhrase>{}).first;
    it->second.push_back(std::move(p));
  }
  for (auto& [code, list] : custom_phrases_)
    std::stable_sort(list.begin(), list.end(),
                     [](const CustomPhrase& a, const CustomPhrase& b) { return a.rank < b.rank; });
}

std::span<const CustomPhrase> UserLexicon::lookup_custom_phrases(std::string_view code) const {
  auto it = custom_phrases_.find(code);
  if (it == custom_phrases_.end()) return {};
  return it->second;
}

std::vector<CustomPhrase> UserLexicon::all_custom_phrases() const {
  std::vector<CustomPhrase> out;
  out.reserve(custom_phrase_count_);
  for (const auto& [code, list] : custom_phrases_) out.insert(out.end(), list.begin(), list.end());
  std::stable_sort(out.begin(), out.end(), [](const CustomPhrase& a, const CustomPhrase& b) {
    if (a.code != b.code) return a.code < b.code;
    return a.rank < b.rank;
  });
  return out;
}

// ---- Export ----

std::string UserLexicon::export_tsv() const {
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

}  // namespace vorn
