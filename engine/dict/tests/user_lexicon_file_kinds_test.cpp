// The user lexicon's files of the wrong kind: a FIFO, a device, a file far
// larger than the lexicon writes, a symbolic link. None makes opening wait
// or read without bound, none is written through, and nothing learned is
// lost.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>

#include "dict/user_lexicon.h"
#include "user_lexicon_test_util.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::open_ok;
using testing::read_bytes;
using testing::syl;
using testing::TempDir;
using testing::words_of;
using testing::write_bytes;

constexpr std::uint64_t kT0 = 1700000000000;
constexpr std::string_view kVictimText = "a file outside the user directory";

// Runs `f` on a thread of its own; fails the test (and lets a stuck open
// go, by opening the FIFO at `fifo` from the other side) when it takes
// longer than 20 seconds.
template <typename F>
auto within_time(F f, const fs::path& fifo) -> std::optional<decltype(f())> {
  auto pending = std::async(std::launch::async, std::move(f));
  if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    ADD_FAILURE() << "waited on " << fifo;
    pending.wait();
    return std::nullopt;
  }
  return pending.get();
}

struct Kind {
  const char* name;
  // Puts a file of this kind at `path`; false when this system cannot.
  std::function<bool(const fs::path& path, std::uint64_t bound, const fs::path& victim)> make;
};

const Kind kKinds[] = {
    {"a FIFO", [](const fs::path& p, std::uint64_t, const fs::path&) { return ::mkfifo(p.c_str(), 0600) == 0; }},
    {"a character device (like /dev/zero)",
     [](const fs::path& p, std::uint64_t, const fs::path&) {
       return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0;  // only with the right to make devices
     }},
    {"a link to /dev/zero", [](const fs::path& p, std::uint64_t, const fs::path&) {
       return ::symlink("/dev/zero", p.c_str()) == 0;
     }},
    {"a sparse file one byte past the bound",
     [](const fs::path& p, std::uint64_t bound, const fs::path&) {
       const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
       const bool ok = fd >= 0 && ::ftruncate(fd, static_cast<off_t>(bound + 1)) == 0;
       if (fd >= 0) ::close(fd);
       return ok;
     }},
    {"a sparse file of 3 GiB",
     [](const fs::path& p, std::uint64_t, const fs::path&) {
       const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
       const bool ok = fd >= 0 && ::ftruncate(fd, off_t{3} << 30) == 0;
       if (fd >= 0) ::close(fd);
       return ok;
     }},
    {"a link to a file outside", [](const fs::path& p, std::uint64_t, const fs::path& victim) {
       return ::symlink(victim.c_str(), p.c_str()) == 0;
     }},
    {"a dangling link", [](const fs::path& p, std::uint64_t, const fs::path& victim) {
       return ::symlink((victim.string() + ".none").c_str(), p.c_str()) == 0;
     }},
};

struct FileStat {
  mode_t mode = 0;
  off_t size = 0;
  ino_t ino = 0;
  bool operator==(const FileStat&) const = default;
};

FileStat lstat_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return {};
  return {st.st_mode, st.st_size, st.st_ino};
}

TEST(UserLexiconFileKinds, ALexiconFileOfTheWrongKindIsRefusedWithoutWaitingAndLeftInPlace) {
  const struct {
    std::string_view name;
    std::uint64_t bound;
  } files[] = {
      {user_lexicon::kSnapshotFile, user_lexicon::kMaxSnapshotBytes},
      {user_lexicon::kWalCompactFile, user_lexicon::kMaxLogBytes},
      {user_lexicon::kWalFile, user_lexicon::kMaxLogBytes},
  };
  for (const auto& f : files) {
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(std::string(f.name) + " as " + kind.name);
      TempDir tmp;
      const fs::path dir = tmp / "user";
      fs::create_directories(dir);
      const fs::path victim = tmp / "victim";
      write_bytes(victim, kVictimText);
      const fs::path path = dir / f.name;
      if (!kind.make(path, f.bound, victim)) {
        std::cout << "skipped: cannot make " << kind.name << "\n";
        continue;
      }
      const FileStat before = lstat_of(path);
      auto opened = within_time([&] { return UserLexicon::open(dir); }, path);
      ASSERT_TRUE(opened);
      ASSERT_FALSE(*opened);
      EXPECT_EQ(opened->error().kind(), DictError::Kind::Io);
      EXPECT_NE(opened->error().message().find(f.name), std::string::npos) << opened->error().message();
      EXPECT_EQ(lstat_of(path), before);
      EXPECT_EQ(read_bytes(victim), kVictimText);
    }
  }
}

