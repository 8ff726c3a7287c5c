// Tests of the headless main loop on virtual time.
#include "platform/headless/main_loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/headless/clock.h"

namespace vorn::app::platform {
namespace {

// The clock starts at 1000000 ms since 1970, and the loop moves that same clock as it advances.
struct LoopTest : ::testing::Test {
  std::shared_ptr<HeadlessClock> clock = std::make_shared<HeadlessClock>(1000000, 0);
  std::shared_ptr<HeadlessMainLoop> loop = std::make_shared<HeadlessMainLoop>(clock);
  std::vector<std::string> log;

  std::shared_ptr<WorkItem> at(double delay, std::string name) {
    return loop->after(delay, [this, name] { log.push_back(name + "@" + std::to_string(loop->now())); });
  }
};

// advance(2) runs every item due at or before 2, in deadline order; a and b tie at 1 and keep
// their posting order, while late stays pending at 3.
TEST_F(LoopTest, RunsDueItemsInDeadlineOrderFirstInFirstOutOnTies) {
  at(2, "c");
  at(1, "a");
  at(1, "b");
  at(0, "now");
  at(3, "late");
  EXPECT_EQ(loop->pendingCount(), 5u);
  // advance returns how many items ran: now, a, b and c make 4.
  EXPECT_EQ(loop->advance(2), 4u);
  EXPECT_EQ(log, (std::vector<std::string>{"now@0.000000", "a@1.000000", "b@1.000000", "c@2.000000"}));
  EXPECT_DOUBLE_EQ(loop->now(), 2);
  EXPECT_EQ(loop->pendingCount(), 1u);
  EXPECT_DOUBLE_EQ(loop->nextDeadline(), 3);
}

// Posting never runs anything at once; runUntilIdle runs the items due now without moving time.
TEST_F(LoopTest, NothingRunsBeforeTimeIsAdvanced) {
  at(0, "posted");
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(loop->runUntilIdle(), 1u);
  EXPECT_EQ(log.size(), 1u);
}

// Cancelling drops the block, so the captured int goes back to one owner; cancelled items are left
// out of pendingCount.
TEST_F(LoopTest, CancelledItemsAreSkippedAndReleaseTheirBlock) {
  auto captured = std::make_shared<int>(7);
  auto a = at(1, "a");
  auto b = loop->after(1, [captured] {});
  at(1, "c");
  a->cancel();
  b->cancel();
  EXPECT_EQ(captured.use_count(), 1);
  EXPECT_EQ(loop->pendingCount(), 1u);
  EXPECT_EQ(loop->advance(5), 1u);
  EXPECT_EQ(log, (std::vector<std::string>{"c@1.000000"}));
  EXPECT_FALSE(a->hasRun());
}

// Items posted during the run at time 1 join the same advance. The zero-delay one runs after the
// existing tie at 1, half runs at 1.5, and beyond, at 11, stays pending.
TEST_F(LoopTest, ItemsScheduledWhileRunningRunWhenDueWithinTheSameAdvance) {
  loop->after(1, [&] {
    log.push_back("first");
    at(0, "next-turn");
    at(0.5, "half");
    at(10, "beyond");
  });
  at(1, "tie-after-first");
  loop->advance(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "tie-after-first@1.000000", "next-turn@1.000000", "half@1.500000"}));
  EXPECT_EQ(loop->pendingCount(), 1u);
}

// Cancelling itself mid-run still counts as having run, and the later item never runs.
TEST_F(LoopTest, AnItemCanCancelALaterOneAndItself) {
  std::shared_ptr<WorkItem> later = at(2, "later");
  std::shared_ptr<WorkItem> self;
  self = loop->after(1, [&] {
    later->cancel();
    self->cancel();  // while its own block runs
    log.push_back("ran");
  });
  loop->advance(3);
  EXPECT_EQ(log, (std::vector<std::string>{"ran"}));
  EXPECT_TRUE(self->hasRun());
}

// At time 5, both -3 and NaN give a deadline of 5, and the items run in posting order.
TEST_F(LoopTest, NegativeAndNaNDelaysMeanTheNextTurn) {
  loop->advance(5);
  at(-3, "neg");
  at(std::nan(""), "nan");
  loop->runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"neg@5.000000", "nan@5.000000"}));
}

// At 0.25 s the wall clock reads 1000000 + 250 ms; after advance(1.5) it has moved 1500 ms in all.
TEST_F(LoopTest, TheWallClockMovesWithTheLoop) {
  std::vector<std::int64_t> seen;
  loop->after(0.25, [&] { seen.push_back(clock->millisecondsSince1970()); });
  loop->advance(1.5);
  EXPECT_EQ(seen, (std::vector<std::int64_t>{1000250}));
  EXPECT_EQ(clock->millisecondsSince1970(), 1001500);
}

// A 0.5 s repeating timer fires at 0.5, 1.0 and 1.5; invalidating it during the third call leaves
// nothing pending.
TEST_F(LoopTest, RepeatingTimerFiresOnScheduleUntilInvalidatedFromItsBlock) {
  int fired = 0;
  std::vector<double> times;
  auto timer = Timer::start(loop, 0.5, true, [&](Timer& t) {
    times.push_back(loop->now());
    if (++fired == 3) t.invalidate();
  });
  loop->advance(10);
  EXPECT_EQ(times, (std::vector<double>{0.5, 1.0, 1.5}));
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(loop->pendingCount(), 0u);
}

// Within 2.5 s the one-shot fires once at 1, and the repeating timer fires at 1 and 2; resetting
// the last shared_ptr to it stops any later firing.
TEST_F(LoopTest, OneShotTimerFiresOnceAndDroppingATimerStopsIt) {
  int once = 0;
  auto oneShot = Timer::start(loop, 1, false, [&](Timer&) { ++once; });
  int dropped = 0;
  auto repeating = Timer::start(loop, 1, true, [&](Timer&) { ++dropped; });
  loop->advance(2.5);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(oneShot->isValid());
  EXPECT_EQ(dropped, 2);
  repeating.reset();
  loop->advance(5);
  EXPECT_EQ(dropped, 2);
}

// An interval of 0, even with repeat asked, fires once and then leaves the timer invalid.
TEST_F(LoopTest, TimerWithoutPositiveIntervalFiresOnceOnTheNextTurn) {
  int fired = 0;
  auto timer = Timer::start(loop, 0, true, [&](Timer&) { ++fired; });
  loop->advance(1);
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(timer->isValid());
}

// The block clears the only outside reference to its timer, and the timer must still finish that
// call and fire only once.
TEST_F(LoopTest, TimerBlockMayDropTheLastReferenceToItsTimer) {
  std::shared_ptr<Timer> holder;
  int fired = 0;
  holder = Timer::start(loop, 1, true, [&](Timer&) {
    ++fired;
    holder.reset();  // the timer must survive until its block returns
  });
  loop->advance(3);
  EXPECT_EQ(fired, 1);
}

}  // namespace
}  // namespace vorn::app::platform
