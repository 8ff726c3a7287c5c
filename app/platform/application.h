// The application object: it runs the main loop and tells its delegate
// when launching has finished and when the application is about to end.
#pragma once

#include <memory>

namespace vorn::app::platform {

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual void applicationDidFinishLaunching() {}
  virtual void applicationWillTerminate() {}
};

class Application {
 public:
  virtual ~Application() = default;

  // The delegate is held weakly: its owner keeps it alive.
  virtual void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) = 0;
  virtual std::shared_ptr<ApplicationDelegate> delegate() const = 0;

  // Finishes launching (the delegate hears of it), then runs the main loop
  // until terminate(). Returns only then.
  virtual void run() = 0;
  // Tells the delegate that the application will terminate and ends run()
  // (on the next turn of the loop when called from inside it).
  virtual void terminate() = 0;
  // Brings the application's own windows to the front.
  virtual void activate() = 0;
};

}  // namespace vorn::app::platform
