// Work items ordered by deadline, first scheduled first on ties: the queue
// under every main loop.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <queue>
#include <vector>

#include "platform/main_loop.h"

namespace vorn::app::platform {

class WorkQueue {
 public:
  void push(double deadline, std::shared_ptr<WorkItem> item) {
    if (item) queue_.push(Scheduled{deadline, nextSequence_++, std::move(item)});
  }

  // Takes the earliest live item due by `time`, dropping cancelled and
  // finished ones on the way; null when none is due. `deadline` receives
  // its deadline.
  std::shared_ptr<WorkItem> popDue(double time, double& deadline) {
    while (!queue_.empty() && queue_.top().deadline <= time) {
      Scheduled next = queue_.top();
      queue_.pop();
      if (next.item->isCancelled() || next.item->hasRun()) continue;
      deadline = next.deadline;
      return std::move(next.item);
    }
    return nullptr;
  }

  // Items neither run nor cancelled.
  std::size_t pendingCount() const {
    std::size_t n = 0;
    for (auto copy = queue_; !copy.empty(); copy.pop()) n += live(copy.top()) ? 1 : 0;
    return n;
  }
  // The earliest deadline of those, or infinity.
  double nextDeadline() const {
    for (auto copy = queue_; !copy.empty(); copy.pop()) {
      if (live(copy.top())) return copy.top().deadline;
    }
    return std::numeric_limits<double>::infinity();
  }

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
  static bool live(const Scheduled& s) { return !s.item->isCancelled() && !s.item->hasRun(); }

  std::uint64_t nextSequence_ = 0;
  std::priority_queue<Scheduled, std::vector<Scheduled>, Later> queue_;
};

}  // namespace vorn::app::platform
