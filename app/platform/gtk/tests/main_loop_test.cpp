// Tests of the main loop on GLib's main context.
#include "platform/gtk/main_loop.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::app::platform {
namespace {

// The fixture runs on a fresh GMainContext of its own, not the default one, so sources left by one
// test can never fire in another.
struct GlibLoopTest : ::testing::Test {
  GMainContext* context = g_main_context_new();
  std::shared_ptr<GlibMainLoop> loop = std::make_shared<GlibMainLoop>(context);
  std::vector<std::string> log;

  ~GlibLoopTest() override {
    // The loop is dropped first, so it is gone before the context it was built on is released.
    loop.reset();
    g_main_context_unref(context);
  }
  // Turns the loop until `n` entries are logged or two seconds pass.
  void runUntil(std::size_t n) {
    // g_get_monotonic_time counts microseconds, so the deadline is two seconds away. iterate(true)
    // may block, so one last wait can run past the deadline.
    const gint64 end = g_get_monotonic_time() + 2000000;
    while (log.size() < n && g_get_monotonic_time() < end) loop->iterate(true);
  }
};

// Six items are scheduled and one is cancelled, which leaves five pending. Posts run in post
// order, a negative delay behaves like zero and runs after "now", and the two 0.01 s items run in
// the order they were scheduled.
TEST_F(GlibLoopTest, RunsItemsByDeadlineAndInSchedulingOrderOnTies) {
  loop->after(0.03, [&] { log.push_back("late"); });
  loop->after(0.01, [&] { log.push_back("a"); });
  loop->after(0.01, [&] { log.push_back("b"); });
  auto cancelled = loop->post([&] { log.push_back("cancelled"); });
  loop->post([&] { log.push_back("now"); });
  loop->after(-5, [&] { log.push_back("negative"); });
  cancelled->cancel();
  EXPECT_EQ(loop->pendingCount(), 5u);
  const double start = loop->now();
  runUntil(5);
  EXPECT_EQ(log, (std::vector<std::string>{"now", "negative", "a", "b", "late"}));
  // now() counts seconds, and "late" could not run before 0.03 s had passed.
  EXPECT_GE(loop->now() - start, 0.03);
  EXPECT_EQ(loop->pendingCount(), 0u);
}

TEST_F(GlibLoopTest, WorkPostedByARunningItemWaitsForTheNextTurn) {
  loop->post([&] {
    log.push_back("first");
    loop->post([&] { log.push_back("posted inside"); });
  });
  loop->post([&] { log.push_back("second"); });
  // One turn runs only the work queued before it began: "posted inside" is held back for a later
  // turn.
  loop->iterate(true);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
  runUntil(3);
  EXPECT_EQ(log.back(), "posted inside");
}

TEST_F(GlibLoopTest, RepeatingTimerFiresUntilInvalidatedFromItsOwnBlock) {
  int fired = 0;
  // Fires every 0.005 s. Invalidating from inside its own block stops it at exactly three ticks
  // and leaves nothing pending; the test keeps the shared_ptr so it can check isValid afterwards.
  std::shared_ptr<Timer> timer = Timer::start(loop, 0.005, true, [&](Timer& t) {
    log.push_back("tick");
    if (++fired == 3) t.invalidate();
  });
  runUntil(3);
  EXPECT_EQ(fired, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(loop->pendingCount(), 0u);
}

TEST_F(GlibLoopTest, RunReturnsAfterQuitFromAnItemAndTheLoopCanBeDroppedWithWorkPending) {
  bool ran = false;
  loop->after(0.01, [&] {
    ran = true;
    loop->quit();
  });
  loop->after(3600, [&] { log.push_back("never"); });
  // run() blocks until an item calls quit; the hour-long item is still pending when it returns and
  // is dropped along with the loop, without ever running.
  loop->run();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(loop->isRunning());
  loop.reset();  // the pending hour-long item goes with it
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vorn::app::platform
