// Start-up order, compaction thresholds, background and foreground
// compaction, shutdown and reset, the faults that could lose learning, and
// learning, lookups and compaction on several threads at once.
#include <signal.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <shared_mutex>

#include "base/file.h"
#include "dict/snapshot_format.h"
#include "dict/user_lexicon.h"
#include "user_lexicon_test_util.h"

namespace vorn {
namespace {

using testing::file_exists;
using testing::open_ok;
using testing::state_of;
using testing::syl;
using testing::TempDir;

constexpr std::uint64_t kT0 = 1700000000000;

std::string word_n(int i) { return "词" + std::to_string(i); }

// Commits `n` distinct words, one log record each.
void commit_words(UserLexicon& lex, int first, int n) {
  for (int i = first; i < first + n; ++i) lex.record_commit(word_n(i), syl("ci"), "", kT0 + static_cast<std::uint64_t>(i));
}

std::uint64_t size_of(const std::filesystem::path& p) {
  std::error_code ec;
  auto s = std::filesystem::file_size(p, ec);
  return ec ? 0 : s;
}

// Holds background compactions back until the test lets them run.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard lock(m);
      open = true;
    }
    cv.notify_all();
  }
  void close() {
    std::lock_guard lock(m);
    open = false;
  }
};
Gate g_gate;

std::thread gated_spawner(std::function<void()> work) {
  return std::thread([w = std::move(work)] {
    g_gate.wait();
    w();
  });
}

std::thread failing_spawner(std::function<void()>) {
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again), "failed to spawn thread");
}

// ---- Start-up ----

TEST(UserLexiconLifecycle, ReplayOrderAndSequenceFilter) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> snapshot_seq;  // the snapshot holds word "快照"
    std::vector<std::uint64_t> compact_log;      // a record "w<seq>" per number
    std::vector<std::uint64_t> live_log;
    std::vector<std::string> applied;            // records applied from the logs
    std::uint64_t last_seq;
  } cases[] = {
      {"snapshot, both logs", 5, {3, 4, 5, 6, 7}, {8, 9}, {"w6", "w7", "w8", "w9"}, 9},
      {"no snapshot", std::nullopt, {1, 2}, {3}, {"w1", "w2", "w3"}, 3},
      {"only the live log", 10, {}, {9, 10, 11}, {"w11"}, 11},
      {"live log filtered by the compaction log", 5, {6, 7}, {7, 8}, {"w6", "w7", "w8"}, 8},
      {"everything already in the snapshot", 3, {}, {1, 2, 3}, {}, 3},
      {"sequence 0 is always applied", 5, {}, {0}, {"w0"}, 5},
      {"live log only, no snapshot", std::nullopt, {}, {1, 2}, {"w1", "w2"}, 2},
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.snapshot_seq) {
      UserSnapshot s;
      s.words = {{"快照", "kuai zhao", 1, kT0, 0}};
      s.last_op_seq = *c.snapshot_seq;
      ASSERT_TRUE(user_lexicon::write_snapshot_atomic(dir.path(), s).ok());
    }
    auto log_of = [](const std::vector<std::uint64_t>& seqs) {
      std::string out;
      for (auto seq : seqs)
        out += *user_lexicon::encode_wal_record({seq, wal_op::CommitWord{"w" + std::to_string(seq), "ni", kT0}});
      return out;
    };
    if (!c.compact_log.empty()) testing::write_bytes(dir / "user_lexicon.wal.compact", log_of(c.compact_log));
    if (!c.live_log.empty()) testing::write_bytes(dir / "user_lexicon.wal", log_of(c.live_log));
    testing::write_bytes(dir / "user_lexicon.vusr.tmp", "leftover");

    auto lex = open_ok(dir.path());
    std::vector<std::string> applied;
    for (const auto& w : lex.to_snapshot(0).words)
      if (w.word != "快照") applied.push_back(w.word);
    EXPECT_THAT(applied, ::testing::UnorderedElementsAreArray(c.applied)) << c.name;
    EXPECT_EQ(lex.last_seq(), c.last_seq) << c.name;
    EXPECT_EQ(lex.snapshot_seq(), c.snapshot_seq.value_or(0)) << c.name;
    EXPECT_EQ(lex.pending_ops(), c.applied.size()) << c.name;
    EXPECT_EQ(lex.wal_bytes(), size_of(dir / "user_lexicon.wal")) << c.name;
    EXPECT_EQ(lex.word_entry("快照", "kuai zhao").has_value(), c.snapshot_seq.has_value()) << c.name;
    EXPECT_FALSE(file_exists(dir / "user_lexicon.vusr.tmp")) << c.name;
  }
}