// Links planted while the lexicon runs: the log and the temporary snapshot
// are never opened through them, so the files they point at keep their
// bytes, and what is learned reaches the snapshot.
TEST(UserLexiconFileKinds, PlantedLinksAreNeverWrittenThrough) {
  TempDir tmp;
  const fs::path dir = tmp / "user";
  fs::create_directories(dir);
  const fs::path victim = tmp / "victim";
  write_bytes(victim, kVictimText);
  {
    UserLexicon lex = open_ok(dir);
    lex.record_commit("你好", syl("ni hao"), "", kT0);
    ASSERT_TRUE(lex.compact());
    ASSERT_FALSE(fs::exists(fs::symlink_status(dir / user_lexicon::kWalFile)));

    // The live log: the next record finds a link where the log would be.
    fs::create_symlink(victim, dir / user_lexicon::kWalFile);
    lex.record_commit("中国", syl("zhong guo"), "你好", kT0 + 1);
    EXPECT_EQ(read_bytes(victim), kVictimText);
    EXPECT_EQ(words_of(lex.lookup_exact(syl("zhong guo"), kT0 + 2, 4)), std::vector<std::string>{"中国"});

    // The temporary snapshot: written exclusively, never through the link.
    fs::create_symlink(victim, dir / user_lexicon::kSnapshotTmpFile);
    ASSERT_TRUE(lex.compact());
    EXPECT_EQ(read_bytes(victim), kVictimText);
    // The link in the log's place is gone with the log; its target stays.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / user_lexicon::kWalFile)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / user_lexicon::kSnapshotTmpFile)));
    lex.record_commit("世界", syl("shi jie"), "", kT0 + 3);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / user_lexicon::kWalFile)));
  }
  EXPECT_EQ(read_bytes(victim), kVictimText);
  UserLexicon again = open_ok(dir);
  for (const char* key : {"ni hao", "zhong guo", "shi jie"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(again.lookup_exact(syl(key), kT0 + 4, 4).size(), 1u);
  }
}

// A snapshot replaced by a FIFO while the lexicon runs: the background
// compaction's reader neither waits on it nor replaces it, and the next
// foreground compaction writes memory over it by rename.
TEST(UserLexiconFileKinds, AFifoPlantedAsTheSnapshotStopsNoCompaction) {
  TempDir tmp;
  const fs::path dir = tmp / "user";
  fs::create_directories(dir);
  UserLexicon lex = open_ok(dir);
  lex.record_commit("你好", syl("ni hao"), "", kT0);
  ASSERT_TRUE(lex.compact());
  fs::remove(dir / user_lexicon::kSnapshotFile);
  ASSERT_EQ(::mkfifo((dir / user_lexicon::kSnapshotFile).c_str(), 0600), 0);
  for (int i = 0; i < static_cast<int>(user_lexicon::kCompactOps) + 1; ++i)
    lex.record_commit("词" + std::to_string(i), syl("ci"), "", kT0 + 1 + static_cast<std::uint64_t>(i));
  auto done = within_time(
      [&] {
        lex.wait_for_compaction();
        return true;
      },
      dir / user_lexicon::kSnapshotFile);
  ASSERT_TRUE(done);
  ASSERT_TRUE(lex.compact());
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / user_lexicon::kSnapshotFile)));
  UserLexicon again = open_ok(dir);
  EXPECT_EQ(again.lookup_exact(syl("ni hao"), kT0 + 5000, 4).size(), 1u);
  EXPECT_EQ(again.lookup_exact(syl("ci"), kT0 + 5000, 2000).size(), user_lexicon::kCompactOps + 1);
}

}  // namespace
}  // namespace vorn
