// Tests of the main loop and the application object for a process without a desktop.
#include "platform/posix/main_loop.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/posix/dynamic_loader.h"

namespace vorn::app::platform {
namespace {

// Records the delegate calls in order; onLaunch lets a test schedule work once run() has started.
struct LoggingDelegate : ApplicationDelegate {
  std::vector<std::string> log;
  std::function<void()> onLaunch;
  void applicationDidFinishLaunching() override {
    log.emplace_back("launched");
    if (onLaunch) onLaunch();
  }
  void applicationWillTerminate() override { log.emplace_back("terminating"); }
};

TEST(PosixMainLoop, RunsDueItemsInOrderAndReportsTheNextDeadline) {
  PosixMainLoop loop;
  std::vector<int> ran;
  loop.post([&] { ran.push_back(1); });
  auto cancelled = loop.post([&] { ran.push_back(2); });
  loop.post([&] {
    ran.push_back(3);
    // Posted while runDue is running and due now, so it runs in the same call, after item 3.
    loop.post([&] { ran.push_back(4); });  // due now as well
  });
  loop.after(60, [&] { ran.push_back(5); });
  // Cancelled before runDue, so item 2 never runs.
  cancelled->cancel();
  const double wait = loop.runDue();
  EXPECT_EQ(ran, (std::vector<int>{1, 3, 4}));
  // Only the 60-second item is left, so the wait lies between 59 and 60.
  EXPECT_GT(wait, 59);
  EXPECT_LE(wait, 60);
}

TEST(PosixApplication, RunsUntilTerminatedFromTheLoop) {
  auto loop = std::make_shared<PosixMainLoop>();
  PosixApplication app(loop);
  auto delegate = std::make_shared<LoggingDelegate>();
  app.setDelegate(delegate);
  delegate->onLaunch = [&] {
    loop->after(0.02, [&] {
      // Called twice, but "terminating" is logged only once.
      app.terminate();
      app.terminate();  // once only
    });
  };
  app.run();
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"launched", "terminating"}));
}

TEST(PosixApplication, ATerminationSignalEndsTheRun) {
  auto loop = std::make_shared<PosixMainLoop>();
  PosixApplication app(loop);
  auto delegate = std::make_shared<LoggingDelegate>();
  app.setDelegate(delegate);
  // The handler writes to the pipe, and the next wait in run() sees the byte and terminates.
  delegate->onLaunch = [&] { loop->after(0.01, [] { ::raise(SIGTERM); }); };
  app.run();
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"launched", "terminating"}));
}

TEST(PosixDynamicLoader, FindsFunctionsByName) {
  PosixDynamicLoader loader;
  EXPECT_EQ(loader.open("/nonexistent/libnothing.so"), nullptr);
  // libm.so.6 is the GNU C library's maths library, which is expected to be present.
  auto libm = loader.open("libm.so.6");
  ASSERT_NE(libm, nullptr);
  EXPECT_EQ(libm->symbol("no_such_function_here"), nullptr);
  auto cosine = reinterpret_cast<double (*)(double)>(libm->symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
}

}  // namespace
}  // namespace vorn::app::platform
