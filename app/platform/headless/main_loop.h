// A main loop on virtual time for tests. Nothing runs until the test
// advances the time: advance(seconds) runs every item that falls due by
// then in deadline order, first scheduled first on ties, skipping
// cancelled items, with now() at each item's deadline while it runs.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/main_loop.h"
#include "platform/work_queue.h"

namespace vorn::app::platform {

class HeadlessClock;

class HeadlessMainLoop : public MainLoop {
 public:
  // When `clock` is given, its wall-clock time moves along with this loop.
  explicit HeadlessMainLoop(std::shared_ptr<HeadlessClock> clock = nullptr) : clock_(std::move(clock)) {}

  double now() const override { return now_; }
  void schedule(std::shared_ptr<WorkItem> item, double delaySeconds) override;

  // Moves the time forward by `seconds` (at least 0), running what falls
  // due, including items scheduled while it runs. Returns how many items
  // ran.
  std::size_t advance(double seconds);
  // Runs what is due now (advance(0)).
  std::size_t runUntilIdle() { return advance(0); }

  // Items scheduled and neither run nor cancelled.
  std::size_t pendingCount() const { return queue_.pendingCount(); }
  // The earliest deadline among those, or infinity when there is none.
  double nextDeadline() const { return queue_.nextDeadline(); }

 private:
  void moveTo(double time);

  std::shared_ptr<HeadlessClock> clock_;
  double now_ = 0;
  WorkQueue queue_;
};

}  // namespace vorn::app::platform
