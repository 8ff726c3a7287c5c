// The application object on the X desktop.
#include "platform/gtk/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <system_error>

#include "platform/gtk/appearance.h"
#include "platform/gtk/ibus_component.h"
#include "platform/gtk/ibus_server.h"
#include "platform/gtk/ibus_sources.h"
#include "platform/gtk/panels.h"
#include "platform/gtk/screens.h"
#include "platform/posix/platform.h"

namespace vorn::app::platform {

struct DesktopApplication::Key {};

std::shared_ptr<DesktopApplication> DesktopApplication::open(int& argc, char**& argv) {
  // X11 only, also in a Wayland session (through Xwayland): the candidate
  // window is placed at screen coordinates, and the hot key, the capture
  // and the window list are X's. Under GDK's Wayland backend the popups
  // have no parent to be placed by and are never shown.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) return nullptr;
  return std::make_shared<DesktopApplication>(Key{});
}

DesktopApplication::DesktopApplication(const Key&) : mainLoop_(std::make_shared<GlibMainLoop>()) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    signalSources_.push_back(g_unix_signal_add(
        signal,
        [](gpointer self) -> gboolean {
          static_cast<DesktopApplication*>(self)->terminate();
          return G_SOURCE_CONTINUE;
        },
        this));
  }
}

DesktopApplication::~DesktopApplication() {
  for (unsigned id : signalSources_) g_source_remove(id);
}

Platform DesktopApplication::makePlatform(int argc, const char* const* argv, std::shared_ptr<Bundle> bundle) {
  Platform p = makePosixPlatform(argc, argv);
  p.mainLoop = mainLoop_;
  p.bundle = std::move(bundle);
  p.application = shared_from_this();
  auto appearance = std::make_shared<GtkSystemAppearance>();
  p.systemAppearance = appearance;
  p.panelFactory = std::make_shared<GtkPanelFactory>(appearance);
  p.screenList = std::make_shared<GtkScreenList>();
  p.mouse = std::make_shared<GtkMouse>();
  const bool launched = std::any_of(argv, argv + argc, [](const char* a) { return a && std::string(a) == kIBusLaunchSwitch; });
  p.inputMethodKit = std::make_shared<IBusInputMethodKit>(executablePath().string(), launched);
  p.inputSourceRegistry = std::make_shared<IBusInputSourceRegistry>(executablePath().string());
  return p;
}

void DesktopApplication::run() {
  if (auto d = delegate()) d->applicationDidFinishLaunching();
  if (!terminating_) mainLoop_->run();
}

void DesktopApplication::terminate() {
  if (terminating_) return;
  terminating_ = true;
  if (auto d = delegate()) d->applicationWillTerminate();
  mainLoop_->quit();
}

std::filesystem::path executablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe;
}

}  // namespace vorn::app::platform
