// Tests of the POSIX file system: reads refused and bounded, atomic writes.
#include "platform/posix/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>

#include "base/temp_dir.h"

namespace vorn::app::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh folder. entries() counts what is in it, so a temporary left by an atomic
// write shows up as an extra entry.
struct FilesTest : ::testing::Test {
  vorn::file::TempDir dir{"vorn_files"};
  PosixFiles files;

  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
  }
};

TEST_F(FilesTest, AtomicWriteCreatesAndReplacesLeavingNoTemporary) {
  const auto f = dir / "config.json";
  EXPECT_FALSE(files.exists(f));
  // A std::error_code is false on success, so ASSERT_FALSE means the write worked.
  ASSERT_FALSE(files.writeFileAtomically(f, "first"));
  EXPECT_EQ(files.read(f), "first");
  // The length is given, so the NUL is kept; the data must not be treated as a C string.
  std::string binary("a\0b\xFF", 4);
  ASSERT_FALSE(files.writeFileAtomically(f, binary));
  EXPECT_EQ(files.read(f), binary);
  ASSERT_FALSE(files.writeFileAtomically(f, ""));
  EXPECT_EQ(files.read(f), "");
  // Three writes leave only the target: no temporaries remain.
  EXPECT_EQ(entries(), 1u);
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  // A newly created file gets exactly 0644.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FilesTest, ReplacingKeepsTheModeOfTheOldFile) {
  const auto f = dir / "private.txt";
  ASSERT_FALSE(files.writeFileAtomically(f, "x"));
  // The file is made private, and the replacement must keep 0600 rather than go back to 0644.
  ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
  ASSERT_FALSE(files.writeFileAtomically(f, "y"));
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, FailedWriteLeavesTargetAndFolderAsTheyWere) {
  // A missing parent folder makes the write fail.
  EXPECT_TRUE(files.writeFileAtomically(dir / "missing" / "f.txt", "x"));
  // A directory in the way: the rename fails, the temporary goes.
  ASSERT_FALSE(files.createDirectories(dir / "taken" / "inner"));
  // The rename onto a directory fails. Only "taken" remains in the folder, so neither failed write
  // left a temporary.
  EXPECT_TRUE(files.writeFileAtomically(dir / "taken", "x"));
  EXPECT_TRUE(files.isDirectory(dir / "taken"));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, ReadReportsMissingFilesAndDirectories) {
  std::string out = "stale";
  // Through the overload brought in by using Files::readFile. On failure the output is emptied, so
  // "stale" becomes "".
  EXPECT_EQ(files.readFile(dir / "nope", out), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(files.readFile(dir.path(), out), std::errc::is_a_directory);
  EXPECT_FALSE(files.read(dir / "nope"));
}

// What is not a regular file within its bound is refused at once, before
// any of it is read: a FIFO would make a plain open wait for a writer, a
// device or a huge file would be read until memory ran out.
TEST_F(FilesTest, ReadRefusesWhatIsNoRegularFileWithinItsBound) {
  const auto target = dir / "target";
  ASSERT_FALSE(files.writeFileAtomically(target, "{}"));
  const struct Case {
    const char* name;
    std::function<bool(const fs::path&)> make;
    std::error_code expected;
  } cases[] = {
      {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; },
       make_error_code(FileRefusal::notRegularFile)},
      {"a character device", [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0; },
       make_error_code(FileRefusal::notRegularFile)},
      {"a link to /dev/zero", [](const fs::path& p) { return ::symlink("/dev/zero", p.c_str()) == 0; },
       make_error_code(FileRefusal::symbolicLink)},
      {"a link to a regular file", [&](const fs::path& p) { return ::symlink(target.c_str(), p.c_str()) == 0; },
       make_error_code(FileRefusal::symbolicLink)},
      {"a sparse file of 3 GiB",
       [](const fs::path& p) {
         // ftruncate gives the file 3 GiB without writing data, so only a size check refuses it.
         // The shift is done in off_t so 3 << 30 does not overflow an int.
         const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
         const bool ok = fd >= 0 && ::ftruncate(fd, off_t{3} << 30) == 0;
         if (fd >= 0) ::close(fd);
         return ok;
       },
       make_error_code(FileRefusal::tooLarge)},
      {"one byte past the bound", [&](const fs::path& p) { return !files.writeFileAtomically(p, std::string(1025, 'x')); },
       make_error_code(FileRefusal::tooLarge)},
  };
  // Every case uses the same path, which is removed first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / "config.json";
    fs::remove(path);
    // Making a device node can need privileges; a case that cannot be set up is reported and
    // skipped, not failed.
    if (!c.make(path)) {
      std::cout << "skipped: cannot make " << c.name << "\n";
      continue;
    }
    // The read runs on another thread, so an open that blocks on a FIFO cannot hang the test.
    auto pending = std::async(std::launch::async, [&] {
      std::string out = "stale";
      const std::error_code ec = files.readFile(path, out, 1024);
      return std::make_pair(ec, out);
    });
    if (pending.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      // Opening the FIFO read-write and non-blocking releases the blocked open. The wait must
      // finish before the loop moves on, because the thread uses locals by reference.
      const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      pending.wait();
      ADD_FAILURE() << "the read waited";
      continue;
    }
    const auto [ec, out] = pending.get();
    EXPECT_EQ(ec, c.expected) << ec.message();
    // A refused read leaves nothing behind, not even part of the file.
    EXPECT_TRUE(out.empty());
  }
  // Exactly the bound is read.
  ASSERT_FALSE(files.writeFileAtomically(target, std::string(1024, 'y')));
  std::string out;
  // The bound is inclusive: 1024 bytes with a bound of 1024 are read.
  EXPECT_FALSE(files.readFile(target, out, 1024));
  EXPECT_EQ(out.size(), 1024u);
}

