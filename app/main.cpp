// vorn-input: the input method's process.
//
// The services come from the platform registry. With an X display the
// process is an IBus engine on the GTK desktop (app/platform/gtk). Without
// one it runs over the real pieces that need no desktop (files, paths,
// clock, process, dlopen, a main loop that ends on SIGINT or SIGTERM) and
// fills the other slots with the in-memory stand-ins: panels that draw
// nowhere, one fixed screen, an input-method framework no client can reach
// and pasteboards that keep nothing. Registration always goes to IBus.
// On the desktop the screenshot tool runs on X11 and GTK, and the
// preferences window is a GTK window built from the pages' controls.
//
// The resources (system.vdict) are read from $VORN_RESOURCE_DIR, else from
// the installed folder beside the program (../share/vorn-input) when it
// holds them, else from the build folder.
//
// Options: --help, --version, --preferences (the running instance's
// preferences window, else one in a process of its own), and
// --register-input-source; anything else is a usage error (status 2).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/app_delegate.h"
#include "input/command_line.h"
#include "input/identity.h"
#include "input/input_controller.h"
#include "input/screenshot_service.h"
#include "input/services.h"
#include "preferences/gtk/preferences_gtk_view.h"
#include "platform/headless/capture.h"
#include "platform/headless/dialogs.h"
#include "platform/headless/hot_keys.h"
#include "platform/headless/input_method.h"
#include "platform/headless/panels.h"
#include "platform/headless/pasteboard.h"
#include "platform/headless/overlay_ui.h"
#include "platform/headless/screens.h"
#include "platform/headless/sound.h"
#include "platform/headless/window_list.h"
#include "platform/headless/workspace.h"
#include "platform/headless/windows.h"
#include "platform/gtk/application.h"
#include "platform/gtk/desktop_services.h"
#include "platform/gtk/hot_keys.h"
#include "platform/gtk/ibus_component.h"
#include "platform/gtk/instance_link.h"
#include "platform/gtk/overlay.h"
#include "platform/gtk/screen_capture.h"
#include "platform/gtk/window_list.h"
#include "platform/gtk/ibus_sources.h"
#include "platform/gtk/window_host.h"
#include "platform/posix/bundle.h"
#include "platform/posix/main_loop.h"
#include "platform/posix/platform.h"
#include "platform/posix/process.h"
#include "platform/posix/supervisor.h"
#include "platform/registry.h"

