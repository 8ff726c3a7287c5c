// vorn-input: the input method's process.
//
// The services come from the platform registry. Until a desktop layer
// provides the windows and the input-method framework, the process runs
// over the real pieces that need no desktop (files, paths, clock, process,
// dlopen, a main loop that ends on SIGINT or SIGTERM) and fills the other
// slots with the in-memory stand-ins: panels and windows that draw
// nowhere, one fixed screen, an input-method framework no client can reach
// yet, an empty input-source registry and pasteboards that keep nothing.
//
// The resources (system.vdict) are read from $VORN_RESOURCE_DIR, else from
// the build folder.
#include <memory>
#include <string>

#include "input/app_delegate.h"
#include "input/identity.h"
#include "input/input_controller.h"
#include "input/services.h"
#include "platform/headless/input_method.h"
#include "platform/headless/input_sources.h"
#include "platform/headless/panels.h"
#include "platform/headless/pasteboard.h"
#include "platform/headless/screens.h"
#include "platform/headless/windows.h"
#include "platform/posix/bundle.h"
#include "platform/posix/main_loop.h"
#include "platform/posix/platform.h"
#include "platform/posix/process.h"
#include "platform/registry.h"

namespace {

using namespace vorn::app;
using namespace vorn::app::platform;

std::filesystem::path resourceDirectory() {
  if (auto dir = environmentVariable("VORN_RESOURCE_DIR"); dir && !dir->empty()) return *dir;
  return VORN_DEFAULT_RESOURCE_DIR;
}

// The slots a desktop layer fills, filled without one.
void fillWithoutDesktop(Platform& p) {
  p.panelFactory = std::make_shared<HeadlessPanelFactory>();
  p.screenList = std::make_shared<HeadlessScreenList>();
  p.mouse = std::make_shared<HeadlessMouse>();
  p.systemAppearance = std::make_shared<HeadlessAppearance>();
  p.inputMethodKit = std::make_shared<HeadlessInputMethodKit>();
  p.inputSourceRegistry = std::make_shared<ScriptedInputSourceRegistry>();
  p.pasteboards = std::make_shared<RecordingPasteboards>();
  p.windowHost = std::make_shared<HeadlessWindowHost>();
}

}  // namespace

int main(int argc, char** argv) {
  Platform p = makePosixPlatform(argc, argv);
  auto loop = std::make_shared<PosixMainLoop>();
  p.mainLoop = loop;
  p.application = std::make_shared<PosixApplication>(loop);
  p.bundle = std::make_shared<DirectoryBundle>(
      kBundleIdentifier, resourceDirectory(),
      std::map<std::string, InfoValue, std::less<>>{
          {kConnectionNameInfoKey, std::string(kFallbackConnectionName)},
          {kInputControllerClassInfoKey, std::string(VornInputController::className)}});
  fillWithoutDesktop(p);
  install(std::move(p));
  // The screenshot tool is a stand-in until it exists.
  installScreenshotService(std::make_shared<RecordingScreenshotService>());
  installPreferencesService(std::make_shared<PreferencesWindowService>());
  return AppDelegate::main();
}
