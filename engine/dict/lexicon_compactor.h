// The user lexicon's background compaction: folds the set-aside compaction
// log into the snapshot on a thread of its own, working on the files alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "dict/user_lexicon_files.h"

namespace vorn::user_lexicon {

// Folds user_lexicon.wal.compact of `dir` into user_lexicon.vusr: loads the
// snapshot, replays the log above its sequence and writes a snapshot whose
// last sequence is the larger of `handed_seq` and the last one read; then
// deletes the log. Files are read, and the snapshot written, within
// `limits`. Any error leaves the files as they were.
void fold_compaction_log(const std::filesystem::path& dir, std::uint64_t handed_seq,
                         FileLimits limits = {}) noexcept;

// Owns the compaction thread and the flag of a compaction under way.
class Compactor {
 public:
  // How the thread is started (it may throw std::system_error).
  using ThreadSpawner = std::thread (*)(std::function<void()> work);

  Compactor();
  Compactor(Compactor&&) noexcept = default;
  Compactor& operator=(Compactor&&) = delete;
  // Waits for the thread.
  ~Compactor() { join(); }

  bool running() const { return running_ && running_->load(std::memory_order_acquire); }
  // Marks a compaction as under way; false when one already is.
  bool claim();
  // Clears the mark of a compaction that will not run on the thread.
  void release() { running_->store(false, std::memory_order_release); }
  // Runs fold_compaction_log(dir, handed_seq, limits) on a new thread,
  // which clears the mark when done. Throws when no thread can be started
  // (the mark then stays: release it).
  void start(std::filesystem::path dir, std::uint64_t handed_seq, FileLimits limits = {});
  void join();
  void set_spawner(ThreadSpawner spawner) { spawner_ = spawner; }

 private:
  std::shared_ptr<std::atomic<bool>> running_;
  std::thread thread_;
  ThreadSpawner spawner_;
};

}  // namespace vorn::user_lexicon
