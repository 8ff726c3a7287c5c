// The main loop on GLib's main context.
#include "platform/gtk/main_loop.h"

#include <glib.h>

#include <cmath>

namespace vorn::app::platform {

// GLib allocates sizeof(Source) for the source, with the loop pointer placed after the GSource.
// base must come first for the casts between GSource* and Source* to hold.
struct GlibMainLoop::Source {
  GSource base;
  GlibMainLoop* owner;

  // GLib calls this once the ready time passes. Returning CONTINUE keeps the source attached for
  // later deadlines.
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<Source*>(source)->owner->dispatchDue();
    return G_SOURCE_CONTINUE;
  }
};

namespace {

GSourceFuncs& sourceFuncs() {
  // Only dispatch is given. With no prepare or check, the source becomes ready purely through its
  // ready time.
  static GSourceFuncs funcs{nullptr, nullptr, &GlibMainLoop::Source::dispatch, nullptr, nullptr, nullptr};
  return funcs;
}

}  // namespace

GlibMainLoop::GlibMainLoop(GMainContext* context)
    : context_(context ? g_main_context_ref(context) : g_main_context_ref_thread_default()),
      source_(g_source_new(&sourceFuncs(), sizeof(Source))) {
  reinterpret_cast<Source*>(source_)->owner = this;
  g_source_set_name(source_, "vorn main loop");
  g_source_set_priority(source_, G_PRIORITY_DEFAULT);
  // A ready time of -1 keeps the source idle until something is scheduled.
  g_source_set_ready_time(source_, -1);
  g_source_attach(source_, context_);
}

GlibMainLoop::~GlibMainLoop() {
  g_source_destroy(source_);
  g_source_unref(source_);
  // Quitting every running loop lets nested run() calls return.
  for (GMainLoop* loop : running_) g_main_loop_quit(loop);
  g_main_context_unref(context_);
}

double GlibMainLoop::now() const { return static_cast<double>(g_get_monotonic_time()) / 1e6; }

void GlibMainLoop::schedule(std::shared_ptr<WorkItem> item, double delaySeconds) {
  if (!item) return;
  // !(x > 0) is also true for NaN, so negative and NaN delays both become zero.
  if (!(delaySeconds > 0)) delaySeconds = 0;  // negative or NaN
  const double deadline = now() + delaySeconds;
  // While due items run, new ones wait in deferred_. This way an item that reschedules itself with
  // zero delay cannot extend the current turn forever.
  if (dispatching_) {
    deferred_.emplace_back(deadline, std::move(item));
    return;
  }
  queue_.push(deadline, std::move(item));
  rearm();
}

void GlibMainLoop::rearm() {
  const double next = queue_.nextDeadline();
  // Deadlines beyond about 31 years are as good as never.
  g_source_set_ready_time(source_, std::isfinite(next) && next < 1e9 ? static_cast<gint64>(std::ceil(next * 1e6)) : -1);
}

void GlibMainLoop::dispatchDue() {
  // Only what was scheduled before this turn runs in it.
  dispatching_ = true;
  // The clock is read once, so items that come due while others run wait for the next turn.
  const double time = now();
  double deadline = 0;
  while (auto item = queue_.popDue(time, deadline)) item->perform();
  dispatching_ = false;
  // Deferred items keep the deadlines computed when they were scheduled.
  for (auto& [when, item] : deferred_) queue_.push(when, std::move(item));
  deferred_.clear();
  rearm();
}

void GlibMainLoop::run() {
  GMainLoop* loop = g_main_loop_new(context_, FALSE);
  running_.push_back(loop);
  g_main_loop_run(loop);
  // Removing this loop by value leaves running_ as a stack of nested loops, and quit() stops only
  // the innermost one.
  std::erase(running_, loop);
  g_main_loop_unref(loop);
}

void GlibMainLoop::quit() {
  if (!running_.empty()) g_main_loop_quit(running_.back());
}

bool GlibMainLoop::isRunning() const { return !running_.empty(); }

bool GlibMainLoop::iterate(bool mayBlock) { return g_main_context_iteration(context_, mayBlock) != FALSE; }

std::size_t GlibMainLoop::pendingCount() const {
  std::size_t n = queue_.pendingCount();
  // Deferred items that are not yet queued also count, unless they were cancelled or have already
  // run.
  for (const auto& [when, item] : deferred_) n += !item->isCancelled() && !item->hasRun() ? 1 : 0;
  return n;
}

}  // namespace vorn::app::platform
