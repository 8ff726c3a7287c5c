#include "platform/headless/main_loop.h"

#include <cmath>
#include <limits>

#include "platform/headless/clock.h"

namespace vorn::app::platform {

void HeadlessMainLoop::schedule(std::shared_ptr<WorkItem> item, double delaySeconds) {
  if (!item) return;
  if (!(delaySeconds > 0)) delaySeconds = 0;  // negative or NaN
  queue_.push(Scheduled{now_ + delaySeconds, nextSequence_++, std::move(item)});
}

void HeadlessMainLoop::moveTo(double time) {
  if (time <= now_) return;
  if (clock_) clock_->advance(time - now_);
  now_ = time;
}

std::size_t HeadlessMainLoop::advance(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  const double target = now_ + seconds;
  std::size_t ran = 0;
  while (!queue_.empty() && queue_.top().deadline <= target) {
    Scheduled next = queue_.top();
    queue_.pop();
    if (next.item->isCancelled() || next.item->hasRun()) continue;
    moveTo(next.deadline);
    next.item->perform();
    ++ran;
  }
  if (std::isfinite(target)) moveTo(target);
  return ran;
}

std::size_t HeadlessMainLoop::pendingCount() const {
  auto copy = queue_;
  std::size_t n = 0;
  for (; !copy.empty(); copy.pop()) {
    if (!copy.top().item->isCancelled() && !copy.top().item->hasRun()) ++n;
  }
  return n;
}

double HeadlessMainLoop::nextDeadline() const {
  auto copy = queue_;
  for (; !copy.empty(); copy.pop()) {
    if (!copy.top().item->isCancelled() && !copy.top().item->hasRun()) return copy.top().deadline;
  }
  return std::numeric_limits<double>::infinity();
}

}  // namespace vorn::app::platform
