// The lexicon's own files: appending records to its log and replaying logs,
// building a snapshot of memory and loading one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <tuple>

#include "base/checked.h"
#include "base/file.h"
#include "base/text.h"
#include "dict/user_lexicon.h"

namespace vorn {

namespace {

DictError io_error(const std::error_code& ec) { return DictError::io(ec.message()); }
DictError io_error_errno() { return io_error(std::error_code(errno, std::generic_category())); }

}  // namespace

std::optional<std::filesystem::path> UserLexicon::file_path(std::string_view name) const {
  if (!base_dir_) return std::nullopt;
  return *base_dir_ / name;
}

void UserLexicon::note_unlogged_op() {
  pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  memory_ahead_of_disk_ = true;
}

Status<DictError> UserLexicon::open_wal() {
  const std::filesystem::path path = *file_path(user_lexicon::kWalFile);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return make_err(io_error_errno());
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    DictError e = io_error_errno();
    ::close(fd);
    return make_err(std::move(e));
  }
  auto size = static_cast<std::uint64_t>(st.st_size);
  // Cut a damaged tail (never extend: a shorter file has no such tail).
  if (wal_cut_to_ && *wal_cut_to_ < size) {
    const auto cut = checked_cast<off_t>(*wal_cut_to_);
    if (!cut || ::ftruncate(fd, *cut) != 0) {
      DictError e = cut ? io_error_errno() : DictError::io("log offset out of range");
      ::close(fd);
      return make_err(std::move(e));
    }
    size = *wal_cut_to_;
  }
  wal_cut_to_.reset();
  wal_fd_ = fd;
  wal_end_ = size;
  return Ok{};
}

void UserLexicon::close_wal(bool sync) {
  if (wal_fd_ >= 0) {
    if (sync && unsynced_records_ > 0) (void)::fsync(wal_fd_);
    ::close(wal_fd_);
    wal_fd_ = -1;
  }
  unsynced_records_ = 0;
}

Status<DictError> UserLexicon::append_wal(const WalOp& op) {
  if (!base_dir_) return Ok{};
  last_seq_ = saturating_add<std::uint64_t>(last_seq_, 1);
  const auto encoded = user_lexicon::encode_wal_record(WalRecord{last_seq_, op});
  if (!encoded) {
    note_unlogged_op();
    return make_err(DictError::invalid_utf8());
  }
  const std::string& record = *encoded;
  if (wal_fd_ < 0) {
    if (auto st = open_wal(); !st) {
      note_unlogged_op();
      return st;
    }
  }
  if (auto ec = file::write_all(wal_fd_, record)) {
    // Take back whatever part of the record reached the file; if even that
    // fails, cut it when the log is next opened.
    const auto end = checked_cast<off_t>(wal_end_);
    if (!end || ::ftruncate(wal_fd_, *end) != 0) {
      wal_cut_to_ = wal_end_;
      close_wal(false);
    }
    note_unlogged_op();
    return make_err(io_error(ec));
  }
  wal_end_ += record.size();
  pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  wal_bytes_ = saturating_add<std::uint64_t>(wal_bytes_, record.size());
  unsynced_records_ = saturating_add<std::uint64_t>(unsynced_records_, 1);
  return Ok{};
}

WalReplay UserLexicon::replay_wal_bytes(std::string_view bytes, std::uint64_t after_seq) {
  WalReplay out;
  out.file_bytes = bytes.size();
  user_lexicon::WalScan scan = user_lexicon::scan_wal(bytes);
  out.valid_bytes = scan.valid_bytes;
  out.damaged_spans = scan.damaged_spans;
  out.damaged_bytes = scan.skipped_bytes;
  for (auto& record : scan.records) {
    if (!record || (record->seq >= 1 && record->seq <= after_seq)) {
      ++out.skipped;
      continue;
    }
    last_seq_ = std::max(last_seq_, record->seq);
    std::visit(
        [this](auto& op) {
          using T = std::decay_t<decltype(op)>;
          if constexpr (std::is_same_v<T, wal_op::CommitWord>) {
            apply_commit_word(op.word, op.syllable_key, op.ts_ms);
          } else if constexpr (std::is_same_v<T, wal_op::CommitBigram>) {
            apply_commit_bigram(op.prev, op.curr, op.ts_ms);
          } else if constexpr (std::is_same_v<T, wal_op::CommitEnglish>) {
            apply_commit_english(op.word, text::ascii_lower(op.word), op.ts_ms);
          } else if constexpr (std::is_same_v<T, wal_op::SuppressWord>) {
            apply_suppress(op.word);
          } else {
            apply_clear_suppress(op.word);
          }
        },
        record->op);
    pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
    ++out.applied;
  }
  return out;
}

