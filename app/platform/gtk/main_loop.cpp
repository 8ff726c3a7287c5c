#include "platform/gtk/main_loop.h"

#include <glib.h>

#include <cmath>
#include <limits>

namespace vorn::app::platform {

struct GlibMainLoop::Source {
  GSource base;
  GlibMainLoop* owner;

  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<Source*>(source)->owner->dispatchDue();
    return G_SOURCE_CONTINUE;
  }
};

namespace {

GSourceFuncs& sourceFuncs() {
  static GSourceFuncs funcs{nullptr, nullptr, &GlibMainLoop::Source::dispatch, nullptr, nullptr, nullptr};
  return funcs;
}

// Whole microseconds for a delay in seconds: negative and NaN are 0, huge
// delays are clamped far into the future.
std::int64_t delayMicroseconds(double seconds) {
  if (!(seconds > 0)) return 0;
  constexpr double kMax = 1e15;  // about 31 years
  return static_cast<std::int64_t>(std::ceil(std::fmin(seconds * 1e6, kMax)));
}

}  // namespace

GlibMainLoop::GlibMainLoop(GMainContext* context)
    : context_(context ? g_main_context_ref(context) : g_main_context_ref_thread_default()),
      source_(g_source_new(&sourceFuncs(), sizeof(Source))) {
  reinterpret_cast<Source*>(source_)->owner = this;
  g_source_set_name(source_, "vorn main loop");
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  g_source_set_ready_time(source_, -1);
  g_source_attach(source_, context_);
}

GlibMainLoop::~GlibMainLoop() {
  g_source_destroy(source_);
  g_source_unref(source_);
  for (GMainLoop* loop : running_) g_main_loop_quit(loop);
  g_main_context_unref(context_);
}

double GlibMainLoop::now() const { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

void GlibMainLoop::schedule(std::shared_ptr<WorkItem> item, double delaySeconds) {
  if (!item) return;
  queue_.push(Scheduled{g_get_monotonic_time() + delayMicroseconds(delaySeconds), nextSequence_++, std::move(item)});
  rearm();
}

void GlibMainLoop::rearm() {
  while (!queue_.empty() && (queue_.top().item->isCancelled() || queue_.top().item->hasRun())) queue_.pop();
  g_source_set_ready_time(source_, queue_.empty() ? -1 : queue_.top().deadline);
}

void GlibMainLoop::dispatchDue() {
  // Only what was scheduled before this turn runs in it.
  const std::uint64_t lastSequence = nextSequence_;
  const std::int64_t now = g_get_monotonic_time();
  std::vector<Scheduled> later;
  while (!queue_.empty() && queue_.top().deadline <= now) {
    Scheduled next = queue_.top();
    queue_.pop();
    if (next.sequence >= lastSequence) {
      later.push_back(std::move(next));
      continue;
    }
    next.item->perform();
  }
  for (Scheduled& s : later) queue_.push(std::move(s));
  rearm();
}

void GlibMainLoop::run() {
  GMainLoop* loop = g_main_loop_new(context_, FALSE);
  running_.push_back(loop);
  g_main_loop_run(loop);
  std::erase(running_, loop);
  g_main_loop_unref(loop);
}

void GlibMainLoop::quit() {
  if (!running_.empty()) g_main_loop_quit(running_.back());
}

bool GlibMainLoop::isRunning() const { return !running_.empty(); }

bool GlibMainLoop::iterate(bool mayBlock) { return g_main_context_iteration(context_, mayBlock) != FALSE; }

std::size_t GlibMainLoop::pendingCount() const {
  auto copy = queue_;
  std::size_t n = 0;
  for (; !copy.empty(); copy.pop()) {
    if (!copy.top().item->isCancelled() && !copy.top().item->hasRun()) ++n;
  }
  return n;
}

}  // namespace vorn::app::platform
