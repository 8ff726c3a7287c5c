// The main loop: everything of the application runs on its one thread.
// Work is handed to it as work items, which run once after a delay unless
// they are cancelled first; timers are built on top of work items.
#pragma once

#include <functional>
#include <memory>

namespace vorn::app::platform {

// A block that runs at most once and can be cancelled before it runs.
// Cancelling or finishing releases the block (and whatever it captured).
// Cancelling from inside the block itself is safe.
class WorkItem {
 public:
  explicit WorkItem(std::function<void()> block) : block_(std::move(block)) {}
  static std::shared_ptr<WorkItem> make(std::function<void()> block) {
    return std::make_shared<WorkItem>(std::move(block));
  }
  WorkItem(const WorkItem&) = delete;
  WorkItem& operator=(const WorkItem&) = delete;

  void cancel() {
    cancelled_ = true;
    block_ = nullptr;
  }
  bool isCancelled() const { return cancelled_; }
  // True once the block has been run.
  bool hasRun() const { return ran_; }

  // Runs the block unless it was cancelled or has run already.
  void perform() {
    if (cancelled_ || ran_) return;
    ran_ = true;
    std::function<void()> block = std::move(block_);
    block_ = nullptr;
    if (block) block();
  }

 private:
  std::function<void()> block_;
  bool cancelled_ = false;
  bool ran_ = false;
};

class MainLoop {
 public:
  virtual ~MainLoop() = default;

  // Seconds on a monotonic clock; only differences mean anything.
  virtual double now() const = 0;

  // Runs `item` on the main thread once `delaySeconds` have passed (a
  // negative or NaN delay counts as 0, meaning the next turn of the loop),
  // unless it is cancelled first. Items due at the same moment run in the
  // order they were scheduled.
  virtual void schedule(std::shared_ptr<WorkItem> item, double delaySeconds) = 0;

  // Conveniences over schedule(): the returned item can be cancelled.
  std::shared_ptr<WorkItem> post(std::function<void()> block) { return after(0, std::move(block)); }
  std::shared_ptr<WorkItem> after(double delaySeconds, std::function<void()> block) {
    auto item = WorkItem::make(std::move(block));
    schedule(item, delaySeconds);
    return item;
  }
};

// A one-shot or repeating timer on a main loop. It runs only while someone
// holds it: dropping the last reference stops it just as invalidate() does.
// A repeating timer fires every `interval` seconds measured from when it
// was due, so it does not drift with the time its block takes. A repeating
// timer needs a positive interval; with none it fires once.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  using Block = std::function<void(Timer&)>;

  static std::shared_ptr<Timer> start(const std::shared_ptr<MainLoop>& loop, double intervalSeconds, bool repeats,
                                      Block block);

  void invalidate();
  bool isValid() const { return valid_; }
  double interval() const { return interval_; }

  struct Key;  // limits construction to start()
  Timer(const Key&, std::weak_ptr<MainLoop> loop, double interval, bool repeats, Block block);

 private:
  void arm(double delay);
  void fire();

  std::weak_ptr<MainLoop> loop_;
  double interval_;
  bool repeats_;
  bool valid_ = true;
  double dueAt_ = 0;
  Block block_;
  std::shared_ptr<WorkItem> pending_;
};

}  // namespace vorn::app::platform
