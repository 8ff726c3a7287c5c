// The main loop and the application object for a process without a desktop.
#include "platform/posix/main_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>

namespace vorn::app::platform {

// Seconds on the monotonic clock; schedule and runDue both measure deadlines on this scale, so a
// change to the wall clock never moves a deadline.
double PosixMainLoop::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A null item is dropped. Otherwise the item is keyed by an absolute deadline: with now() at 10
// and a delay of 0.5, it is due at 10.5.
void PosixMainLoop::schedule(std::shared_ptr<WorkItem> item, double delaySeconds) {
  if (!item) return;
  if (!(delaySeconds > 0)) delaySeconds = 0;  // negative or NaN
  queue_.push(now() + delaySeconds, std::move(item));
}

// Each pass calls now() afresh, so an item that comes due while earlier ones run is still taken in
// this call. The result is clamped at zero: a next deadline of 100.2 at now 100.5 gives 0, not
// -0.3.
double PosixMainLoop::runDue() {
  double deadline = 0;
  while (auto item = queue_.popDue(now(), deadline)) item->perform();
  return std::max(0.0, queue_.nextDeadline() - now());
}

namespace {

// The write end of the pipe that wakes the loop on a signal.
volatile sig_atomic_t signalPipeWriteEnd = -1;

// Runs in signal context, so it only writes one byte and keeps errno as the interrupted code left
// it. Because the write end is non-blocking, a full pipe drops the byte instead of blocking the
// handler.
extern "C" void onTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  if (signalPipeWriteEnd >= 0) (void)!::write(signalPipeWriteEnd, &byte, 1);
  errno = saved;
}

// Installs the handlers for its lifetime.
class TerminationSignals {
 public:
  // If the pipe cannot be made, no handlers are installed and wait() falls back to plain sleeping.
  TerminationSignals() {
    if (::pipe(fds_) != 0) {
      fds_[0] = fds_[1] = -1;
      return;
    }
    for (int fd : fds_) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fds_[1], F_SETFL, O_NONBLOCK);
    signalPipeWriteEnd = fds_[1];
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &oldInt_);
    ::sigaction(SIGTERM, &action, &oldTerm_);
  }
  // The old handlers go back before the write end is cleared and closed, so the handler never
  // writes to a closed or reused descriptor.
  ~TerminationSignals() {
    if (fds_[0] < 0) return;
    ::sigaction(SIGINT, &oldInt_, nullptr);
    ::sigaction(SIGTERM, &oldTerm_, nullptr);
    signalPipeWriteEnd = -1;
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // Waits up to `seconds` (infinity: without limit); true when a signal
  // came.
  bool wait(double seconds) {
    int timeoutMs = -1;
    // ceil keeps a short wait from becoming a busy 0 ms poll: 0.0123 s gives 13 ms. The cap keeps
    // the int in range, and the loop recomputes after waking.
    if (std::isfinite(seconds)) timeoutMs = static_cast<int>(std::min(std::ceil(seconds * 1000), 3.6e6));
    if (fds_[0] < 0) {
      if (timeoutMs < 0) timeoutMs = 1000;
      ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
      return false;
    }
    pollfd p{fds_[0], POLLIN, 0};
    // A timeout or an error such as EINTR gives false; a byte the handler wrote stays in the pipe
    // for the next wait.
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[16];
    // Up to 16 bytes are drained at once, so several signals give one wake-up.
    return ::read(fds_[0], buffer, sizeof buffer) > 0;
  }

 private:
  int fds_[2] = {-1, -1};
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

}  // namespace

void PosixApplication::run() {
  TerminationSignals signals;
  if (auto d = delegate()) d->applicationDidFinishLaunching();
  while (!terminating_) {
    const double wait = loop_->runDue();
    // An item may have called terminate(); without this check the loop would sleep until the next
    // deadline first.
    if (terminating_) break;
    if (signals.wait(wait)) terminate();
  }
}

// The flag is set before the delegate is told, so a terminate() from inside
// applicationWillTerminate returns at once.
void PosixApplication::terminate() {
  if (terminating_) return;
  terminating_ = true;
  if (auto d = delegate()) d->applicationWillTerminate();
}

}  // namespace vorn::app::platform