TEST(UserLexiconLifecycle, OpenFailsOnBadFilesWithoutTouchingThem) {
  TempDir dir;
  UserSnapshot s;
  s.words = {{"你", "ni", 1, kT0, 0}};
  std::string bytes = *user_lexicon::encode_snapshot(s);
  bytes.back() ^= 1;
  testing::write_bytes(dir / "user_lexicon.vusr", bytes);
  testing::write_bytes(dir / "user_lexicon.wal", "VWAL");
  auto r = UserLexicon::open(dir.path());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), DictError::checksum_mismatch());
  EXPECT_EQ(testing::read_bytes(dir / "user_lexicon.vusr"), bytes);
  EXPECT_EQ(testing::read_bytes(dir / "user_lexicon.wal"), "VWAL");

  // A log that exists but cannot be read.
  TempDir dir2;
  std::filesystem::create_directory(dir2 / "user_lexicon.wal");
  auto r2 = UserLexicon::open(dir2.path());
  ASSERT_FALSE(r2.ok());
  EXPECT_EQ(r2.error().kind(), DictError::Kind::Io);
}

TEST(UserLexiconLifecycle, AppendsContinueTheExistingLog) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    commit_words(lex, 0, 3);
    EXPECT_EQ(lex.last_seq(), 3u);
    EXPECT_EQ(lex.unsynced_records(), 3u);
  }
  auto lex = open_ok(dir.path());
  EXPECT_EQ(lex.wal_bytes(), size_of(dir / "user_lexicon.wal"));
  commit_words(lex, 3, 1);
  EXPECT_EQ(lex.last_seq(), 4u);
  EXPECT_EQ(lex.wal_bytes(), size_of(dir / "user_lexicon.wal"));
  auto again = open_ok(dir.path());
  EXPECT_EQ(again.stats().words, 4u);
  EXPECT_EQ(again.pending_ops(), 4u);
}

// A snapshot of 31 commits and a log of 29 more, one byte of the log
// damaged: reading goes on past the damaged record, what it saved goes into
// a snapshot at once, and later commits and restarts keep it. A damaged
// magic loses nothing (the checksum vouches for the record); damage inside
// a record loses that record alone. Before, replay stopped at the damage
// and the next append cut the log there: 31 and then 32 of 60, for good.
TEST(UserLexiconLifecycle, DamagedLogIsReadPastAndSavedAtOnce) {
  struct Case {
    const char* name;
    std::size_t offset;  // of the damaged byte in the log
    std::uint64_t kept;  // commits after reopening, of 60
  } cases[] = {
      {"first byte", 0, 60},
      {"inside the first record", 20, 59},
      {"inside a middle record", 0, 59},  // offset set below
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::uint64_t middle = 0;
    {
      auto lex = open_ok(dir.path());
      commit_words(lex, 0, 31);
      ASSERT_TRUE(lex.compact());
      commit_words(lex, 31, 15);
      middle = size_of(dir / "user_lexicon.wal") + 30;
      commit_words(lex, 46, 14);
      ASSERT_EQ(lex.total_commits(), 60u);
    }
    if (c.offset == 0 && c.kept == 59) c.offset = middle;
    std::string log = testing::read_bytes(dir / "user_lexicon.wal");
    log[c.offset] = static_cast<char>(log[c.offset] ^ 0x5A);
    testing::write_bytes(dir / "user_lexicon.wal", log);
    {
      auto lex = open_ok(dir.path());
      EXPECT_EQ(lex.total_commits(), c.kept);
      // Saved at once: the damaged log is gone, nothing appends behind it.
      EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
      EXPECT_FALSE(lex.memory_ahead_of_disk());
      EXPECT_EQ(lex.snapshot_seq(), 60u);
      commit_words(lex, 60, 1);
    }
    for (int restart = 0; restart < 2; ++restart) {
      auto lex = open_ok(dir.path());
      EXPECT_EQ(lex.total_commits(), c.kept + 1) << "restart " << restart;
      EXPECT_TRUE(lex.word_entry(word_n(60), "ci"));
      EXPECT_TRUE(lex.word_entry(word_n(59), "ci"));
    }
  }
}

