// Tests of the guarded mapping: writes, truncation and replacement by others.
#include "base/guarded_map.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "base/temp_dir.h"

namespace vorn {
namespace {

std::string pattern(std::size_t size, char seed) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

void write_whole(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string read_whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `write` in a child process, as another program writing the file
// would, and waits for it.
void in_child(const std::function<void()>& write) {
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    write();
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
}

class GuardedMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef VORN_SIGNALS_HELD_BACK
    GTEST_SKIP() << "the lease break's signal is held back by the thread sanitizer";
#endif
    write_whole(path_, original_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { ::close(fd_); }

  // The mapping, or a skip where this file system gives no leases.
  Result<GuardedMap, std::error_code> map() {
    auto m = GuardedMap::map(fd_, original_.size());
    if (!m && m.error() == std::errc::invalid_argument) {
      ADD_FAILURE() << "no leases here: " << m.error().message();
    }
    return m;
  }
  std::string mapped(const GuardedMap& m) {
    return {reinterpret_cast<const char*>(m.bytes().data()), m.bytes().size()};
  }

  file::TempDir dir_;
  std::filesystem::path path_ = dir_ / "data.bin";
  std::string original_ = pattern(3 * 4096 + 100, 'a');
  int fd_ = -1;
};

// Whatever another process does to the file in place, the mapping keeps the
// bytes it had, at the same address, and the writer still gets its way.
TEST_F(GuardedMapTest, WritesInPlaceLeaveTheMappedBytes) {
  const std::string other = pattern(5000, 'x');
  const std::function<void()> writes[] = {
      [&] { write_whole(path_, other); },                            // cp over it
      [&] { (void)::truncate(path_.c_str(), 0); },                   // cut to nothing
      [&] {                                                          // written over in place
        const int w = ::open(path_.c_str(), O_WRONLY);
        (void)::pwrite(w, "ZZZZ", 4, 4096);
        ::close(w);
      },
  };
  for (const auto& write : writes) {
    write_whole(path_, original_);
    ::close(fd_);
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    auto m = map();
    ASSERT_TRUE(m) << m.error().message();
    const auto* before = m->bytes().data();
    EXPECT_FALSE(m->copied());
    in_child(write);
    EXPECT_TRUE(m->copied());
    EXPECT_EQ(m->bytes().data(), before);
    EXPECT_EQ(mapped(*m), original_);
    EXPECT_NE(read_whole(path_), original_);
  }
}

// The same process cutting the file short: the handler runs while the
// truncation waits for the lease.
TEST_F(GuardedMapTest, ATruncationInThisProcessLeavesTheMappedBytes) {
  auto m = map();
  ASSERT_TRUE(m) << m.error().message();
  ASSERT_EQ(::truncate(path_.c_str(), 0), 0);
  EXPECT_TRUE(m->copied());
  EXPECT_EQ(mapped(*m), original_);
}

// A file replaced by rename breaks no lease: the mapping keeps the old file.
TEST_F(GuardedMapTest, ReplacedByRenameTheBytesStay) {
  auto m = map();
  ASSERT_TRUE(m) << m.error().message();
  EXPECT_EQ(mapped(*m), original_);
  const auto next = dir_ / "next.bin";
  write_whole(next, pattern(100, 'q'));
  std::filesystem::rename(next, path_);
  EXPECT_EQ(mapped(*m), original_);
  EXPECT_FALSE(m->copied());
}

// No lease while the file is open for writing: the caller learns so, and a
// mapping that went away gives its lease back.
TEST_F(GuardedMapTest, NoLeaseWhileOpenForWritingAndTheLeaseGoesWithTheMap) {
  {
    const int w = ::open(path_.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    EXPECT_FALSE(GuardedMap::map(fd_, original_.size()));
    ::close(w);
  }
  {
    auto m = map();
    ASSERT_TRUE(m) << m.error().message();
    GuardedMap moved = std::move(m).value();
    EXPECT_EQ(mapped(moved), original_);
  }
  // Nothing is held now: a writer in this process is not kept waiting.
  const int w = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(w, 0) << std::strerror(errno);
  ::close(w);
  EXPECT_FALSE(GuardedMap::map(fd_, 0));
}

}  // namespace
}  // namespace vorn