// A link where the file would be: the write replaces the link itself, and
// a rename moves the link, never what it points at.
TEST_F(FilesTest, WritesAndMovesNeverGoThroughALink) {
  const auto victim = dir / "victim";
  ASSERT_FALSE(files.writeFileAtomically(victim, "keep"));
  ::chmod(victim.c_str(), 0600);
  const auto link = dir / "config.json";
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  // The write replaces the link with a regular file and leaves the victim's content alone.
  ASSERT_FALSE(files.writeFileAtomically(link, "new"));
  EXPECT_EQ(files.read(victim), "keep");
  EXPECT_EQ(files.read(link), "new");
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // not the victim's mode

  ASSERT_EQ(::symlink(victim.c_str(), (dir / "other").c_str()), 0);
  // The rename moves the link itself; lstat still sees a link at the new name.
  ASSERT_FALSE(files.moveItem(dir / "other", dir / "other.bad"));
  ASSERT_EQ(::lstat((dir / "other.bad").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(files.read(victim), "keep");
}

// Writing a new file and moving without replacing never touch what is
// there already, of whatever kind, and leave no temporary file.
TEST_F(FilesTest, NewFilesAndMovesNeverReplaceAnything) {
  const auto taken = dir / "taken";
  // The temporary stream writes "old" and closes at the end of the statement.
  std::ofstream(taken) << "old";
  EXPECT_EQ(files.writeNewFile(taken, "new"), std::errc::file_exists);
  EXPECT_EQ(files.read(taken), "old");
  const auto link = dir / "link";
  fs::create_symlink(dir / "nowhere", link);
  // A dangling link also counts as taken, and nothing is created where it points.
  EXPECT_EQ(files.writeNewFile(link, "new"), std::errc::file_exists);
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
  ASSERT_FALSE(files.writeNewFile(dir / "fresh", "new"));
  EXPECT_EQ(files.read(dir / "fresh"), "new");

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A FIFO moved onto an existing file is refused; both stay as they were.
  EXPECT_EQ(files.moveItemWithoutReplacing(dir / "fifo", taken), std::errc::file_exists);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_EQ(files.read(taken), "old");
  ASSERT_FALSE(files.moveItemWithoutReplacing(dir / "fifo", dir / "fifo.bad"));
  EXPECT_TRUE(fs::is_fifo(dir / "fifo.bad"));
  EXPECT_FALSE(fs::exists(dir / "fifo"));
  EXPECT_EQ(entries(), 4u);  // taken, link, fresh, fifo.bad and nothing else
}

TEST_F(FilesTest, DirectoriesAndRemoval) {
  const auto d = dir / "a" / "b";
  ASSERT_FALSE(files.createDirectories(d));
  // createDirectories on an existing folder succeeds, but it fails when a file is in the way or
  // sits above the folder.
  ASSERT_FALSE(files.createDirectories(d));  // existing is fine
  EXPECT_TRUE(files.isDirectory(d));
  ASSERT_FALSE(files.writeFileAtomically(dir / "file", "x"));
  EXPECT_TRUE(files.createDirectories(dir / "file"));
  EXPECT_TRUE(files.createDirectories(dir / "file" / "sub"));
  EXPECT_FALSE(files.removeItem(dir / "file"));
  EXPECT_FALSE(files.exists(dir / "file"));
  // The second removal fails because the file is already gone.
  EXPECT_TRUE(files.removeItem(dir / "file"));
  EXPECT_TRUE(files.removeItem(dir / "a"));  // not empty
}

}  // namespace
}  // namespace vorn::app::platform