Result<WalReplay, DictError> UserLexicon::replay_wal(const std::filesystem::path& path, std::uint64_t after_seq) {
  auto bytes = file::read_file(path);
  if (!bytes) return make_err(io_error(bytes.error()));
  WalReplay r = replay_wal_bytes(*bytes, after_seq);
  // Appending to the live log must not land behind damage that stops replay.
  if (auto live = file_path(user_lexicon::kWalFile)) {
    std::error_code ec;
    if (std::filesystem::equivalent(path, *live, ec) && !ec) {
      if (r.valid_bytes < r.file_bytes)
        wal_cut_to_ = r.valid_bytes;
      else
        wal_cut_to_.reset();
    }
  }
  return r;
}

UserSnapshot UserLexicon::to_snapshot(std::uint64_t last_op_seq) const {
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
    return std::tie(a.last_ts_ms, a.last_clock) < std::tie(b.last_ts_ms, b.last_clock);
  };
  std::sort(s.words.begin(), s.words.end(), by_use);
  std::sort(s.english.begin(), s.english.end(), by_use);
  return s;
}

Status<DictError> UserLexicon::load_snapshot(const std::filesystem::path& path) {
  auto bytes = file::read_file(path);
  if (!bytes) return make_err(io_error(bytes.error()));
  return load_snapshot_bytes(*bytes);
}

void UserLexicon::install_word(UserWordEntry& w) {
  total_commits_ = saturating_add<std::uint64_t>(total_commits_, w.count);
  commit_clock_ = saturating_add<std::uint64_t>(commit_clock_, 1);
  auto list = words_.try_emplace(std::move(w.syllable_key)).first;
  LearnedWord* first = find_in(list->second, w.word);
  LearnedWord* node = add_learned(list, std::move(w.word));
  node->count = w.count;
  node->last_ts_ms = w.last_ts_ms;
  node->last_clock = commit_clock_;
  index_initials(first ? *first : *node, w.count, w.last_ts_ms, commit_clock_);
}

void UserLexicon::install_pairs(UserSnapshot& s) {
  bigrams_.reserve(bigrams_.size() + s.bigrams.size());
  for (SnapshotBigram& b : s.bigrams) {
    if (bigram_prevs_.find(b.prev) == bigram_prevs_.end()) bigram_prevs_.insert(b.prev);
    bigrams_.insert_or_assign(BigramKey{std::move(b.prev), std::move(b.curr)}, UserBigramEntry{b.count, b.last_ts_ms});
  }
  for (std::string& t : s.suppressed) suppressed_.insert(std::move(t));
}

void UserLexicon::install_english(std::vector<EnglishWordEntry>& english) {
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
std::optional<Status<DictError>> UserLexicon::load_snapshot_split(std::string_view payload) {
  auto read = user_lexicon::detail::start_split_read(payload, user_lexicon::detail::reader_threads());
  if (!read) return std::nullopt;

  std::optional<UserSnapshot> rest;
  std::optional<Beside> pairs;  // fills pairs and deleted texts once the last part is read
  auto take_rest = [&](bool wait) {
    if (!read->rest.valid()) return;  // already taken
    if (!wait && read->rest.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    rest = read->rest.get();
    if (rest) pairs.emplace(rest->bigrams.size() + rest->suppressed.size() > 4096, [this, &rest] { install_pairs(*rest); });
  };
  bool complete = true;
  {
    words_.reserve(payload.size() / 100);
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
  last_seq_ = std::max(last_seq_, rest->last_op_seq);
  snapshot_seq_ = rest->last_op_seq;
  return Status<DictError>(Ok{});
}

Status<DictError> UserLexicon::load_snapshot_bytes(std::string_view bytes) {
  auto checked = user_lexicon::snapshot_payload(bytes);
  if (!checked) return make_err(checked.error());
  const std::string_view payload = *checked;

  const bool empty = words_.empty() && initials_index_.empty() && bigrams_.empty() && suppressed_.empty() &&
                     english_.empty() && total_commits_ == 0 && commit_clock_ == 0;
  if (empty && payload.size() >= user_lexicon::detail::kParallelBytes) {
    if (auto done = load_snapshot_split(payload)) return std::move(*done);
  }

  auto parsed = user_lexicon::parse_snapshot_json(payload);
  if (!parsed) return make_err(DictError::invalid_magic());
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
    for (const auto& [ts, i] : order) install_word(s.words[i]);
  }
  install_english(s.english);
  last_seq_ = std::max(last_seq_, s.last_op_seq);
  snapshot_seq_ = s.last_op_seq;
  return Ok{};
}

}  // namespace vorn
