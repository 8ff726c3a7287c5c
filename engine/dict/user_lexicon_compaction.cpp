// Start-up, compaction (background and foreground), flush, reset, shutdown.
#include <system_error>

#include "dict/user_lexicon.h"

namespace vorn {

namespace {

namespace fs = std::filesystem;

// "Exists" means the file's metadata can be read.
bool file_exists(const fs::path& path) {
  std::error_code ec;
  (void)fs::status(path, ec);
  return !ec;
}

// Clears the running flag however the compaction ends.
struct ResetFlag {
  std::shared_ptr<std::atomic<bool>> flag;
  ~ResetFlag() { flag->store(false, std::memory_order_release); }
};

// Folds user_lexicon.wal.compact into user_lexicon.vusr, working on the
// files alone in a lexicon of its own. Errors leave the compaction log in
// place for the next foreground compaction or start.
void background_compaction(const fs::path& dir, const std::shared_ptr<std::atomic<bool>>& running,
                           std::uint64_t handed_seq) noexcept {
  ResetFlag guard{running};
  try {
    UserLexicon fresh;
    const fs::path snapshot = dir / user_lexicon::kSnapshotFile;
    const fs::path compact_log = dir / user_lexicon::kWalCompactFile;
    if (file_exists(snapshot) && !fresh.load_snapshot(snapshot)) return;
    if (file_exists(compact_log) && !fresh.replay_wal(compact_log, fresh.snapshot_seq())) return;
    const UserSnapshot s = fresh.to_snapshot(std::max(handed_seq, fresh.last_seq()));
    if (!user_lexicon::write_snapshot_atomic(dir, s)) return;
    std::error_code ec;
    fs::remove(compact_log, ec);
  } catch (...) {
    // Out of memory and the like: the files stay as they were.
  }
}

}  // namespace

Result<UserLexicon, DictError> UserLexicon::open(const std::filesystem::path& dir) {
  UserLexicon lex;
  lex.set_base_dir(dir);

  const fs::path snapshot = dir / user_lexicon::kSnapshotFile;
  if (file_exists(snapshot)) {
    if (auto st = lex.load_snapshot(snapshot); !st) return make_err(st.error());
  }
  bool salvaged = false;  // a log was read past damage
  const fs::path compact_log = dir / user_lexicon::kWalCompactFile;
  if (file_exists(compact_log)) {
    auto r = lex.replay_wal(compact_log, lex.snapshot_seq_);
    if (!r) return make_err(r.error());
    salvaged = r->damaged_spans > 0;
  }
  const fs::path live_log = dir / user_lexicon::kWalFile;
  if (file_exists(live_log)) {
    auto r = lex.replay_wal(live_log, std::max(lex.snapshot_seq_, lex.last_seq_));
    if (!r) return make_err(r.error());
    salvaged = salvaged || r->damaged_spans > 0;
    // The log's intact length: a damaged tail is cut before the next append.
    lex.wal_bytes_ = r->valid_bytes;
  }
  // What was read past damage is in memory only as long as the damaged log
  // is kept: into a snapshot with it at once. Should that fail, the log
  // stays, memory counts as ahead of the files (the next compaction writes
  // it), and appending goes on behind the damage, which the next replay
  // reads past again.
  if (salvaged) (void)lex.compact();
  // A leftover temporary snapshot goes only once everything has loaded, so
  // that a failed open changes no file (the half-written snapshot may then be
  // all that can be saved by hand).
  std::error_code ec;
  fs::remove(dir / user_lexicon::kSnapshotTmpFile, ec);
  return Result<UserLexicon, DictError>(std::move(lex));
}

UserLexicon::UserLexicon(UserLexicon&& other) noexcept
    : base_dir_(std::move(other.base_dir_)),
      pool_(std::move(other.pool_)),
      words_(std::move(other.words_)),
      initials_index_(std::move(other.initials_index_)),
      bigrams_(std::move(other.bigrams_)),
      bigram_prevs_(std::move(other.bigram_prevs_)),
      suppressed_(std::move(other.suppressed_)),
      english_(std::move(other.english_)),
      custom_phrases_(std::move(other.custom_phrases_)),
      words_count_(other.words_count_),
      custom_phrase_count_(other.custom_phrase_count_),
      compaction_running_(std::move(other.compaction_running_)),
      compaction_thread_(std::move(other.compaction_thread_)),
      spawner_(other.spawner_),
      pending_ops_(other.pending_ops_),
      wal_bytes_(other.wal_bytes_),
      last_seq_(other.last_seq_),
      snapshot_seq_(other.snapshot_seq_),
      unsynced_records_(other.unsynced_records_),
      total_commits_(other.total_commits_),
      commit_clock_(other.commit_clock_),
      memory_ahead_of_disk_(other.memory_ahead_of_disk_),
      wal_fd_(other.wal_fd_),
      wal_end_(other.wal_end_),
      wal_cut_to_(other.wal_cut_to_) {
  other.base_dir_.reset();
  other.wal_fd_ = -1;
  other.words_count_ = 0;
  other.custom_phrase_count_ = 0;
}

UserLexicon::~UserLexicon() {
  join_compaction_thread();
  close_wal(/*sync=*/true);
}

bool UserLexicon::compaction_running() const {
  return compaction_running_ && compaction_running_->load(std::memory_order_acquire);
}

void UserLexicon::join_compaction_thread() {
  if (compaction_thread_.joinable()) compaction_thread_.join();
}

void UserLexicon::wait_for_compaction() { join_compaction_thread(); }

Result<bool, DictError> UserLexicon::maybe_compact() {
  if (!base_dir_) return false;
  if (pending_ops_ < user_lexicon::kCompactOps && wal_bytes_ < user_lexicon::kCompactBytes) return false;
  bool expected = false;
  if (!compaction_running_->compare_exchange_strong(expected, true, std::memory_order_acq_rel,
                                                    std::memory_order_acquire))
    return false;  // one is under way
  join_compaction_thread();
  close_wal(/*sync=*/false);

  const fs::path dir = *base_dir_;
  const fs::path live_log = dir / user_lexicon::kWalFile;
  const fs::path compact_log = dir / user_lexicon::kWalCompactFile;

  // An unfinished earlier compaction, or changes that only memory holds: a
  // snapshot built from the files would miss them, so write memory instead.
  // A leftover compaction log is folded here even when no live log exists:
  // dropping the due counters instead would leave it to be replayed at every
  // start until another thousand operations came along.
  if (memory_ahead_of_disk_ || file_exists(compact_log)) {
    compaction_running_->store(false, std::memory_order_release);
    if (auto st = compact(); !st) return make_err(st.error());
    return true;
  }
  if (!file_exists(live_log)) {
    pending_ops_ = 0;
    wal_bytes_ = 0;
    compaction_running_->store(false, std::memory_order_release);
    return false;
  }
  std::error_code ec;
  fs::rename(live_log, compact_log, ec);
  if (ec) {
    compaction_running_->store(false, std::memory_order_release);
    return make_err(DictError::io(ec.message()));
  }
  wal_cut_to_.reset();  // the damage, if any, moved with the file
  pending_ops_ = 0;
  wal_bytes_ = 0;
  try {
    auto running = compaction_running_;
    const std::uint64_t seq = last_seq_;
    compaction_thread_ = spawner_([dir, running, seq] { background_compaction(dir, running, seq); });
  } catch (...) {
    // No thread (std::system_error, or no memory for its state): fold the
    // set-aside log in the foreground instead.
    compaction_running_->store(false, std::memory_order_release);
    if (auto st = compact(); !st) return make_err(st.error());
  }
  return true;
}

Status<DictError> UserLexicon::compact() {
  join_compaction_thread();
  if (!base_dir_) return Ok{};
  close_wal(/*sync=*/false);
  auto written = user_lexicon::write_snapshot_atomic(*base_dir_, to_snapshot(last_seq_));
  if (!written) {
    memory_ahead_of_disk_ = true;
    return written;
  }
  snapshot_seq_ = last_seq_;
  memory_ahead_of_disk_ = false;
  std::error_code ec;
  fs::remove(*base_dir_ / user_lexicon::kWalCompactFile, ec);
  ec.clear();
  fs::remove(*base_dir_ / user_lexicon::kWalFile, ec);
  if (!ec) wal_cut_to_.reset();  // a log that could not be deleted keeps its pending cut
  pending_ops_ = 0;
  wal_bytes_ = 0;
  return Ok{};
}

Status<DictError> UserLexicon::shutdown_compact() {
  join_compaction_thread();
  const bool nothing_to_fold =
      pending_ops_ == 0 && wal_bytes_ == 0 && !memory_ahead_of_disk_ &&
      (!base_dir_ || !file_exists(*base_dir_ / user_lexicon::kWalCompactFile));
  if (nothing_to_fold) {
    close_wal(/*sync=*/true);
    return Ok{};
  }
  return compact();
}

void UserLexicon::forget_learned() {
  words_.clear();
  initials_index_.clear();
  pool_.clear();
  bigrams_.clear();
  bigram_prevs_.clear();
  suppressed_.clear();
  english_.clear();
  words_count_ = 0;
  total_commits_ = 0;
  commit_clock_ = 0;
}

Status<DictError> UserLexicon::reset() {
  join_compaction_thread();
  close_wal(/*sync=*/false);
  forget_learned();
  pending_ops_ = 0;
  wal_bytes_ = 0;
  last_seq_ = 0;
  snapshot_seq_ = 0;
  memory_ahead_of_disk_ = false;
  wal_cut_to_.reset();
  if (!base_dir_) return Ok{};

  std::optional<DictError> failure;
  for (std::string_view name : {user_lexicon::kWalFile, user_lexicon::kWalCompactFile,
                                user_lexicon::kSnapshotTmpFile, user_lexicon::kSnapshotFile}) {
    std::error_code ec;
    fs::remove(*base_dir_ / name, ec);  // a missing file is no error
    if (ec && !failure) failure = DictError::io(std::string(name) + ": " + ec.message());
  }
  if (failure) return make_err(std::move(*failure));
  return Ok{};
}

}  // namespace vorn