TEST(UserLexiconLifecycle, InMemoryTouchesNoFile) {
  UserLexicon lex;
  commit_words(lex, 0, 1500);
  EXPECT_EQ(lex.last_seq(), 0u);
  EXPECT_EQ(lex.pending_ops(), 0u);
  EXPECT_FALSE(*lex.maybe_compact());
  EXPECT_TRUE(lex.compact().ok());
  EXPECT_TRUE(lex.shutdown_compact().ok());
  EXPECT_TRUE(lex.reset().ok());
}

// ---- Thresholds ----

TEST(UserLexiconCompaction, OperationThreshold) {
  struct Case {
    int singles_before;  // one-record commits made first
    bool with_pair;      // the last commit also learns a pair (two records)
    bool starts;
  } cases[] = {{998, false, false}, {999, false, true}, {997, true, false}, {998, true, true}};
  for (const auto& c : cases) {
    TempDir dir;
    auto lex = open_ok(dir.path());
    UserLexiconTestAccess::set_thread_spawner(lex, gated_spawner);
    g_gate.close();
    commit_words(lex, 0, c.singles_before);
    ASSERT_EQ(lex.pending_ops(), static_cast<std::uint64_t>(c.singles_before));
    lex.record_commit("末", syl("mo"), c.with_pair ? "前" : "", kT0);
    const std::uint64_t records = static_cast<std::uint64_t>(c.singles_before) + (c.with_pair ? 2 : 1);
    if (c.starts) {
      EXPECT_TRUE(lex.compaction_running());
      EXPECT_EQ(lex.pending_ops(), 0u);
      EXPECT_EQ(lex.wal_bytes(), 0u);
      EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
      EXPECT_TRUE(file_exists(dir / "user_lexicon.wal.compact"));
      g_gate.release();
      lex.wait_for_compaction();
      EXPECT_FALSE(lex.compaction_running());
      EXPECT_TRUE(file_exists(dir / "user_lexicon.vusr"));
      EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
      // The snapshot alone holds everything.
      auto reread = open_ok(dir.path());
      EXPECT_EQ(reread.snapshot_seq(), records);
      EXPECT_EQ(reread.pending_ops(), 0u);
      EXPECT_EQ(state_of(reread), state_of(lex));
    } else {
      EXPECT_FALSE(lex.compaction_running());
      EXPECT_EQ(lex.pending_ops(), records);
      EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
      EXPECT_FALSE(file_exists(dir / "user_lexicon.vusr"));
    }
    g_gate.release();
  }
}

TEST(UserLexiconCompaction, ByteThreshold) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  const std::string long_word(4000, 'a');
  int commits = 0;
  std::uint64_t before = 0;
  std::uint64_t record_size = 0;
  while (true) {
    before = lex.wal_bytes();
    ASSERT_LT(before, user_lexicon::kCompactBytes);
    ASSERT_EQ(before, size_of(dir / "user_lexicon.wal"));
    record_size = user_lexicon::encode_wal_record({lex.last_seq() + 1, wal_op::CommitWord{long_word + std::to_string(commits), "a",
                                                                                          kT0}})
                      ->size();
    lex.record_commit(long_word + std::to_string(commits), syl("a"), "", kT0);
    ++commits;
    if (lex.pending_ops() == 0) break;  // set aside for compaction
    ASSERT_LT(commits, 1000);
  }
  EXPECT_LT(commits, 300);
  EXPECT_GE(before + record_size, user_lexicon::kCompactBytes);
  lex.wait_for_compaction();
  EXPECT_EQ(open_ok(dir.path()).stats().words, static_cast<std::uint64_t>(commits));
}

TEST(UserLexiconCompaction, CommitsDuringBackgroundCompactionGoToANewLog) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  UserLexiconTestAccess::set_thread_spawner(lex, gated_spawner);
  g_gate.close();
  commit_words(lex, 0, 1000);
  ASSERT_TRUE(lex.compaction_running());
  commit_words(lex, 1000, 1500);  // past the threshold again: no second compaction
  EXPECT_EQ(lex.pending_ops(), 1500u);
  EXPECT_TRUE(file_exists(dir / "user_lexicon.wal"));
  EXPECT_TRUE(file_exists(dir / "user_lexicon.wal.compact"));
  {
    auto mid = open_ok(dir.path());  // a restart now would replay both logs
    EXPECT_EQ(mid.stats().words, 2500u);
  }
  g_gate.release();
  lex.wait_for_compaction();
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  auto after = open_ok(dir.path());
  EXPECT_EQ(after.snapshot_seq(), 1000u);
  EXPECT_EQ(after.pending_ops(), 1500u);  // the new log is not in the snapshot
  EXPECT_EQ(state_of(after), state_of(lex));

  commit_words(lex, 2500, 1);  // still due: the next compaction starts now
  EXPECT_EQ(lex.pending_ops(), 0u);
  lex.wait_for_compaction();
  EXPECT_EQ(open_ok(dir.path()).snapshot_seq(), 2501u);
}

