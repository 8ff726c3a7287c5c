// Keeps a process's work alive across crashes.
#include "platform/posix/supervisor.h"

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace vorn::app::platform {

namespace {

// Shared with the handler; 0 while no child is being waited on.
volatile sig_atomic_t childPid = 0;
// Set by any forwarded signal; checked after the fork, after the wait and after the restart delay.
volatile sig_atomic_t stopping = 0;

void forwardSignal(int signal) {
  stopping = 1;
  if (childPid > 0) ::kill(static_cast<pid_t>(childPid), signal);
}

double monotonicSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void sleepSeconds(double seconds) {
  // Splits into whole seconds and nanoseconds: 0.3 gives {0, 300000000}. On EINTR the remaining
  // time is slept again unless a stop was asked for.
  timespec t{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<double>(static_cast<time_t>(seconds))) * 1e9)};
  while (::nanosleep(&t, &t) != 0 && errno == EINTR && !stopping) {
  }
}

constexpr int kForwardedSignals[] = {SIGTERM, SIGINT, SIGHUP};

}  // namespace

int superviseRestarts(const SupervisionPolicy& policy) {
  struct sigaction forward {};
  forward.sa_handler = forwardSignal;
  sigemptyset(&forward.sa_mask);
  struct sigaction previous[3] {};
  for (int i = 0; i < 3; ++i) ::sigaction(kForwardedSignals[i], &forward, &previous[i]);

  std::deque<double> restarts;
  // Compared after each child dies; a different parent means the starter is gone.
  const pid_t starter = ::getppid();
  for (int restart = 0;; ++restart) {
    const pid_t pid = ::fork();
    if (pid == 0 || pid < 0) {
      // The child (or, without a child, this process) does the work with
      // the signals as they were.
      for (int i = 0; i < 3; ++i) ::sigaction(kForwardedSignals[i], &previous[i], nullptr);
      return pid == 0 ? restart : 0;
    }
    childPid = pid;
    // A signal between fork and the line above found no child to forward to, so the child is asked
    // to end here.
    if (stopping) ::kill(pid, SIGTERM);
    int status = 0;
    // Forwarded signals interrupt waitpid, so EINTR is retried.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    childPid = 0;
    // A child killed by a signal during a stop still ends the parent with 0.
    if (stopping) std::_Exit(WIFEXITED(status) ? WEXITSTATUS(status) : 0);
    if (WIFEXITED(status)) std::_Exit(WEXITSTATUS(status));
    if (::getppid() != starter) std::_Exit(1);
    const int signal = WTERMSIG(status);
    const std::string how = "with signal " + std::to_string(signal) + " (" + strsignal(signal) + ")";
    const double now = monotonicSeconds();
    while (!restarts.empty() && now - restarts.front() > policy.windowSeconds) restarts.pop_front();
    // With maxRestarts 5, the sixth crash inside the window finds 5 kept times and gives up,
    // reporting 6 ends.
    if (static_cast<int>(restarts.size()) >= policy.maxRestarts) {
      if (policy.say) {
        policy.say("vorn-input: the engine process ended " + how + "; it ended " +
                   std::to_string(restarts.size() + 1) + " times within " +
                   std::to_string(static_cast<int>(policy.windowSeconds)) + " s; not starting it again\n");
      }
      std::_Exit(1);
    }
    restarts.push_back(now);
    if (policy.say) {
      policy.say("vorn-input: the engine process ended " + how + "; starting it again\n");
    }
    // A signal during the delay ends the parent instead of starting another child.
    sleepSeconds(policy.restartDelaySeconds);
    if (stopping) std::_Exit(0);
  }
}

}  // namespace vorn::app::platform
