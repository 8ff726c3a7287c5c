// Loading a snapshot into the lexicon store: words oldest first, pairs and English words, a large file in parts.
#include "dict/lexicon_store.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/checked.h"
#include "base/text.h"
#include "dict/snapshot_codec.h"

namespace vorn {

void LexiconStore::install_word(UserWordEntry& w) {
  total_commits_ = saturating_add<std::uint64_t>(total_commits_, w.count);
  commit_clock_ = saturating_add<std::uint64_t>(commit_clock_, 1);
  const auto [list, added] = words_.try_emplace(std::move(w.syllable_key));
  if (added) path_filter_.add(list->first, words_);
  LearnedWord* first = find_in(list->second, w.word);
  LearnedWord* node = add_learned(list, std::move(w.word));
  node->count = w.count;
  node->last_ts_ms = w.last_ts_ms;
  node->last_clock = commit_clock_;
  index_initials(first ? *first : *node, w.count, w.last_ts_ms, commit_clock_);
}

void LexiconStore::install_pairs(UserSnapshot& s) {
  pairs_version_.bump();
  bigrams_.reserve(bigrams_.size() + s.bigrams.size());
  for (SnapshotBigram& b : s.bigrams) {
    if (bigram_prevs_.find(b.prev) == bigram_prevs_.end()) bigram_prevs_.insert(b.prev);
    bigrams_.insert_or_assign(BigramKey{std::move(b.prev), std::move(b.curr)}, UserBigramEntry{b.count, b.last_ts_ms});
  }
  for (std::string& t : s.suppressed) suppressed_.insert(std::move(t));
}

void LexiconStore::install_english(std::vector<EnglishWordEntry>& english) {
  std::stable_sort(english.begin(), english.end(),
                   [](const EnglishWordEntry& a, const EnglishWordEntry& b) { return a.last_ts_ms < b.last_ts_ms; });
  for (EnglishWordEntry& e : english) {
    total_commits_ = saturating_add<std::uint64_t>(total_commits_, e.count);
    commit_clock_ = saturating_add<std::uint64_t>(commit_clock_, 1);
    e.last_clock = commit_clock_;
    std::string key = text::ascii_lower(e.word);
    english_.insert_or_assign(std::move(key), std::move(e));
  }
}

namespace {

// Runs `fill` on a thread of its own when it is worth one (else, or when none
// can be started, right here); joins on destruction.
class Beside {
 public:
  template <typename F>
  Beside(bool worth_a_thread, F fill) {
    try {
      if (worth_a_thread) thread_ = std::thread(fill);
    } catch (const std::system_error&) {
    }
    if (!thread_.joinable()) fill();
  }
  ~Beside() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

}  // namespace

// A large snapshot into an empty lexicon: its words are filed part by part
// as each part has been read, while the others are still being read. That
// needs the file in time order, as this program writes it. A file out of
// order, or one that does not split or whose parts do not all read, gives
// nullopt with nothing changed: the caller then reads it whole.
std::optional<std::uint64_t> LexiconStore::load_snapshot_split(std::string_view payload) {
  auto read = user_lexicon::detail::start_split_read(payload, user_lexicon::detail::reader_threads());
  if (!read) return std::nullopt;

  std::optional<UserSnapshot> rest;
  std::optional<Beside> pairs;  // fills pairs and deleted texts once the last part is read
  auto take_rest = [&](bool wait) {
    if (!read->rest.valid()) return;  // already taken
    if (!wait && read->rest.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    rest = read->rest.get();
    if (rest) {
      pairs.emplace(rest->bigrams.size() + rest->suppressed.size() > 4096, [this, &rest] { install_pairs(*rest); });
    }
  };
  bool complete = true;
  {
    words_.reserve(payload.size() / 100);
    path_filter_.reserve(payload.size() / 100, words_);
    std::uint64_t previous_ts = 0;
    auto file = [&](std::vector<UserWordEntry>& words) {
      for (UserWordEntry& w : words) {
        if (w.last_ts_ms < previous_ts) return false;
        previous_ts = w.last_ts_ms;
        install_word(w);
      }
      return true;
    };
    for (auto& part : read->words) {
      std::optional<UserSnapshot> group = part.get();
      if (!group || !file(group->words)) {
        complete = false;
        break;
      }
      take_rest(/*wait=*/false);
    }
    if (complete) take_rest(/*wait=*/true);
    complete = complete && rest && file(rest->words);
    pairs.reset();  // joins
  }
  if (!complete) {
    forget_learned();
    return std::nullopt;
  }
  install_english(rest->english);
  return rest->last_op_seq;
}

std::optional<std::uint64_t> LexiconStore::load_snapshot_payload(std::string_view payload) {
  new_version();
  if (holds_nothing_learned() && payload.size() >= user_lexicon::detail::kParallelBytes) {
    if (auto seq = load_snapshot_split(payload)) return seq;
  }

  auto parsed = user_lexicon::parse_snapshot_json(payload);
  if (!parsed) return std::nullopt;
  UserSnapshot& s = *parsed;
  {
    Beside pairs(s.bigrams.size() + s.suppressed.size() > 4096, [this, &s] { install_pairs(s); });
    // Oldest first (ties in file order), so that the newest gets the highest clock.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> order;  // (time, file position)
    order.reserve(s.words.size());
    for (std::size_t i = 0; i < s.words.size(); ++i)
      order.emplace_back(s.words[i].last_ts_ms, static_cast<std::uint32_t>(i));
    std::sort(order.begin(), order.end());
    words_.reserve(words_.size() + s.words.size());
    path_filter_.reserve(words_.size() + s.words.size(), words_);
    for (const auto& [ts, i] : order) install_word(s.words[i]);
  }
  install_english(s.english);
  return s.last_op_seq;
}

}  // namespace vorn
