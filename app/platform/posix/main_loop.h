// The main loop and the application object for a process without a
// desktop: work items on the monotonic clock, run on the thread that calls
// PosixApplication::run(), which sleeps until the next item is due or a
// termination signal (SIGINT, SIGTERM) arrives.
#pragma once

#include <memory>

#include "platform/application.h"
#include "platform/main_loop.h"
#include "platform/work_queue.h"

namespace vorn::app::platform {

class PosixMainLoop final : public MainLoop {
 public:
  double now() const override;
  void schedule(std::shared_ptr<WorkItem> item, double delaySeconds) override;

  // Runs every item due now, including items those schedule for now.
  // Returns the seconds until the next item is due (infinity for none).
  double runDue();

 private:
  WorkQueue queue_;
};

class PosixApplication final : public Application {
 public:
  explicit PosixApplication(std::shared_ptr<PosixMainLoop> loop) : loop_(std::move(loop)) {}

  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { delegate_ = std::move(delegate); }
  std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_.lock(); }
  // Catches SIGINT and SIGTERM while it runs: either one terminates.
  void run() override;
  // Once: the delegate's applicationWillTerminate, then run() returns.
  void terminate() override;
  // Nothing: this application has no windows of its own.
  void activate() override {}

 private:
  std::shared_ptr<PosixMainLoop> loop_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  bool terminating_ = false;
};

}  // namespace vorn::app::platform
