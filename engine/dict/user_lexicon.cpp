// The user lexicon's facade: learning with its log records, replay and
// snapshot loading at start, compaction, reset and shutdown.
#include "dict/user_lexicon.h"

#include <system_error>

#include "base/checked.h"
#include "base/file.h"
#include "base/text.h"
#include "base/utf8.h"
#include "dict/snapshot_codec.h"
#include "dict/snapshot_format.h"

namespace vorn {

namespace fs = std::filesystem;

UserLexicon::UserLexicon() = default;

UserLexicon::~UserLexicon() {
  compactor_.join();
  log_.close(/*sync=*/true);
}

Result<UserLexicon, DictError> UserLexicon::open(const fs::path& dir,
                                                std::optional<user_lexicon::FilesPresent> present,
                                                user_lexicon::FileLimits limits) {
  UserLexicon lex;
  lex.set_base_dir(dir);
  lex.set_file_limits(limits);

  // A file the listing lacks is not there; one it names is looked for as
  // without a listing (its metadata must be readable). Each file's path is
  // made only for a file to look for or to read.
  const auto exists = [&dir, &present](bool listed, std::string_view name) {
    return (!present || listed) && file::exists(dir / name);
  };
  if (exists(present && present->snapshot, user_lexicon::kSnapshotFile)) {
    if (auto st = lex.load_snapshot(dir / user_lexicon::kSnapshotFile); !st) return make_err(st.error());
  }
  bool salvaged = false;  // a log was read past damage
  if (exists(present && present->compact_log, user_lexicon::kWalCompactFile)) {
    auto r = lex.replay_wal(dir / user_lexicon::kWalCompactFile, lex.snapshot_seq_);
    if (!r) return make_err(r.error());
    salvaged = r->damaged_spans > 0;
  } else {
    lex.compact_log_absent_ = true;
  }
  if (exists(present && present->live_log, user_lexicon::kWalFile)) {
    auto r = lex.replay_wal(dir / user_lexicon::kWalFile, std::max(lex.snapshot_seq_, lex.last_seq_));
    if (!r) return make_err(r.error());
    salvaged = salvaged || r->damaged_spans > 0;
    // Compaction falls due by the live log's bytes on disk, damage included
    // (a damaged tail is cut before the next append).
    lex.wal_bytes_ = r->file_bytes;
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
  if (!present || present->snapshot_tmp) {
    std::error_code ec;
    fs::remove(dir / user_lexicon::kSnapshotTmpFile, ec);
  }
  return Result<UserLexicon, DictError>(std::move(lex));
}

void UserLexicon::set_base_dir(fs::path dir) {
  log_ = user_lexicon::LogWriter();  // told its file at the first append
  log_.set_max_bytes(limits_.log_bytes);
  base_dir_ = std::move(dir);
  compact_log_absent_ = false;
}

void UserLexicon::set_file_limits(user_lexicon::FileLimits limits) {
  limits_ = limits;
  log_.set_max_bytes(limits_.log_bytes);
}

bool UserLexicon::compact_log_may_exist() const {
  return base_dir_ && !compact_log_absent_ && file::exists(*base_dir_ / user_lexicon::kWalCompactFile);
}

std::optional<fs::path> UserLexicon::file_path(std::string_view name) const {
  if (!base_dir_) return std::nullopt;
  return *base_dir_ / name;
}

// ---- Learning ----

void UserLexicon::record_commit(std::string_view word, std::span<const SyllableId> syllables,
                                std::string_view previous, std::uint64_t ts_ms) {
  if (word.empty() || syllables.empty() || !utf8::is_valid(word)) return;
  std::string key = user_lexicon::syllables_to_key(syllables);
  store_.apply_commit_word(word, key, ts_ms);
  (void)append_wal(wal_op::CommitWord{std::string(word), key, ts_ms});
  if (!previous.empty() && utf8::is_valid(previous)) {
    store_.apply_commit_bigram(previous, word, ts_ms);
    (void)append_wal(wal_op::CommitBigram{std::string(previous), std::string(word), ts_ms});
  }
  (void)maybe_compact();
}

void UserLexicon::record_english_commit(std::string_view word, std::uint64_t ts_ms) {
  if (!user_lexicon::is_english_word(word)) return;
  store_.apply_commit_english(word, text::ascii_lower(word), ts_ms);
  (void)append_wal(wal_op::CommitEnglish{std::string(word), ts_ms});
  (void)maybe_compact();
}

void UserLexicon::suppress_word(std::string_view text) {
  if (text.empty() || !utf8::is_valid(text)) return;
  store_.apply_suppress(text);
  (void)append_wal(wal_op::SuppressWord{std::string(text)});
}

Result<std::size_t, DictError> UserLexicon::import_entries(std::span<const ImportRow> rows, std::uint64_t ts_ms) {
  if (base_dir_) {
    // What the snapshot holds now, and the most each row can add to it: a
    // list that could pass the bound is refused before it changes anything,
    // so that no snapshot is written that the next start would refuse.
    auto now = user_lexicon::encode_snapshot(store_.to_snapshot(last_seq_));
    if (!now) return make_err(now.error());
    std::uint64_t bound = now->size();
    std::uint64_t importable = 0;
    for (const ImportRow& row : rows) {
      if (!LexiconStore::importable(row)) continue;
      ++importable;
      bound = saturating_add<std::uint64_t>(
          bound, user_lexicon::word_json_bound(row.text, user_lexicon::syllables_to_key(row.syllables)));
    }
    const std::uint64_t room = limits_.import_snapshot_bytes();
    if (bound > room) {
      return make_err(DictError::io(
          "the " + std::to_string(importable) + " words of this list could take the learned words to " +
          std::to_string(bound) + " bytes, more than an import may fill of " + std::string(user_lexicon::kSnapshotFile) +
          " (" + user_lexicon::describe_bytes(room) + " of the " + user_lexicon::describe_bytes(limits_.snapshot_bytes) +
          " the engine reads back); nothing was imported"));
    }
  }
  const std::size_t merged = store_.import_rows(rows, ts_ms);
  // Imported words have no log records: the snapshot written now is their
  // only copy on disk (a failure leaves memory marked ahead of the files).
  (void)compact();
  return merged;
}

// ---- The log ----

void UserLexicon::note_unlogged_op() {
  pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  memory_ahead_of_disk_ = true;
}

Status<DictError> UserLexicon::append_wal(const WalOp& op) {
  if (!base_dir_) return Ok{};
  last_seq_ = saturating_add<std::uint64_t>(last_seq_, 1);
  const auto encoded = user_lexicon::encode_wal_record(WalRecord{last_seq_, op});
  if (!encoded) {
    note_unlogged_op();
    return make_err(DictError::invalid_utf8());
  }
  if (!log_.has_path()) log_.set_path(*base_dir_ / user_lexicon::kWalFile);
  if (auto st = log_.append(*encoded); !st) {
    note_unlogged_op();
    return st;
  }
  pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  wal_bytes_ = saturating_add<std::uint64_t>(wal_bytes_, encoded->size());
  return Ok{};
}

WalReplay UserLexicon::replay_wal_bytes(std::string_view bytes, std::uint64_t after_seq) {
  return user_lexicon::read_log(bytes, after_seq, [this](const WalRecord& record) {
    last_seq_ = std::max(last_seq_, record.seq);
    store_.apply(record.op);
    pending_ops_ = saturating_add<std::uint64_t>(pending_ops_, 1);
  });
}

Result<WalReplay, DictError> UserLexicon::replay_wal(const fs::path& path, std::uint64_t after_seq) {
  auto bytes = user_lexicon::read_user_file(path, limits_.log_bytes);
  if (!bytes) return make_err(bytes.error());
  WalReplay r = replay_wal_bytes(*bytes, after_seq);
  // Appending to the live log must not land behind damage that stops replay.
  if (auto live = file_path(user_lexicon::kWalFile)) {
    std::error_code ec;
    if (path == *live || (fs::equivalent(path, *live, ec) && !ec)) {
      log_.cut_at_next_open(r.valid_bytes < r.file_bytes ? std::optional<std::uint64_t>(r.valid_bytes)
                                                         : std::nullopt);
    }
  }
  return r;
}

// ---- The snapshot ----

Status<DictError> UserLexicon::load_snapshot(const fs::path& path) {
  auto bytes = user_lexicon::read_user_file(path, limits_.snapshot_bytes);
  if (!bytes) return make_err(bytes.error());
  return load_snapshot_bytes(*bytes);
}

Status<DictError> UserLexicon::load_snapshot_bytes(std::string_view bytes) {
  auto checked = user_lexicon::snapshot_payload(bytes);
  if (!checked) return make_err(checked.error());
  const std::optional<std::uint64_t> seq = store_.load_snapshot_payload(*checked);
  if (!seq) return make_err(DictError::invalid_magic());
  last_seq_ = std::max(last_seq_, *seq);
  snapshot_seq_ = *seq;
  return Ok{};
}

// ---- Compaction and lifecycle ----

void UserLexicon::wait_for_compaction() { compactor_.join(); }

Result<bool, DictError> UserLexicon::maybe_compact() {
  if (!base_dir_) return false;
  if (pending_ops_ < user_lexicon::kCompactOps && wal_bytes_ < user_lexicon::kCompactBytes) return false;
  if (!compactor_.claim()) return false;  // one is under way
  compactor_.join();
  log_.close(/*sync=*/false);

  const fs::path dir = *base_dir_;
  const fs::path live_log = dir / user_lexicon::kWalFile;
  const fs::path compact_log = dir / user_lexicon::kWalCompactFile;

  // An unfinished earlier compaction, or changes that only memory holds: a
  // snapshot built from the files would miss them, so write memory instead.
  // A leftover compaction log is folded here even when no live log exists:
  // dropping the due counters instead would leave it to be replayed at every
  // start until another thousand operations came along.
  if (memory_ahead_of_disk_ || compact_log_may_exist()) {
    compactor_.release();
    if (auto st = compact(); !st) return make_err(st.error());
    return true;
  }
  if (!file::exists(live_log)) {
    pending_ops_ = 0;
    wal_bytes_ = 0;
    compactor_.release();
    return false;
  }
  std::error_code ec;
  compact_log_absent_ = false;  // whether or not the rename is done
  fs::rename(live_log, compact_log, ec);
  if (ec) {
    compactor_.release();
    return make_err(DictError::io(ec.message()));
  }
  log_.cut_at_next_open(std::nullopt);  // the damage, if any, moved with the file
  pending_ops_ = 0;
  wal_bytes_ = 0;
  try {
    compactor_.start(dir, last_seq_, limits_);
  } catch (...) {
    // No thread (std::system_error, or no memory for its state): fold the
    // set-aside log in the foreground instead.
    compactor_.release();
    if (auto st = compact(); !st) return make_err(st.error());
  }
  return true;
}

Status<DictError> UserLexicon::compact() {
  compactor_.join();
  if (!base_dir_) return Ok{};
  log_.close(/*sync=*/false);
  auto bytes = user_lexicon::encode_snapshot_within(store_.to_snapshot(last_seq_), limits_.snapshot_bytes);
  if (!bytes) {
    // Too large to be read back (or not encodable): the files stay as they
    // are, and the next try waits for the next threshold rather than
    // encoding the whole lexicon again at every commit.
    memory_ahead_of_disk_ = true;
    pending_ops_ = 0;
    wal_bytes_ = 0;
    return make_err(bytes.error());
  }
  auto written = user_lexicon::write_snapshot_bytes_atomic(*base_dir_, *bytes);
  if (!written) {
    memory_ahead_of_disk_ = true;
    return written;
  }
  snapshot_seq_ = last_seq_;
  memory_ahead_of_disk_ = false;
  std::error_code ec;
  if (!compact_log_absent_) {
    fs::remove(*base_dir_ / user_lexicon::kWalCompactFile, ec);
    compact_log_absent_ = !ec;
    ec.clear();
  }
  fs::remove(*base_dir_ / user_lexicon::kWalFile, ec);
  if (!ec) log_.cut_at_next_open(std::nullopt);  // a log that could not be deleted keeps its pending cut
  pending_ops_ = 0;
  wal_bytes_ = 0;
  return Ok{};
}

Status<DictError> UserLexicon::shutdown_compact() {
  compactor_.join();
  const bool nothing_to_fold = pending_ops_ == 0 && wal_bytes_ == 0 && !memory_ahead_of_disk_ && !compact_log_may_exist();
  if (nothing_to_fold) {
    log_.close(/*sync=*/true);
    return Ok{};
  }
  return compact();
}

Status<DictError> UserLexicon::reset() {
  compactor_.join();
  log_.close(/*sync=*/false);
  store_.forget_learned();
  pending_ops_ = 0;
  wal_bytes_ = 0;
  last_seq_ = 0;
  snapshot_seq_ = 0;
  memory_ahead_of_disk_ = false;
  log_.cut_at_next_open(std::nullopt);
  if (!base_dir_) return Ok{};

  std::optional<DictError> failure;
  for (std::string_view name : {user_lexicon::kWalFile, user_lexicon::kWalCompactFile,
                                user_lexicon::kSnapshotTmpFile, user_lexicon::kSnapshotFile}) {
    std::error_code ec;
    fs::remove(*base_dir_ / name, ec);  // a missing file is no error
    if (ec && !failure) failure = DictError::io(std::string(name) + ": " + ec.message());
    if (name == user_lexicon::kWalCompactFile) compact_log_absent_ = !ec;
  }
  if (failure) return make_err(std::move(*failure));
  return Ok{};
}

}  // namespace vorn
