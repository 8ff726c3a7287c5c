// The whole headless platform in one piece.
#include "platform/headless/platform.h"

#include "platform/posix/files.h"

namespace vorn::app::platform {

// Every call builds a new set of services; no object is shared between two platforms made this
// way.
HeadlessPlatform HeadlessPlatform::make(const std::filesystem::path& root) {
  HeadlessPlatform p;
  p.clock = std::make_shared<HeadlessClock>();
  // The main loop gets the clock, so advancing virtual time also moves the clock's wall time.
  p.mainLoop = std::make_shared<HeadlessMainLoop>(p.clock);
  p.notificationCenter = std::make_shared<RecordingNotificationCenter>();
  // Files use the real POSIX file system, while paths keep them under `root`.
  p.files = std::make_shared<PosixFiles>();
  p.paths = std::make_shared<HeadlessPaths>(root);
  p.bundle = std::make_shared<HeadlessBundle>();
  p.process = std::make_shared<HeadlessProcess>();
  p.panelFactory = std::make_shared<HeadlessPanelFactory>();
  p.screenList = std::make_shared<HeadlessScreenList>();
  p.mouse = std::make_shared<HeadlessMouse>();
  p.systemAppearance = std::make_shared<HeadlessAppearance>();
  p.hotKeyBackend = std::make_shared<HeadlessHotKeyBackend>();
  // Screen capture works on the same main loop, so its scheduled work runs only when the test
  // advances time.
  p.screenCaptureBackend = std::make_shared<HeadlessScreenCapture>(p.mainLoop);
  p.windowListBackend = std::make_shared<HeadlessWindowList>();
  p.application = std::make_shared<HeadlessApplication>();
  p.inputMethodKit = std::make_shared<HeadlessInputMethodKit>();
  p.inputSourceRegistry = std::make_shared<ScriptedInputSourceRegistry>();
  p.pasteboards = std::make_shared<RecordingPasteboards>();
  p.dynamicLoader = std::make_shared<HeadlessDynamicLoader>();
  p.overlayUi = std::make_shared<HeadlessOverlayUi>();
  p.workspace = std::make_shared<HeadlessWorkspace>();
  p.panels = std::make_shared<HeadlessPanels>();
  p.alertService = std::make_shared<ScriptedAlerts>();
  p.soundService = std::make_shared<RecordingSounds>();
  p.windowHost = std::make_shared<HeadlessWindowHost>();
  return p;
}

// The result holds the same shared objects as these members, so what the code under test does
// through the Platform can be read back through the typed headless members. Each call gives a new
// Platform pointing at the same objects.
Platform HeadlessPlatform::services() const {
  Platform s;
  s.mainLoop = mainLoop;
  s.notificationCenter = notificationCenter;
  s.files = files;
  s.paths = paths;
  s.clock = clock;
  s.bundle = bundle;
  s.process = process;
  s.panelFactory = panelFactory;
  s.screenList = screenList;
  s.mouse = mouse;
  s.systemAppearance = systemAppearance;
  s.hotKeyBackend = hotKeyBackend;
  s.screenCaptureBackend = screenCaptureBackend;
  s.windowListBackend = windowListBackend;
  s.application = application;
  s.inputMethodKit = inputMethodKit;
  s.inputSourceRegistry = inputSourceRegistry;
  s.pasteboards = pasteboards;
  s.dynamicLoader = dynamicLoader;
  s.overlayUi = overlayUi;
  s.workspace = workspace;
  s.panels = panels;
  s.alertService = alertService;
  s.soundService = soundService;
  s.windowHost = windowHost;
  return s;
}

}  // namespace vorn::app::platform
