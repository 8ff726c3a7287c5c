// The application object on the X desktop: opens the display, installs the
// real platform (the POSIX services with GLib's main loop, popup panels,
// monitors, pointer and the GTK theme's appearance), runs the main loop and
// ends it in order on request or on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/main_loop.h"
#include "platform/posix/bundle.h"
#include "platform/registry.h"

namespace vorn::app::platform {

class DesktopApplication {
 public:
  // Opens the X display (GTK's initialisation; arguments GTK knows are
  // taken out of argv). Null when there is no display to open.
  static std::unique_ptr<DesktopApplication> open(int& argc, char**& argv);

  // The real services for this process, the desktop's included.
  Platform makePlatform(int argc, const char* const* argv, std::shared_ptr<Bundle> bundle) const;

  const std::shared_ptr<GlibMainLoop>& mainLoop() const { return mainLoop_; }

  // Called once, in the order added, when the application is about to end.
  void onWillTerminate(std::function<void()> handler) { willTerminate_.push_back(std::move(handler)); }
  // Runs the main loop until terminate().
  void run();
  // Runs the termination handlers (once) and leaves run().
  void terminate();
  bool isTerminating() const { return terminating_; }

  ~DesktopApplication();
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

 private:
  DesktopApplication();

  std::shared_ptr<GlibMainLoop> mainLoop_;
  std::vector<std::function<void()>> willTerminate_;
  std::vector<unsigned> signalSources_;
  bool terminating_ = false;
};

// The folder of the running executable, or empty when it cannot be read.
std::filesystem::path executableDirectory();

// The application's bundle: `identifier`, the information entries given,
// and its resources in $VORN_RESOURCE_DIR when that is an absolute path,
// else in the folder "resources" beside the executable.
std::shared_ptr<DirectoryBundle> applicationBundle(std::string identifier,
                                                   std::map<std::string, InfoValue, std::less<>> info = {});

}  // namespace vorn::app::platform
