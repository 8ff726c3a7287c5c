// The one registry of platform services.
#include "platform/registry.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace vorn::app::platform {

namespace {

// A function-local static, so the registry is built on first use rather than at some point of
// static initialisation; installed(), install(), reset() and every slot accessor reach the same
// object through it.
Platform& slots() {
  static Platform p;
  return p;
}

// Prints the slot's name to standard error and aborts. It never returns, so require() can
// dereference the slot straight after its check.
[[noreturn]] void missing(const char* name) {
  const char prefix[] = "vorn: no platform service installed for ";
  // Plain write(2): nothing else of the platform can be trusted here.
  (void)!::write(2, prefix, sizeof prefix - 1);
  (void)!::write(2, name, std::strlen(name));
  (void)!::write(2, "\n", 1);
  std::abort();
}

template <class T>
T& require(const std::shared_ptr<T>& slot, const char* name) {
  if (!slot) missing(name);
  return *slot;
}

}  // namespace

Platform& installed() { return slots(); }
// The whole Platform is moved in, so a slot left empty in the argument is emptied here too, and
// its accessor aborts afterwards.
void install(Platform platform) { slots() = std::move(platform); }
void reset() { slots() = Platform{}; }

// Each use defines the checked accessor of one slot and turns the slot's name into the message's
// text: with nothing installed, files() prints "files" and aborts.
#define VORN_PLATFORM_SLOT(Type, slot) \
  Type& slot() { return require(slots().slot, #slot); }

VORN_PLATFORM_SLOT(MainLoop, mainLoop)
VORN_PLATFORM_SLOT(NotificationCenter, notificationCenter)
VORN_PLATFORM_SLOT(Files, files)
VORN_PLATFORM_SLOT(Paths, paths)
VORN_PLATFORM_SLOT(Clock, clock)
VORN_PLATFORM_SLOT(Bundle, bundle)
VORN_PLATFORM_SLOT(Process, process)
VORN_PLATFORM_SLOT(PanelFactory, panelFactory)
VORN_PLATFORM_SLOT(ScreenList, screenList)
VORN_PLATFORM_SLOT(Mouse, mouse)
VORN_PLATFORM_SLOT(SystemAppearance, systemAppearance)
VORN_PLATFORM_SLOT(HotKeyBackend, hotKeyBackend)
VORN_PLATFORM_SLOT(ScreenCaptureBackend, screenCaptureBackend)
VORN_PLATFORM_SLOT(WindowListBackend, windowListBackend)
VORN_PLATFORM_SLOT(Application, application)
VORN_PLATFORM_SLOT(InputMethodKit, inputMethodKit)
VORN_PLATFORM_SLOT(InputSourceRegistry, inputSourceRegistry)
VORN_PLATFORM_SLOT(Pasteboards, pasteboards)
VORN_PLATFORM_SLOT(DynamicLoader, dynamicLoader)
VORN_PLATFORM_SLOT(OverlayUi, overlayUi)
VORN_PLATFORM_SLOT(Workspace, workspace)
VORN_PLATFORM_SLOT(Panels, panels)
VORN_PLATFORM_SLOT(AlertService, alertService)
VORN_PLATFORM_SLOT(SoundService, soundService)
VORN_PLATFORM_SLOT(WindowHost, windowHost)

#undef VORN_PLATFORM_SLOT

}  // namespace vorn::app::platform
