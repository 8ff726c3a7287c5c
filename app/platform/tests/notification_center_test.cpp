// Tests of in-process notifications by name.
#include "platform/notification_center.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn::app::platform {
namespace {

// An observer added under the empty name receives every post. Removing the same token twice, or
// null, is ignored, which leaves two observers.
TEST(NotificationCenter, DeliversSynchronouslyByNameInRegistrationOrder) {
  NotificationCenter center;
  std::vector<std::string> log;
  auto a = center.addObserver("Changed", [&](const std::string& n) { log.push_back("a:" + n); });
  auto other = center.addObserver("Other", [&](const std::string& n) { log.push_back("other:" + n); });
  auto all = center.addObserver("", [&](const std::string& n) { log.push_back("all:" + n); });
  center.post("Changed");
  EXPECT_EQ(log, (std::vector<std::string>{"a:Changed", "all:Changed"}));
  center.removeObserver(a);
  center.removeObserver(a);        // twice: ignored
  center.removeObserver(nullptr);  // ignored
  log.clear();
  center.post("Changed");
  EXPECT_EQ(log, std::vector<std::string>{"all:Changed"});
  EXPECT_EQ(center.observerCount(), 2u);
}

// A post skips an observer that is removed during it, even one registered before the post began.
// An observer added during delivery runs only from the next post on: here, the nested post from
// the "M" observer.
TEST(NotificationCenter, ObserversMayRemoveAddAndPostDuringDelivery) {
  NotificationCenter center;
  std::vector<std::string> log;
  NotificationCenter::ObserverToken second;
  NotificationCenter::ObserverToken added;
  auto first = center.addObserver("N", [&](const std::string&) {
    log.push_back("first");
    center.removeObserver(second);
    if (!added) added = center.addObserver("N", [&](const std::string&) { log.push_back("added"); });
  });
  second = center.addObserver("N", [&](const std::string&) { log.push_back("second"); });
  center.post("N");
  EXPECT_EQ(log, std::vector<std::string>{"first"});  // the new observer waits for the next post

  auto nested = center.addObserver("M", [&](const std::string&) {
    log.push_back("M");
    center.post("N");
  });
  log.clear();
  center.post("M");
  EXPECT_EQ(log, (std::vector<std::string>{"M", "first", "added"}));
}

// Delivery stops once an observer destroys the centre, so the later observer of the same post
// never runs and the counter stays 0.
TEST(NotificationCenter, CentreMayBeDestroyedByAnObserver) {
  auto center = std::make_unique<NotificationCenter>();
  int later = 0;
  center->addObserver("N", [&](const std::string&) { center.reset(); });
  center->addObserver("N", [&](const std::string&) { ++later; });
  center->post("N");
  EXPECT_EQ(center, nullptr);
  EXPECT_EQ(later, 0);
}

// Removal drops the stored callback at once: the count of the captured shared_ptr falls from two
// back to one.
TEST(NotificationCenter, RemovingReleasesTheObserversCaptures) {
  NotificationCenter center;
  auto captured = std::make_shared<int>(1);
  auto token = center.addObserver("N", [captured](const std::string&) {});
  EXPECT_EQ(captured.use_count(), 2);
  center.removeObserver(token);
  EXPECT_EQ(captured.use_count(), 1);
}

}  // namespace
}  // namespace vorn::app::platform