// Opening with a listing of the directory reads the files it names, as
// opening without one does, and looks for none it leaves out (not even the
// leftover temporary snapshot, which then stays).
TEST(UserLexiconLifecycle, OpenWithAListingReadsTheFilesItNames) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    commit_words(lex, 0, 3);
    ASSERT_TRUE(lex.compact().ok());
    commit_words(lex, 3, 2);
  }
  std::filesystem::rename(dir / "user_lexicon.wal", dir / "user_lexicon.wal.compact");
  {
    auto lex = open_ok(dir.path());
    commit_words(lex, 5, 1);
  }
  ASSERT_TRUE(file::write_atomic(dir / "user_lexicon.vusr.tmp", "half a snapshot", false).ok());
  const UserSnapshot expected = state_of(open_ok(dir.path()));
  ASSERT_EQ(expected.words.size(), 6u);
  ASSERT_TRUE(file::write_atomic(dir / "user_lexicon.vusr.tmp", "half a snapshot", false).ok());

  const user_lexicon::FilesPresent none{};
  auto blind = UserLexicon::open(dir.path(), none);
  ASSERT_TRUE(blind);
  EXPECT_EQ(blind->stats().words, 0u);
  EXPECT_TRUE(file_exists(dir / "user_lexicon.vusr.tmp"));

  auto listed = UserLexicon::open(dir.path(), user_lexicon::FilesPresent{true, true, true, true});
  ASSERT_TRUE(listed);
  EXPECT_EQ(state_of(*listed), expected);
  EXPECT_EQ(listed->last_seq(), 6u);
  EXPECT_FALSE(file_exists(dir / "user_lexicon.vusr.tmp"));
  // The compaction log it replayed is folded at shutdown.
  ASSERT_TRUE(listed->shutdown_compact().ok());
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  EXPECT_EQ(state_of(open_ok(dir.path())), expected);
}

TEST(UserLexiconCompaction, LeftoverCompactionLogIsFoldedInTheForeground) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    commit_words(lex, 0, 10);
  }
  std::filesystem::rename(dir / "user_lexicon.wal", dir / "user_lexicon.wal.compact");
  auto lex = open_ok(dir.path());
  EXPECT_EQ(lex.pending_ops(), 10u);
  UserLexiconTestAccess::set_thread_spawner(lex, failing_spawner);  // no thread may be needed
  commit_words(lex, 10, 990);
  EXPECT_FALSE(lex.compaction_running());
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  EXPECT_EQ(lex.pending_ops(), 0u);
  EXPECT_EQ(lex.snapshot_seq(), 1000u);
  EXPECT_EQ(state_of(open_ok(dir.path())), state_of(lex));
}

// With only a leftover compaction log and the counters due (its records were
// replayed), the log is folded at once rather than replayed at every start.
TEST(UserLexiconCompaction, LoneLeftoverCompactionLogIsFoldedWhenDue) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    UserLexiconTestAccess::set_thread_spawner(lex, failing_spawner);
    commit_words(lex, 0, 999);  // stays below the threshold
  }
  std::filesystem::rename(dir / "user_lexicon.wal", dir / "user_lexicon.wal.compact");
  auto lex = open_ok(dir.path());
  UserLexiconTestAccess::set_wal_bytes(lex, user_lexicon::kCompactBytes);
  ASSERT_FALSE(file_exists(dir / "user_lexicon.wal"));
  auto r = lex.maybe_compact();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  EXPECT_EQ(lex.pending_ops(), 0u);
  EXPECT_EQ(lex.snapshot_seq(), 999u);
  EXPECT_EQ(state_of(open_ok(dir.path())), state_of(lex));
}