namespace {

using namespace vorn::app;
using namespace vorn::app::platform;

std::filesystem::path resourceDirectory() {
  if (auto dir = environmentVariable("VORN_RESOURCE_DIR"); dir && !dir->empty()) return *dir;
  // Installed: beside the program's folder (PREFIX/bin -> PREFIX/share/vorn-input).
  const std::filesystem::path exe = executablePath();
  if (!exe.empty()) {
    const std::filesystem::path installed = exe.parent_path() / VORN_INSTALLED_RESOURCE_DIR;
    std::error_code ec;
    if (std::filesystem::is_regular_file(installed / "system.vdict", ec)) return installed.lexically_normal();
  }
  return VORN_DEFAULT_RESOURCE_DIR;
}

// The slots a desktop layer fills, filled without one.
void fillWithoutDesktop(Platform& p) {
  p.panelFactory = std::make_shared<HeadlessPanelFactory>();
  p.screenList = std::make_shared<HeadlessScreenList>();
  p.mouse = std::make_shared<HeadlessMouse>();
  p.systemAppearance = std::make_shared<HeadlessAppearance>();
  p.inputMethodKit = std::make_shared<HeadlessInputMethodKit>();
  p.inputSourceRegistry = std::make_shared<IBusInputSourceRegistry>(executablePath().string());
  p.pasteboards = std::make_shared<RecordingPasteboards>();
  p.windowHost = std::make_shared<HeadlessWindowHost>();
}

// The screenshot tool on the X desktop: hot keys grabbed on the root
// window, the monitors read back from the X server, overlays as GTK popup
// windows, the CLIPBOARD selection, GTK dialogs and the display bell.
void fillScreenshotDesktop(Platform& p) {
  p.hotKeyBackend = std::make_shared<X11HotKeyBackend>();
  p.screenCaptureBackend = std::make_shared<X11ScreenCapture>(p.mainLoop);
  p.windowListBackend = std::make_shared<X11WindowList>();
  p.overlayUi = std::make_shared<GtkOverlayUi>();
  p.workspace = std::make_shared<X11Workspace>();
  p.pasteboards = std::make_shared<GtkPasteboards>();
  p.panels = std::make_shared<GtkSavePanels>();
  p.alertService = std::make_shared<GtkAlerts>();
  p.soundService = std::make_shared<X11Sounds>();
}

// The screenshot tool's slots without a desktop: the tool finds its hot
// key refused and no capture permission, so it registers nothing, opens no
// overlay, and says so ("未生效" in the menu).
void fillScreenshotStandIns(Platform& p) {
  auto hotKeys = std::make_shared<HeadlessHotKeyBackend>();
  hotKeys->setInstallStatus(hot_key_status::eventNotHandled);
  p.hotKeyBackend = hotKeys;
  auto capture = std::make_shared<HeadlessScreenCapture>(p.mainLoop);
  capture->setGranted(false);
  p.screenCaptureBackend = capture;
  p.windowListBackend = std::make_shared<HeadlessWindowList>();
  p.overlayUi = std::make_shared<HeadlessOverlayUi>();
  p.workspace = std::make_shared<HeadlessWorkspace>();
  p.panels = std::make_shared<HeadlessPanels>();
  p.alertService = std::make_shared<ScriptedAlerts>();
  p.soundService = std::make_shared<RecordingSounds>();
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line =
      parseCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc), {kIBusLaunchSwitch});
  switch (line.action) {
    case CommandLineAction::help:
      std::fputs(usageText("vorn-input").c_str(), stdout);
      return 0;
    case CommandLineAction::version:
      std::fputs(versionText(VORN_VERSION).c_str(), stdout);
      return 0;
    case CommandLineAction::usageError:
      std::fprintf(stderr, "vorn-input: unknown option: %s\n", line.offending.c_str());
      std::fputs(usageText("vorn-input").c_str(), stderr);
      return 2;
    default:
      break;
  }
  // Started by the IBus daemon: a crashed engine process is started again
  // (the daemon never does that), and the new one becomes the current
  // engine again unless the user chose another meanwhile.
  int restart = 0;
  if (line.action == CommandLineAction::run &&
      std::any_of(argv + 1, argv + argc, [](const char* a) { return std::string_view(a) == kIBusLaunchSwitch; })) {
    restart = superviseRestarts({.say = [](const std::string& line) { std::fputs(line.c_str(), stderr); }});
  }
  const bool preferencesOnly = line.action == CommandLineAction::preferences;
  // The window of a running input method applies every change at once.
  if (preferencesOnly && InstanceLink::askToShowPreferences()) return 0;

  auto bundle = std::make_shared<DirectoryBundle>(
      kBundleIdentifier, resourceDirectory(),
      std::map<std::string, InfoValue, std::less<>>{
          {kConnectionNameInfoKey, std::string(kFallbackConnectionName)},
          {kInputControllerClassInfoKey, std::string(VornInputController::className)}});
  const std::vector<std::string> arguments(argv, argv + argc);  // before GTK takes its own out
  std::vector<const char*> args;
  for (const auto& a : arguments) args.push_back(a.c_str());
  if (auto desktop = DesktopApplication::open(argc, argv)) {
    Platform p = desktop->makePlatform(static_cast<int>(args.size()), args.data(), std::move(bundle));
    // The preferences window is a GTK window built from the pages' controls.
    auto windowHost = std::make_shared<GtkWindowHost>(presentPreferences);
    // A process of the window alone ends when the window is closed.
    if (preferencesOnly) windowHost->setWindowHiddenHandler([] { application().terminate(); });
    p.windowHost = std::move(windowHost);
    fillScreenshotDesktop(p);
    install(std::move(p));
  } else if (preferencesOnly) {
    std::fputs("vorn-input: the preferences window needs an X display (none could be opened)\n", stderr);
    return 1;
  } else if (restart > 0) {
    // A new engine process for a desktop that is gone.
    std::fputs("vorn-input: no X display any more; the engine ends\n", stderr);
    return 1;
  } else {
    Platform p = makePosixPlatform(static_cast<int>(args.size()), args.data());
    auto loop = std::make_shared<PosixMainLoop>();
    p.mainLoop = loop;
    p.application = std::make_shared<PosixApplication>(loop);
    p.bundle = std::move(bundle);
    fillWithoutDesktop(p);
    fillScreenshotStandIns(p);
    install(std::move(p));
  }
  installScreenshotService(std::make_shared<CoordinatorScreenshotService>());
  installPreferencesService(std::make_shared<PreferencesWindowService>());
  const auto showPreferences = [] { preferencesService()->show(PreferencesTab::general); };
  if (preferencesOnly) {
    const auto link = InstanceLink::publish(InstanceLink::Role::preferencesOnly, showPreferences);
    const auto delegate = std::make_shared<PreferencesAppDelegate>();
    application().setDelegate(delegate);
    application().run();
    return 0;
  }
  std::unique_ptr<InstanceLink> link;
  if (line.action == CommandLineAction::run) link = InstanceLink::publish(InstanceLink::Role::inputMethod, showPreferences);
  if (restart > 0 && installed().mainLoop) {
    // After launching has opened the server, on the running main loop.
    mainLoop().post([] { selectEngineWhenNoneIsCurrent(vornEngineInfo(kBundleIdentifier, {}).engineName); });
  }
  return AppDelegate::main();
}
