// Nothing a caller was told is learned may be lost to a crash: a child
// process learns in a loop, reporting each commit once its call returned,
// and is killed with SIGKILL at random moments (during appends, background
// and foreground compactions, start-up); after each kill the lexicon is
// reopened and every reported commit must be there, counts included.
//
// The child is this test program itself, re-executed with an environment
// variable that a static initialiser below picks up before main runs.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>

#include "dict/user_lexicon.h"
#include "user_lexicon_test_util.h"

extern char** environ;

namespace vorn {
namespace {

constexpr const char* kDirEnv = "VORN_LEXICON_CRASH_DIR";
constexpr const char* kSeedEnv = "VORN_LEXICON_CRASH_SEED";
constexpr int kReportFd = 200;  // the child's end of the report pipe
constexpr std::uint64_t kT0 = 1700000000000;

struct Vocab {
  const char* word;
  const char* pinyin;
};
constexpr Vocab kWords[] = {
    {"你好", "ni hao"},   {"世界", "shi jie"},  {"中国", "zhong guo"}, {"北京", "bei jing"}, {"上海", "shang hai"},
    {"行", "xing"},       {"行", "hang"},       {"输入法", "shu ru fa"}, {"拼音", "pin yin"}, {"词库", "ci ku"},
    {"学习", "xue xi"},   {"日志", "ri zhi"},   {"快照", "kuai zhao"}, {"压缩", "ya suo"},   {"线程", "xian cheng"},
    {"文件", "wen jian"}, {"测试", "ce shi"},   {"崩溃", "beng kui"},  {"恢复", "hui fu"},   {"数据", "shu ju"},
};
constexpr const char* kEnglish[] = {"hello", "World", "vorn", "pinyin", "crash", "Test"};
constexpr std::size_t kWordCount = std::size(kWords);
constexpr std::size_t kEnglishCount = std::size(kEnglish);

// One report per returned call: kind (0 opened, 1 word, 2 English, 3 flush),
// index, previous word index + 1 (0: none), unused.
using Report = std::array<unsigned char, 4>;

[[noreturn]] void run_child(const char* dir, unsigned seed) {
  auto opened = UserLexicon::open(dir);
  if (!opened) {
    std::fprintf(stderr, "child: open failed: %s\n", opened.error().message().c_str());
    _exit(3);
  }
  UserLexicon& lex = *opened;
  const Report ready{0, 0, 0, 0};
  if (::write(kReportFd, ready.data(), ready.size()) != static_cast<ssize_t>(ready.size())) _exit(4);
  std::vector<std::vector<SyllableId>> syllables;
  for (const auto& w : kWords) syllables.push_back(user_lexicon::parse_syllable_key(w.pinyin));
  std::mt19937 rng(seed);
  int prev = -1;
  std::uint64_t ts = kT0 + static_cast<std::uint64_t>(seed) * 1000;
  for (;;) {
    Report r{};
    const unsigned roll = rng() % 1000;
    if (roll < 2) {
      (void)lex.compact();  // an explicit flush now and then
      r = {3, 0, 0, 0};
    } else if (roll < 120) {
      const auto i = rng() % kEnglishCount;
      lex.record_english_commit(kEnglish[i], ts);
      r = {2, static_cast<unsigned char>(i), 0, 0};
    } else {
      const auto i = static_cast<int>(rng() % kWordCount);
      lex.record_commit(kWords[i].word, syllables[static_cast<std::size_t>(i)], prev >= 0 ? kWords[prev].word : "",
                        ts);
      r = {1, static_cast<unsigned char>(i), static_cast<unsigned char>(prev + 1), 0};
      prev = i;
    }
    ++ts;
    if (::write(kReportFd, r.data(), r.size()) != static_cast<ssize_t>(r.size())) _exit(4);
  }
}

// Runs before main when this program is started as the child.
const bool g_child_hook = [] {
  const char* dir = std::getenv(kDirEnv);
  const char* seed = std::getenv(kSeedEnv);
  if (dir && seed) run_child(dir, static_cast<unsigned>(std::strtoul(seed, nullptr, 10)));
  return true;
}();

// What the parent knows the files must hold at least.
struct Expected {
  std::array<std::uint32_t, kWordCount> words{};
  std::array<std::uint32_t, kEnglishCount> english{};
  std::map<std::pair<std::string, std::string>, std::uint32_t> pairs;  // by (previous, current) text
};

// Starts a child over `dir`, kills it `delay` after its start (or, with
// `after_ready`, after it reported its lexicon open), and returns its reports.
std::vector<Report> run_and_kill(const std::filesystem::path& dir, unsigned seed, std::chrono::microseconds delay,
                                 bool after_ready, int& wait_status) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e; ++e) env_strings.emplace_back(*e);
  env_strings.push_back(std::string(kDirEnv) + "=" + dir.string());
  env_strings.push_back(std::string(kSeedEnv) + "=" + std::to_string(seed));
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);
  char arg0[] = "user_lexicon_crash_child";
  char* argv[] = {arg0, nullptr};

  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    if (::dup2(fds[1], kReportFd) < 0) _exit(126);
    ::execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  ::close(fds[1]);

  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  auto read_some = [&](int timeout_ms) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return true;
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n <= 0) return false;
    bytes.insert(bytes.end(), buf, buf + n);
    return true;
  };
  if (after_ready) {
    // Sanitizer builds start slowly; the kill should still land in the work.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (bytes.empty() && std::chrono::steady_clock::now() < limit && read_some(100)) {
    }
  }
  const auto deadline = std::chrono::steady_clock::now() + delay;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    if (!read_some(static_cast<int>(left.count()))) break;
  }
  ::kill(pid, SIGKILL);
  while (read_some(-1)) {
  }
  ::close(fds[0]);
  ::waitpid(pid, &wait_status, 0);

  std::vector<Report> reports(bytes.size() / 4);
  for (std::size_t i = 0; i < reports.size(); ++i) std::memcpy(reports[i].data(), &bytes[i * 4], 4);
  return reports;
}

