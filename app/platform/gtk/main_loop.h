// The main loop on GLib's main context: work items and timers run from one
// GLib source among GTK's own events and the IBus connection.
#pragma once

#include <cstdint>
#include <memory>
#include <queue>
#include <vector>

#include "platform/main_loop.h"

typedef struct _GSource GSource;
typedef struct _GMainContext GMainContext;
typedef struct _GMainLoop GMainLoop;

namespace vorn::app::platform {

class GlibMainLoop final : public MainLoop {
 public:
  // On `context`, or on the thread-default context (GTK's) when null.
  explicit GlibMainLoop(GMainContext* context = nullptr);
  ~GlibMainLoop() override;
  GlibMainLoop(const GlibMainLoop&) = delete;
  GlibMainLoop& operator=(const GlibMainLoop&) = delete;

  // Seconds of GLib's monotonic clock.
  double now() const override;
  // Items due at the same moment run in the order they were scheduled; an
  // item scheduled while others run waits for the next turn of the loop,
  // so input and drawing are never starved.
  void schedule(std::shared_ptr<WorkItem> item, double delaySeconds) override;

  // Runs the loop until quit() (from inside it). Nested calls nest.
  void run();
  void quit();
  bool isRunning() const;
  // One turn of the context; true when something was dispatched. For tests.
  bool iterate(bool mayBlock);

  // Items scheduled and neither run nor cancelled.
  std::size_t pendingCount() const;

  struct Source;  // the GLib source that runs due items

 private:
  struct Scheduled {
    std::int64_t deadline;  // microseconds of the monotonic clock
    std::uint64_t sequence;
    std::shared_ptr<WorkItem> item;
  };
  struct Later {
    bool operator()(const Scheduled& a, const Scheduled& b) const {
      if (a.deadline != b.deadline) return a.deadline > b.deadline;
      return a.sequence > b.sequence;
    }
  };
  void rearm();
  void dispatchDue();

  GMainContext* context_;
  GSource* source_;
  std::vector<GMainLoop*> running_;
  std::uint64_t nextSequence_ = 0;
  std::priority_queue<Scheduled, std::vector<Scheduled>, Later> queue_;
};

}  // namespace vorn::app::platform
