// Tests of the supervisor that keeps a process's work alive across crashes.
#include "platform/posix/supervisor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "base/temp_dir.h"

namespace vorn::app::platform {
namespace {

// Runs a supervisor in a process of its own whose work is `work(restart)`;
// the supervisor's exit status.
template <class Work>
int supervisedStatus(SupervisionPolicy policy, Work work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    policy.restartDelaySeconds = 0.01;
    const int restart = superviseRestarts(policy);
    work(restart);
    std::_Exit(99);  // not reached: work ends the process
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Supervisor, AKilledChildIsStartedAgainAndOneThatExitsEndsTheSupervisor) {
  // Killed, killed, killed: started again each time; the fourth exits 3
  // and so does the supervisor.
  file::TempDir tmp{"supervisor"};
  const std::string log = (tmp.path() / "restarts").string();
  EXPECT_EQ(supervisedStatus({}, [&](int restart) {
              if (std::FILE* f = std::fopen(log.c_str(), "a")) {
                std::fprintf(f, "%d ", restart);
                std::fclose(f);
              }
              if (restart < 3) ::raise(SIGKILL);  // a crash (a sanitizer's handler would meet SIGSEGV)
              std::_Exit(restart == 3 ? 3 : 50);
            }),
            3);
  std::ifstream in(log);
  std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "0 1 2 3 ");
  // Any exit of the first child ends the supervisor at once, with its status.
  EXPECT_EQ(supervisedStatus({}, [](int restart) { std::_Exit(restart == 0 ? 0 : 50); }), 0);
  EXPECT_EQ(supervisedStatus({}, [](int restart) { std::_Exit(restart == 0 ? 1 : 50); }), 1);
}

TEST(Supervisor, GivesUpAfterTooManyCrashesInItsWindow) {
  SupervisionPolicy policy;
  policy.maxRestarts = 2;
  EXPECT_EQ(supervisedStatus(policy, [](int) { ::raise(SIGKILL); }), 1);
}

}  // namespace
}  // namespace vorn::app::platform
