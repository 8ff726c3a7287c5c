// Keeps a process's work alive across crashes: the process forks, the child
// does the work, and the parent (the process its starter knows, such as
// the IBus daemon, which never starts an engine process again by itself)
// starts a new child when one dies of a signal (a crash, or a kill). A
// child that exits, with any status, ends the parent with the same status
// (the work ended: its daemon or display went away); so does the end of
// the parent's own parent (the starter is gone: nobody needs the work). A
// signal that asks the parent to end (SIGTERM, SIGINT, SIGHUP) is passed to
// the child, and then the parent ends with it. Restarts are limited: more than `maxRestarts` within
// `windowSeconds` and the parent gives up.
#pragma once

#include <functional>
#include <string>

namespace vorn::app::platform {

struct SupervisionPolicy {
  int maxRestarts = 5;
  double windowSeconds = 60;
  double restartDelaySeconds = 0.3;
  // Told about each restart (a line for standard error).
  std::function<void(const std::string&)> say;
};

// Returns in the child only: 0 for the first child, the number of the
// restart for later ones. The parent never returns (it exits). Falls back
// to running the work in this process (returns 0) when it cannot fork.
int superviseRestarts(const SupervisionPolicy& policy);

}  // namespace vorn::app::platform
