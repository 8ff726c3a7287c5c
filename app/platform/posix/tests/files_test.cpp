#include "platform/posix/files.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/temp_dir.h"

namespace vorn::app::platform {
namespace {

namespace fs = std::filesystem;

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
  ASSERT_FALSE(files.writeFileAtomically(f, "first"));
  EXPECT_EQ(files.read(f), "first");
  std::string binary("a\0b\xFF", 4);
  ASSERT_FALSE(files.writeFileAtomically(f, binary));
  EXPECT_EQ(files.read(f), binary);
  ASSERT_FALSE(files.writeFileAtomically(f, ""));
  EXPECT_EQ(files.read(f), "");
  EXPECT_EQ(entries(), 1u);
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(FilesTest, ReplacingKeepsTheModeOfTheOldFile) {
  const auto f = dir / "private.txt";
  ASSERT_FALSE(files.writeFileAtomically(f, "x"));
  ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
  ASSERT_FALSE(files.writeFileAtomically(f, "y"));
  struct stat st;
  ASSERT_EQ(::stat(f.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(FilesTest, FailedWriteLeavesTargetAndFolderAsTheyWere) {
  EXPECT_TRUE(files.writeFileAtomically(dir / "missing" / "f.txt", "x"));
  // A directory in the way: the rename fails, the temporary goes.
  ASSERT_FALSE(files.createDirectories(dir / "taken" / "inner"));
  EXPECT_TRUE(files.writeFileAtomically(dir / "taken", "x"));
  EXPECT_TRUE(files.isDirectory(dir / "taken"));
  EXPECT_EQ(entries(), 1u);
}

TEST_F(FilesTest, ReadReportsMissingFilesAndDirectories) {
  std::string out = "stale";
  EXPECT_EQ(files.readFile(dir / "nope", out), std::errc::no_such_file_or_directory);
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(files.readFile(dir.path(), out), std::errc::is_a_directory);
  EXPECT_FALSE(files.read(dir / "nope"));
}

TEST_F(FilesTest, DirectoriesAndRemoval) {
  const auto d = dir / "a" / "b";
  ASSERT_FALSE(files.createDirectories(d));
  ASSERT_FALSE(files.createDirectories(d));  // existing is fine
  EXPECT_TRUE(files.isDirectory(d));
  ASSERT_FALSE(files.writeFileAtomically(dir / "file", "x"));
  EXPECT_TRUE(files.createDirectories(dir / "file"));
  EXPECT_TRUE(files.createDirectories(dir / "file" / "sub"));
  EXPECT_FALSE(files.removeItem(dir / "file"));
  EXPECT_FALSE(files.exists(dir / "file"));
  EXPECT_TRUE(files.removeItem(dir / "file"));
  EXPECT_TRUE(files.removeItem(dir / "a"));  // not empty
}

}  // namespace
}  // namespace vorn::app::platform
