// The main loop: everything of the application runs on its one thread.
#include "platform/main_loop.h"

#include <cmath>

namespace vorn::app::platform {

struct Timer::Key {};

std::shared_ptr<Timer> Timer::start(const std::shared_ptr<MainLoop>& loop, double intervalSeconds, bool repeats,
                                    Block block) {
  auto timer = std::make_shared<Timer>(Key{}, loop, intervalSeconds, repeats, std::move(block));
  if (loop) {
    timer->dueAt_ = loop->now();
    timer->arm(timer->interval_);
  } else {
    timer->valid_ = false;
  }
  return timer;
}

Timer::Timer(const Key&, std::weak_ptr<MainLoop> loop, double interval, bool repeats, Block block)
    : loop_(std::move(loop)),
      interval_(std::isfinite(interval) && interval > 0 ? interval : 0),
      repeats_(repeats && interval_ > 0),
      block_(std::move(block)) {}

void Timer::arm(double delay) {
  auto loop = loop_.lock();
  if (!loop) {
    valid_ = false;
    return;
  }
  dueAt_ += delay;
  std::weak_ptr<Timer> weak = weak_from_this();
  pending_ = WorkItem::make([weak] {
    if (auto self = weak.lock()) self->fire();
  });
  loop->schedule(pending_, dueAt_ - loop->now());
}

void Timer::fire() {
  if (!valid_) return;
  auto keep = shared_from_this();  // the block may drop the caller's reference
  pending_ = nullptr;
  if (!repeats_) valid_ = false;
  // The block may invalidate the timer while it runs: hold it here.
  Block block = std::move(block_);
  block_ = nullptr;
  if (block) block(*this);
  if (!valid_) return;
  block_ = std::move(block);
  arm(interval_);
}

void Timer::invalidate() {
  valid_ = false;
  if (pending_) pending_->cancel();
  pending_ = nullptr;
  block_ = nullptr;
}

}  // namespace vorn::app::platform
