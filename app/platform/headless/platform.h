// The whole headless platform in one piece: virtual time, recording
// notifications, an in-memory bundle and process, recording panels,
// scripted screens, mouse and appearance, hot keys, screen captures and
// window lists, an input-method framework with recording clients, a
// scripted input-source registry, recording pasteboards, a table-driven
// loader, recording windows, an application object that returns from run()
// at once, overlay windows' services, running applications, save panels,
// alerts and sounds, and the real files over folders below a root the
// test chooses.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "platform/headless/application.h"
#include "platform/headless/bundle.h"
#include "platform/headless/capture.h"
#include "platform/headless/clock.h"
#include "platform/headless/dialogs.h"
#include "platform/headless/hot_keys.h"
#include "platform/headless/dynamic_loader.h"
#include "platform/headless/input_method.h"
#include "platform/headless/input_sources.h"
#include "platform/headless/main_loop.h"
#include "platform/headless/notification_center.h"
#include "platform/headless/overlay_ui.h"
#include "platform/headless/panels.h"
#include "platform/headless/pasteboard.h"
#include "platform/headless/paths.h"
#include "platform/headless/process.h"
#include "platform/headless/screens.h"
#include "platform/headless/sound.h"
#include "platform/headless/window_list.h"
#include "platform/headless/workspace.h"
#include "platform/headless/windows.h"
#include "platform/registry.h"

namespace vorn::app::platform {

struct HeadlessPlatform {
  std::shared_ptr<HeadlessClock> clock;
  std::shared_ptr<HeadlessMainLoop> mainLoop;
  std::shared_ptr<RecordingNotificationCenter> notificationCenter;
  std::shared_ptr<Files> files;
  std::shared_ptr<HeadlessPaths> paths;
  std::shared_ptr<HeadlessBundle> bundle;
  std::shared_ptr<HeadlessProcess> process;
  std::shared_ptr<HeadlessPanelFactory> panelFactory;
  std::shared_ptr<HeadlessScreenList> screenList;
  std::shared_ptr<HeadlessMouse> mouse;
  std::shared_ptr<HeadlessAppearance> systemAppearance;
  std::shared_ptr<HeadlessHotKeyBackend> hotKeyBackend;
  std::shared_ptr<HeadlessScreenCapture> screenCaptureBackend;
  std::shared_ptr<HeadlessWindowList> windowListBackend;
  std::shared_ptr<HeadlessApplication> application;
  std::shared_ptr<HeadlessInputMethodKit> inputMethodKit;
  std::shared_ptr<ScriptedInputSourceRegistry> inputSourceRegistry;
  std::shared_ptr<RecordingPasteboards> pasteboards;
  std::shared_ptr<HeadlessDynamicLoader> dynamicLoader;
  std::shared_ptr<HeadlessOverlayUi> overlayUi;
  std::shared_ptr<HeadlessWorkspace> workspace;
  std::shared_ptr<HeadlessPanels> panels;
  std::shared_ptr<ScriptedAlerts> alertService;
  std::shared_ptr<RecordingSounds> soundService;
  std::shared_ptr<HeadlessWindowHost> windowHost;

  // Fresh pieces; the folders (see HeadlessPaths) lie below `root`.
  static HeadlessPlatform make(const std::filesystem::path& root);
  // The registry's view of these pieces.
  Platform services() const;
};

// Installs a fresh headless platform for the lifetime of the scope and
// restores the previous one afterwards.
class ScopedHeadlessPlatform : public HeadlessPlatform {
 public:
  explicit ScopedHeadlessPlatform(const std::filesystem::path& root)
      : HeadlessPlatform(make(root)), scope_(services()) {}

 private:
  ScopedPlatform scope_;
};

}  // namespace vorn::app::platform
