#include "platform/gtk/application.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <system_error>

#include "platform/gtk/appearance.h"
#include "platform/gtk/panels.h"
#include "platform/gtk/screens.h"
#include "platform/posix/platform.h"
#include "platform/posix/process.h"

namespace vorn::app::platform {

std::unique_ptr<DesktopApplication> DesktopApplication::open(int& argc, char**& argv) {
  if (!gtk_init_check(&argc, &argv)) return nullptr;
  return std::unique_ptr<DesktopApplication>(new DesktopApplication());
}

DesktopApplication::DesktopApplication() : mainLoop_(std::make_shared<GlibMainLoop>()) {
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

Platform DesktopApplication::makePlatform(int argc, const char* const* argv, std::shared_ptr<Bundle> bundle) const {
  Platform p = makePosixPlatform(argc, argv);
  p.mainLoop = mainLoop_;
  p.bundle = std::move(bundle);
  auto appearance = std::make_shared<GtkSystemAppearance>();
  p.systemAppearance = appearance;
  p.panelFactory = std::make_shared<GtkPanelFactory>(appearance);
  p.screenList = std::make_shared<GtkScreenList>();
  p.mouse = std::make_shared<GtkMouse>();
  return p;
}

void DesktopApplication::run() {
  if (!terminating_) mainLoop_->run();
}

void DesktopApplication::terminate() {
  if (terminating_) return;
  terminating_ = true;
  // A handler may add more; run them by index.
  for (std::size_t i = 0; i < willTerminate_.size(); ++i) {
    auto handler = willTerminate_[i];
    if (handler) handler();
  }
  mainLoop_->quit();
}

std::filesystem::path executableDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

std::shared_ptr<DirectoryBundle> applicationBundle(std::string identifier,
                                                   std::map<std::string, InfoValue, std::less<>> info) {
  std::filesystem::path resources;
  if (auto dir = environmentVariable("VORN_RESOURCE_DIR"); dir && !dir->empty() && dir->front() == '/') {
    resources = *dir;
  } else {
    resources = executableDirectory() / "resources";
  }
  return std::make_shared<DirectoryBundle>(std::move(identifier), std::move(resources), std::move(info));
}

}  // namespace vorn::app::platform