TEST(UserLexiconCompaction, FlushShutdownAndDestruction) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    EXPECT_TRUE(lex.shutdown_compact().ok());  // nothing pending: no snapshot
    EXPECT_FALSE(file_exists(dir / "user_lexicon.vusr"));
    commit_words(lex, 0, 5);
    ASSERT_TRUE(lex.compact().ok());
    EXPECT_TRUE(file_exists(dir / "user_lexicon.vusr"));
    EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
    EXPECT_EQ(lex.snapshot_seq(), 5u);
    commit_words(lex, 5, 2);
    EXPECT_EQ(lex.unsynced_records(), 2u);
    ASSERT_TRUE(lex.shutdown_compact().ok());
    EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
    EXPECT_EQ(lex.snapshot_seq(), 7u);
  }
  const std::string snapshot = testing::read_bytes(dir / "user_lexicon.vusr");
  {
    auto lex = open_ok(dir.path());
    EXPECT_EQ(lex.stats().words, 7u);
    EXPECT_TRUE(lex.shutdown_compact().ok());
  }
  EXPECT_EQ(testing::read_bytes(dir / "user_lexicon.vusr"), snapshot);  // not rewritten

  // A leftover compaction log alone is reason enough to compact at shutdown.
  {
    auto lex = open_ok(dir.path());
    commit_words(lex, 7, 1);
  }
  std::filesystem::rename(dir / "user_lexicon.wal", dir / "user_lexicon.wal.compact");
  {
    auto lex = open_ok(dir.path());
    UserLexiconTestAccess::set_wal_bytes(lex, 0);
    ASSERT_TRUE(lex.shutdown_compact().ok());
  }
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  EXPECT_EQ(open_ok(dir.path()).stats().words, 8u);
}

TEST(UserLexiconCompaction, ResetForgetsAllButCustomPhrases) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  lex.set_custom_phrases({{"dz", "地址", 1}});
  lex.record_commit("你好", syl("ni hao"), "^", kT0);
  lex.record_english_commit("hello", kT0);
  ASSERT_TRUE(lex.compact().ok());
  EXPECT_TRUE(open_ok(dir.path()).has_bigrams_from("^"));  // pairs come back from the snapshot
  lex.suppress_word("坏");
  testing::write_bytes(dir / "user_lexicon.wal.compact", "x");
  testing::write_bytes(dir / "user_lexicon.vusr.tmp", "x");
  ASSERT_TRUE(lex.reset().ok());
  for (const char* f : {"user_lexicon.vusr", "user_lexicon.vusr.tmp", "user_lexicon.wal", "user_lexicon.wal.compact"})
    EXPECT_FALSE(file_exists(dir / f)) << f;
  EXPECT_EQ(lex.stats(), (UserLexiconStats{0, 0, 0, 0, 1, 0}));
  EXPECT_FALSE(lex.has_bigrams_from("^"));
  EXPECT_EQ(lex.lookup_custom_phrases("dz").size(), 1u);
  EXPECT_EQ(lex.last_seq(), 0u);
  EXPECT_EQ(lex.commit_clock(), 0u);

  lex.record_commit("新", syl("xin"), "", kT0);
  EXPECT_EQ(lex.last_seq(), 1u);
  auto again = open_ok(dir.path());
  EXPECT_EQ(again.stats().words, 1u);
  EXPECT_TRUE(again.word_entry("新", "xin"));
  EXPECT_TRUE(UserLexicon().reset().ok());
}

// ---- Faults that must not lose learning ----

// A failed append leaves memory ahead of the files: shutdown writes a snapshot.
TEST(UserLexiconMend, FailedAppendIsSavedAtShutdown) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    std::filesystem::create_directory(dir / "user_lexicon.wal");  // the log cannot be opened
    lex.record_commit("失", syl("shi"), "", kT0);
    EXPECT_TRUE(lex.memory_ahead_of_disk());
    EXPECT_EQ(lex.wal_bytes(), 0u);
    ASSERT_TRUE(lex.shutdown_compact().ok());
    EXPECT_FALSE(lex.memory_ahead_of_disk());
  }
  EXPECT_EQ(open_ok(dir.path()).word_entry("失", "shi"), (UserWordEntry{"失", "shi", 1, kT0, 1}));
}

