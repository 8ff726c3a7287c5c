// A main loop on virtual time for tests. Nothing runs until the test
// advances the time: advance(seconds) runs every item that falls due by
// then in deadline order, first scheduled first on ties, skipping
// cancelled items, with now() at each item's deadline while it runs.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "platform/main_loop.h"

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
  std::size_t pendingCount() const;
  // The earliest deadline among those, or infinity when there is none.
  double nextDeadline() const;

 private:
  struct Scheduled {
    double deadline;
    std::uint64_t sequence;
    std::shared_ptr<WorkItem> item;
  };
  struct Later {
    bool operator()(const Scheduled& a, const Scheduled& b) const {
      if (a.deadline != b.deadline) return a.deadline > b.deadline;
      return a.sequence > b.sequence;
    }
  };
  void moveTo(double time);

  std::shared_ptr<HeadlessClock> clock_;
  double now_ = 0;
  std::uint64_t nextSequence_ = 0;
  std::priority_queue<Scheduled, std::vector<Scheduled>, Later> queue_;
};

}  // namespace vorn::app::platform
