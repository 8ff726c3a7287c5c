// A main loop on virtual time for tests.
#include "platform/headless/main_loop.h"

#include <cmath>

#include "platform/headless/clock.h"

namespace vorn::app::platform {

// A null item is dropped, so it is neither queued nor counted by pendingCount().
void HeadlessMainLoop::schedule(std::shared_ptr<WorkItem> item, double delaySeconds) {
  if (!item) return;
  if (!(delaySeconds > 0)) delaySeconds = 0;  // negative or NaN
  queue_.push(now_ + delaySeconds, std::move(item));
}

void HeadlessMainLoop::moveTo(double time) {
  if (time <= now_) return;
  // The clock moves by the same step as now_, so both stay in step; moveTo never goes backwards.
  if (clock_) clock_->advance(time - now_);
  now_ = time;
}

std::size_t HeadlessMainLoop::advance(double seconds) {
  if (!(seconds > 0)) seconds = 0;
  const double target = now_ + seconds;
  std::size_t ran = 0;
  double deadline = 0;
  // popDue sets deadline to the popped item's deadline, and items scheduled during perform() are
  // found by later pops when due by target.
  while (auto item = queue_.popDue(target, deadline)) {
    moveTo(deadline);
    item->perform();
    ++ran;
  }
  // For an infinite target every pending item runs, but now_ stays at the last deadline instead of
  // becoming infinity.
  if (std::isfinite(target)) moveTo(target);
  return ran;
}

}  // namespace vorn::app::platform