// With memory ahead, a due compaction works from memory, not from the logs,
// which lack the failed record.
TEST(UserLexiconMend, DueCompactionWritesMemoryWhenAhead) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  std::filesystem::create_directory(dir / "user_lexicon.wal");
  lex.record_commit("失", syl("shi"), "", kT0);
  std::filesystem::remove(dir / "user_lexicon.wal");
  commit_words(lex, 0, 999);  // the failed operation counts towards the threshold
  EXPECT_EQ(lex.pending_ops(), 0u);
  EXPECT_FALSE(lex.memory_ahead_of_disk());
  EXPECT_FALSE(lex.compaction_running());
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  auto other = open_ok(dir.path());  // as after a crash right now
  EXPECT_TRUE(other.word_entry("失", "shi"));
  EXPECT_EQ(other.stats().words, 1000u);
}

// A write that stops part-way (file size limit) is taken back, so that the
// next record is not hidden behind a torn one.
TEST(UserLexiconMend, PartialAppendIsTakenBack) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  lex.record_commit("甲", syl("jia"), "", kT0);
  const std::uint64_t good = size_of(dir / "user_lexicon.wal");
  {
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = good + 30;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    lex.record_commit("乙", syl("yi"), "", kT0);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, old_handler);
  }
  EXPECT_EQ(size_of(dir / "user_lexicon.wal"), good);
  EXPECT_TRUE(lex.memory_ahead_of_disk());
  lex.record_commit("丙", syl("bing"), "", kT0);
  {
    auto other = open_ok(dir.path());
    EXPECT_TRUE(other.word_entry("甲", "jia"));
    EXPECT_FALSE(other.word_entry("乙", "yi"));
    EXPECT_TRUE(other.word_entry("丙", "bing"));
  }
  ASSERT_TRUE(lex.shutdown_compact().ok());
  auto after = open_ok(dir.path());
  EXPECT_EQ(state_of(after), state_of(lex));
  EXPECT_TRUE(after.word_entry("乙", "yi"));
}

// An import writes no log; if its snapshot fails, shutdown must still write one.
TEST(UserLexiconMend, FailedCompactionKeepsImportForShutdown) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    std::filesystem::create_directories(dir / "user_lexicon.vusr.tmp" / "blocker");
    std::vector<ImportRow> rows = {{"导入", syl("dao ru"), 5}};
    EXPECT_EQ(lex.import_entries(rows, kT0).value(), 1u);
    EXPECT_FALSE(file_exists(dir / "user_lexicon.vusr"));
    EXPECT_TRUE(lex.memory_ahead_of_disk());
    EXPECT_EQ(lex.pending_ops(), 0u);
    std::filesystem::remove_all(dir / "user_lexicon.vusr.tmp");
    ASSERT_TRUE(lex.shutdown_compact().ok());
  }
  auto reread = open_ok(dir.path());
  ASSERT_TRUE(reread.word_entry("导入", "dao ru"));
  EXPECT_EQ(reread.word_entry("导入", "dao ru")->count, 5u);
}

// A file system that refuses to sync directories (some answer EINVAL):
// every snapshot write ends in one refused sync, which is counted.
struct RefusedDirectorySync {
  static inline std::atomic<int> snapshot_writes{0};
  static Status<std::error_code> refuse(const std::filesystem::path&) {
    ++snapshot_writes;
    return make_err(std::make_error_code(std::errc::invalid_argument));
  }
  file::DirectorySync previous = file::set_directory_sync(refuse);
  RefusedDirectorySync() { snapshot_writes = 0; }
  ~RefusedDirectorySync() { file::set_directory_sync(previous); }
};

// The snapshot is in place once renamed: the compaction is done, its logs
// go and its counters reset, instead of every later commit rewriting the
// snapshot.
TEST(UserLexiconMend, RefusedDirectorySyncStillCompletesTheCompaction) {
  TempDir dir;
  {
    auto lex = open_ok(dir.path());
    commit_words(lex, 0, 10);
  }
  std::filesystem::rename(dir / "user_lexicon.wal", dir / "user_lexicon.wal.compact");  // left unfinished
  auto lex = open_ok(dir.path());
  UserLexiconTestAccess::set_wal_bytes(lex, user_lexicon::kCompactBytes);  // and the log is due
  RefusedDirectorySync refused;
  commit_words(lex, 10, 20);
  EXPECT_EQ(RefusedDirectorySync::snapshot_writes, 1);
  EXPECT_FALSE(lex.memory_ahead_of_disk());
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  EXPECT_EQ(lex.pending_ops(), 19u);
  EXPECT_TRUE(lex.compact().ok());  // a flush reports success too
  EXPECT_EQ(RefusedDirectorySync::snapshot_writes, 2);
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
  EXPECT_EQ(state_of(open_ok(dir.path())), state_of(lex));
}

