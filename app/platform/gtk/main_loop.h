// The main loop on GLib's main context: work items and timers run from one
// GLib source among GTK's own events and the IBus connection.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/main_loop.h"
#include "platform/work_queue.h"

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
  void rearm();
  void dispatchDue();

  GMainContext* context_;
  GSource* source_;
  std::vector<GMainLoop*> running_;
  WorkQueue queue_;
  // Items scheduled while due ones run; they join the queue afterwards.
  bool dispatching_ = false;
  std::vector<std::pair<double, std::shared_ptr<WorkItem>>> deferred_;
};

}  // namespace vorn::app::platform
