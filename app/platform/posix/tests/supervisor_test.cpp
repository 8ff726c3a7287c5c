#include "platform/posix/supervisor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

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

TEST(Supervisor, ACrashedChildIsStartedAgainAndItsOwnEndEndsTheSupervisor) {
  // Two crashes, then the third child exits with 7: the supervisor exits 7.
  EXPECT_EQ(supervisedStatus({}, [](int restart) {
              if (restart < 2) ::raise(SIGSEGV);
              std::_Exit(restart == 2 ? 7 : 50);
            }),
            7);
  // An exit of the first child ends the supervisor at once, with its status.
  EXPECT_EQ(supervisedStatus({}, [](int restart) { std::_Exit(restart == 0 ? 3 : 50); }), 3);
}

TEST(Supervisor, GivesUpAfterTooManyCrashesInItsWindow) {
  SupervisionPolicy policy;
  policy.maxRestarts = 2;
  EXPECT_EQ(supervisedStatus(policy, [](int) { ::raise(SIGKILL); }), 1);
}

}  // namespace
}  // namespace vorn::app::platform