TEST(UserLexiconMend, ThreadStartFailureCompactsInTheForeground) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  UserLexiconTestAccess::set_thread_spawner(lex, failing_spawner);
  commit_words(lex, 0, 999);
  lex.apply_commit_word("末", "mo", kT0);
  ASSERT_TRUE(lex.append_wal(wal_op::CommitWord{"末", "mo", kT0}).ok());
  ASSERT_EQ(lex.pending_ops(), 1000u);
  auto r = lex.maybe_compact();
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(*r);
  EXPECT_FALSE(lex.compaction_running());
  EXPECT_EQ(lex.pending_ops(), 0u);
  EXPECT_TRUE(file_exists(dir / "user_lexicon.vusr"));
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal.compact"));
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));
  auto reread = open_ok(dir.path());
  EXPECT_EQ(reread.snapshot_seq(), 1000u);
  EXPECT_EQ(state_of(reread), state_of(lex));
}

TEST(UserLexiconMend, ResetReportsAFileItCouldNotDelete) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  lex.record_commit("你", syl("ni"), "", kT0);
  ASSERT_TRUE(lex.reset().ok());  // missing files are fine
  lex.record_commit("你", syl("ni"), "", kT0);
  std::filesystem::create_directories(dir / "user_lexicon.vusr.tmp" / "blocker");
  auto st = lex.reset();
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().kind(), DictError::Kind::Io);
  EXPECT_NE(st.error().detail().find("user_lexicon.vusr.tmp"), std::string::npos);
  EXPECT_FALSE(file_exists(dir / "user_lexicon.wal"));  // the others are still deleted
  EXPECT_EQ(lex.stats().words, 0u);
}

// ---- Threads ----

// The engine's pattern: one writer at a time, many readers, and background
// compactions running on their own all along.
TEST(UserLexiconThreads, LearningLookupsAndCompaction) {
  TempDir dir;
  auto lex = open_ok(dir.path());
  std::shared_mutex lock;
  std::atomic<bool> done{false};
  constexpr int kCommits = 3000;
  const char* kWords[] = {"你好", "拟好", "你号", "尼豪", "逆号"};

  int background_started = 0;
  std::thread writer([&] {
    std::mt19937 rng(7);
    for (int i = 0; i < kCommits; ++i) {
      std::unique_lock w(lock);
      const char* word = kWords[rng() % std::size(kWords)];
      const bool was_running = lex.compaction_running();
      lex.record_commit(word, syl("ni hao"), i % 3 == 0 ? "^" : "", kT0 + static_cast<std::uint64_t>(i));
      if (!was_running && lex.compaction_running()) ++background_started;
      if (i % 10 == 0) lex.record_english_commit("hello", kT0 + static_cast<std::uint64_t>(i));
      if (i % 700 == 0) (void)lex.compact();
    }
    done = true;
  });
  std::vector<std::thread> readers;
  std::atomic<std::uint64_t> lookups{0};
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        std::shared_lock rd(lock);
        auto a = lex.lookup_exact(syl("ni hao"), kT0 + 5000);
        auto b = lex.lookup_initials("nh", kT0 + 5000, 3);
        auto c = lex.bigram_bonus("^", "你好", kT0 + 5000);
        auto d = lex.lookup_english_prefix("he", kT0, 5);
        auto s = lex.stats();
        (void)a; (void)b; (void)c; (void)d; (void)s;
        (void)lex.compaction_running();
        rd.unlock();
        lookups.fetch_add(1, std::memory_order_relaxed);
        // Key presses, not a tight loop: a reader-preferring lock would
        // otherwise starve the writer.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    });
  }
  writer.join();
  for (auto& t : readers) t.join();
  EXPECT_GT(lookups.load(), 0u);
  EXPECT_GE(background_started, 2);
  const UserSnapshot expected = state_of(lex);
  ASSERT_TRUE(lex.shutdown_compact().ok());
  auto reread = open_ok(dir.path());
  EXPECT_EQ(state_of(reread), expected);
  EXPECT_EQ(reread.stats().total_commits, static_cast<std::uint64_t>(kCommits + kCommits / 10));
}

}  // namespace
}  // namespace vorn
