// Tests of a value that tells its subscribers when it changes.
#include "platform/observable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vorn::app::platform {
namespace {

// Its defaulted equality lets set() compare whole records, the list included.
struct Record {
  int a = 0;
  std::vector<std::string> list;
  friend bool operator==(const Record&, const Record&) = default;
};

// set() notifies only when the new value differs by operator==. Assigning a default Record to a
// default-constructed one, or the same Record twice, calls nothing.
TEST(Observable, NotifiesOnlyWhenAnAssignmentChangesTheValue) {
  Observable<Record> value;
  int calls = 0;
  auto sub = value.subscribe([&] { ++calls; });
  value.set(Record{});
  EXPECT_EQ(calls, 0);
  value.set(Record{1, {}});
  EXPECT_EQ(calls, 1);
  value.set(Record{1, {}});
  EXPECT_EQ(calls, 1);
  value.set(Record{1, {"x"}});
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(value->list.size(), 1u);
}

// modify() notifies after every call, even when the function leaves the value equal to before.
TEST(Observable, InPlaceChangesAlwaysNotify) {
  Observable<Record> value;
  int calls = 0;
  auto sub = value.subscribe([&] { ++calls; });
  value.modify([](Record& r) { r.a = r.a; });  // same value
  value.modify([](Record& r) { r.list.push_back("y"); });
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(value.get().list, std::vector<std::string>{"y"});
}

TEST(Observable, EveryAssignmentPolicyNotifiesEqualAssignments) {
  Observable<int> value(0, Notify::onEveryAssignment);
  int calls = 0;
  auto sub = value.subscribe([&] { ++calls; });
  value.set(0);
  value.set(0);
  EXPECT_EQ(calls, 2);
}

// NaN compares unequal to itself, so set() sees a change and notifies.
TEST(Observable, NaNNeverEqualsItselfSoItAlwaysNotifies) {
  Observable<double> value(std::nan(""));
  int calls = 0;
  auto sub = value.subscribe([&] { ++calls; });
  value.set(std::nan(""));
  EXPECT_EQ(calls, 1);
}

// Subscribers run in subscription order. A subscription ends when it is cancelled or destroyed,
// which leaves only "first" for the second set().
TEST(Observable, SubscribersRunInOrderAndStopWhenTheirSubscriptionEnds) {
  Observable<int> value;
  std::vector<std::string> log;
  auto first = value.subscribe([&] { log.push_back("first"); });
  Subscription second = value.subscribe([&] { log.push_back("second"); });
  {
    auto scoped = value.subscribe([&] { log.push_back("scoped"); });
    value.set(1);
  }
  second.cancel();
  EXPECT_FALSE(second.isActive());
  value.set(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "scoped", "first"}));
  EXPECT_EQ(value.subscriberCount(), 1u);
}

// The move transfers the subscription, so destroying the moved-from one at the end of the block
// does not cancel it.
TEST(Observable, MovedSubscriptionKeepsTheCallback) {
  Observable<int> value;
  int calls = 0;
  Subscription outer;
  {
    Subscription inner = value.subscribe([&] { ++calls; });
    outer = std::move(inner);
  }
  value.set(1);
  EXPECT_EQ(calls, 1);
}

// A cancel takes effect within the same notification. A subscriber added during a notification
// first runs on the next one.
TEST(Observable, CallbacksMayCancelOthersAndSubscribeWhileNotified) {
  Observable<int> value;
  std::vector<std::string> log;
  Subscription later;
  Subscription added;
  auto first = value.subscribe([&] {
    log.push_back("first");
    later.cancel();
    if (!added.isActive()) added = value.subscribe([&] { log.push_back("added"); });
  });
  later = value.subscribe([&] { log.push_back("later"); });
  value.set(1);
  EXPECT_EQ(log, std::vector<std::string>{"first"});
  value.set(2);
  EXPECT_EQ(log, (std::vector<std::string>{"first", "first", "added"}));
}

// A set() inside a callback notifies again, nested, so the subscriber sees 1, 2 and 3 and stops at
// 3.
TEST(Observable, CallbackMayAssignAgain) {
  Observable<int> value;
  std::vector<int> seen;
  auto sub = value.subscribe([&] {
    seen.push_back(value.get());
    if (value.get() < 3) value.set(value.get() + 1);
  });
  value.set(1);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// Once a callback destroys the observable, notification stops, the remaining subscriptions report
// inactive, and cancelling them is still allowed.
TEST(Observable, CallbackMayDestroyTheObservable) {
  auto value = std::make_unique<Observable<int>>();
  int after = 0;
  auto killer = value->subscribe([&] { value.reset(); });
  auto next = value->subscribe([&] { ++after; });
  value->set(5);
  EXPECT_EQ(value, nullptr);
  EXPECT_EQ(after, 0);  // its observable is gone
  EXPECT_FALSE(next.isActive());
  next.cancel();  // harmless after the observable is gone
}

}  // namespace
}  // namespace vorn::app::platform
