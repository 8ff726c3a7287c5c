// The user lexicon's compaction on a thread of its own.
#include "dict/lexicon_compactor.h"

#include <system_error>

#include "base/file.h"
#include "dict/lexicon_log.h"
#include "dict/lexicon_store.h"
#include "dict/snapshot_format.h"
#include "dict/user_lexicon_files.h"

namespace vorn::user_lexicon {

namespace fs = std::filesystem;

namespace {

// Clears the running flag however the compaction ends.
struct ResetFlag {
  // A shared copy of the flag: the thread's guard holds its own reference, so the atomic it clears
  // stays alive even after the Compactor that started it has been moved from.
  std::shared_ptr<std::atomic<bool>> flag;
  ~ResetFlag() { flag->store(false, std::memory_order_release); }
};

}  // namespace

// Every failure returns before write_snapshot_atomic, and the catch below swallows exceptions, so
// the function never throws into the thread and leaves the files unchanged on error.
void fold_compaction_log(const fs::path& dir, std::uint64_t handed_seq, FileLimits limits) noexcept {
  try {
    LexiconStore fresh;
    std::uint64_t snapshot_seq = 0;
    std::uint64_t last_seq = 0;
    const fs::path snapshot = dir / kSnapshotFile;
    const fs::path compact_log = dir / kWalCompactFile;
    if (file::exists(snapshot)) {
      auto bytes = read_user_file(snapshot, limits.snapshot_bytes);
      if (!bytes) return;
      auto payload = snapshot_payload(*bytes);
      if (!payload) return;
      const auto seq = fresh.load_snapshot_payload(*payload);
      if (!seq) return;
      // The snapshot's sequence filters the log, and last_seq starts there, so a log with no newer
      // records still yields the snapshot's own sequence.
      snapshot_seq = last_seq = *seq;
    }
    if (file::exists(compact_log)) {
      auto bytes = read_user_file(compact_log, limits.log_bytes);
      if (!bytes) return;
      // Records at or below snapshot_seq are skipped by read_log, e.g. snapshot 40 and log 38..45
      // applies 41..45 and leaves last_seq at 45.
      read_log(*bytes, snapshot_seq, [&](const WalRecord& record) {
        last_seq = std::max(last_seq, record.seq);
        fresh.apply(record.op);
      });
    }
    // The larger sequence is kept, so handed_seq 50 with last_seq 45 writes 50.
    const UserSnapshot s = fresh.to_snapshot(std::max(handed_seq, last_seq));
    if (!write_snapshot_atomic(dir, s, limits.snapshot_bytes)) return;
    std::error_code ec;
    // The log is removed only after the snapshot is written, and a failed removal is ignored.
    fs::remove(compact_log, ec);
  } catch (...) {
    // Out of memory and the like: the files stay as they were.
  }
}

Compactor::Compactor()
    : running_(std::make_shared<std::atomic<bool>>(false)),
      spawner_([](std::function<void()> work) { return std::thread(std::move(work)); }) {}

bool Compactor::claim() {
  bool expected = false;
  // Exactly one of several concurrent callers sees false and swaps in true.
  return running_->compare_exchange_strong(expected, true, std::memory_order_acq_rel, std::memory_order_acquire);
}

void Compactor::start(fs::path dir, std::uint64_t handed_seq, FileLimits limits) {
  auto running = running_;
  thread_ = spawner_([dir = std::move(dir), running, handed_seq, limits] {
    // Declared before the fold, so the flag is cleared when the lambda returns.
    const ResetFlag guard{running};
    fold_compaction_log(dir, handed_seq, limits);
  });
}

void Compactor::join() {
  // A thread never started or already joined is not joinable, so this is a no-op then; the
  // destructor relies on that.
  if (thread_.joinable()) thread_.join();
}

}  // namespace vorn::user_lexicon
