// The one registry of platform services. Each slot holds the installed
// implementation of one interface: the real ones in the application, the
// headless ones in tests. Code reaches a service through the accessor of
// its slot (files(), mainLoop(), ...), which stops the process with a
// message when nothing is installed there: a missing service is a wiring
// fault, not a condition to handle.
//
// To add a service: declare its interface in a header of its own, add a
// slot below, and an accessor with VORN_PLATFORM_SLOT in registry.cpp.
#pragma once

#include <memory>

namespace vorn::app::platform {

class MainLoop;
class NotificationCenter;
class Files;
class Paths;
class Clock;
class Bundle;
class Process;
class PanelFactory;
class ScreenList;
class Mouse;
class SystemAppearance;
class HotKeyBackend;
class ScreenCaptureBackend;
class WindowListBackend;
class Application;
class InputMethodKit;
class InputSourceRegistry;
class Pasteboards;
class DynamicLoader;
class OverlayUi;
class Workspace;
class Panels;
class AlertService;
class SoundService;
class WindowHost;

struct Platform {
  std::shared_ptr<MainLoop> mainLoop;
  std::shared_ptr<NotificationCenter> notificationCenter;
  std::shared_ptr<Files> files;
  std::shared_ptr<Paths> paths;
  std::shared_ptr<Clock> clock;
  std::shared_ptr<Bundle> bundle;
  std::shared_ptr<Process> process;
  std::shared_ptr<PanelFactory> panelFactory;
  std::shared_ptr<ScreenList> screenList;
  std::shared_ptr<Mouse> mouse;
  std::shared_ptr<SystemAppearance> systemAppearance;
  std::shared_ptr<HotKeyBackend> hotKeyBackend;
  std::shared_ptr<ScreenCaptureBackend> screenCaptureBackend;
  std::shared_ptr<WindowListBackend> windowListBackend;
  std::shared_ptr<Application> application;
  std::shared_ptr<InputMethodKit> inputMethodKit;
  std::shared_ptr<InputSourceRegistry> inputSourceRegistry;
  std::shared_ptr<Pasteboards> pasteboards;
  std::shared_ptr<DynamicLoader> dynamicLoader;
  std::shared_ptr<OverlayUi> overlayUi;
  std::shared_ptr<Workspace> workspace;
  std::shared_ptr<Panels> panels;
  std::shared_ptr<AlertService> alertService;
  std::shared_ptr<SoundService> soundService;
  std::shared_ptr<WindowHost> windowHost;
};

// The installed services. Slots may be empty; fill single slots through
// this reference, or all of them with install().
Platform& installed();
// Replaces every slot.
void install(Platform platform);
// Empties every slot.
void reset();

// Installs `platform` for the lifetime of the scope and puts back what was
// installed before when it ends. For tests.
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Platform platform) : saved_(installed()) { install(std::move(platform)); }
  ~ScopedPlatform() { install(std::move(saved_)); }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Platform saved_;
};

// Checked access to one slot.
MainLoop& mainLoop();
NotificationCenter& notificationCenter();
Files& files();
Paths& paths();
Clock& clock();
Bundle& bundle();
Process& process();
PanelFactory& panelFactory();
ScreenList& screenList();
Mouse& mouse();
SystemAppearance& systemAppearance();
HotKeyBackend& hotKeyBackend();
ScreenCaptureBackend& screenCaptureBackend();
WindowListBackend& windowListBackend();
Application& application();
InputMethodKit& inputMethodKit();
InputSourceRegistry& inputSourceRegistry();
Pasteboards& pasteboards();
DynamicLoader& dynamicLoader();
OverlayUi& overlayUi();
Workspace& workspace();
Panels& panels();
AlertService& alertService();
SoundService& soundService();
WindowHost& windowHost();

}  // namespace vorn::app::platform