TEST(UserLexiconCrash, EveryReportedCommitSurvivesSigkill) {
  int iterations = 200;
  if (const char* n = std::getenv("VORN_LEXICON_CRASH_ITERATIONS")) iterations = std::atoi(n);
  testing::TempDir dir;
  std::mt19937 rng(20240611);
  Expected expected;
  std::uint64_t total_reports = 0;
  int killed_during_compaction = 0;
  int flushes = 0;
  std::set<std::string> texts;  // distinct word texts (行 has two readings)
  for (const auto& w : kWords) texts.insert(w.word);

  for (int iter = 0; iter < iterations; ++iter) {
    // A few kills land in start-up, most among thousands of records.
    const bool in_start_up = rng() % 5 == 0;
    const auto delay = std::chrono::microseconds(in_start_up ? 200 + rng() % 5000 : rng() % 25000);
    int status = 0;
    const auto reports = run_and_kill(dir.path(), static_cast<unsigned>(iter + 1), delay, !in_start_up, status);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "iteration " << iter << ": the child ended by itself, status " << status;
    total_reports += reports.size();
    for (const Report& r : reports) {
      if (r[0] == 1) {
        ++expected.words[r[1]];
        if (r[2] > 0) ++expected.pairs[{kWords[r[2] - 1u].word, kWords[r[1]].word}];
      } else if (r[0] == 2) {
        ++expected.english[r[1]];
      } else if (r[0] == 3) {
        ++flushes;
      }
    }
    if (testing::file_exists(dir / "user_lexicon.wal.compact")) ++killed_during_compaction;

    auto opened = UserLexicon::open(dir.path());
    ASSERT_TRUE(opened.ok()) << "iteration " << iter << ": " << opened.error().message();
    const UserLexicon& lex = *opened;
    // Every reported commit is there; at most one more (the call in flight
    // when the kill came) may be there too, and is expected from now on.
    std::uint64_t extra = 0;
    for (std::size_t i = 0; i < kWordCount; ++i) {
      const auto e = lex.word_entry(kWords[i].word, kWords[i].pinyin);
      const std::uint32_t got = e ? e->count : 0;
      ASSERT_GE(got, expected.words[i]) << "iteration " << iter << " word " << kWords[i].word;
      extra += got - expected.words[i];
      expected.words[i] = got;
    }
    for (std::size_t i = 0; i < kEnglishCount; ++i) {
      const auto e = lex.english_entry(kEnglish[i]);
      const std::uint32_t got = e ? e->count : 0;
      ASSERT_GE(got, expected.english[i]) << "iteration " << iter << " English " << kEnglish[i];
      extra += got - expected.english[i];
      expected.english[i] = got;
    }
    ASSERT_LE(extra, 1u) << "iteration " << iter;
    std::uint64_t extra_pairs = 0;
    for (const std::string& prev : texts) {
      for (const std::string& curr : texts) {
        std::uint32_t& want = expected.pairs[{prev, curr}];
        const auto e = lex.bigram_entry(prev, curr);
        const std::uint32_t got = e ? e->count : 0;
        ASSERT_GE(got, want) << "iteration " << iter << " pair " << prev << curr;
        extra_pairs += got - want;
        want = got;
      }
    }
    ASSERT_LE(extra_pairs, 1u) << "iteration " << iter;
  }

  // A clean shutdown keeps exactly what the killed runs left.
  UserSnapshot before;
  {
    auto lex = testing::open_ok(dir.path());
    EXPECT_GT(lex.snapshot_seq(), 0u) << "no compaction ever finished";
    before = testing::state_of(lex);
    ASSERT_TRUE(lex.shutdown_compact().ok());
  }
  EXPECT_EQ(testing::state_of(testing::open_ok(dir.path())), before);
  std::printf("[ INFO ] %d kills, %llu reported operations (%d flushes), %d kills with a compaction log present\n",
              iterations, static_cast<unsigned long long>(total_reports), flushes, killed_during_compaction);
}

}  // namespace
}  // namespace vorn
