// The application object on the X desktop: opens the display, makes the
// real platform (the POSIX services with GLib's main loop, popup panels,
// monitors, pointer, the GTK theme's appearance and IBus), runs the main
// loop and ends it in order on request or on SIGINT, SIGTERM and SIGHUP.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/gtk/main_loop.h"
#include "platform/posix/bundle.h"
#include "platform/registry.h"

namespace vorn::app::platform {

class DesktopApplication final : public Application, public std::enable_shared_from_this<DesktopApplication> {
 public:
  // Opens the X display (GTK's initialisation; arguments GTK knows are
  // taken out of argv). Null when there is no display to open.
  static std::shared_ptr<DesktopApplication> open(int& argc, char**& argv);

  // The real services for this process, the desktop's and this
  // application included. The IBus engine is started by the daemon when
  // the arguments hold the launch switch.
  Platform makePlatform(int argc, const char* const* argv, std::shared_ptr<Bundle> bundle);

  const std::shared_ptr<GlibMainLoop>& mainLoop() const { return mainLoop_; }

  void setDelegate(std::weak_ptr<ApplicationDelegate> delegate) override { delegate_ = std::move(delegate); }
  std::shared_ptr<ApplicationDelegate> delegate() const override { return delegate_.lock(); }
  // The delegate hears that launching finished, then the main loop runs
  // until terminate().
  void run() override;
  // Once: the delegate's applicationWillTerminate, then run() returns.
  void terminate() override;
  // Nothing: the input method has no window to bring forward.
  void activate() override {}
  bool isTerminating() const { return terminating_; }

  ~DesktopApplication() override;
  DesktopApplication(const DesktopApplication&) = delete;
  DesktopApplication& operator=(const DesktopApplication&) = delete;

  struct Key;  // limits construction to open()
  explicit DesktopApplication(const Key&);

 private:
  std::shared_ptr<GlibMainLoop> mainLoop_;
  std::weak_ptr<ApplicationDelegate> delegate_;
  std::vector<unsigned> signalSources_;
  bool terminating_ = false;
};

// The folder of the running executable, or empty when it cannot be read.
std::filesystem::path executablePath();

}  // namespace vorn::app::platform
