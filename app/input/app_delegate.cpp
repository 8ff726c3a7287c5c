// The application's shell: start-up in a fixed order and the orderly end.
#include "input/app_delegate.h"

#include <algorithm>

#include "bridge/engine_bridge.h"
#include "candidates/candidate_panel.h"
#include "candidates/status_hud_panel.h"
#include "input/identity.h"
#include "input/input_controller.h"
#include "input/input_source_registrar.h"
#include "input/services.h"
#include "platform/bundle.h"
#include "platform/process.h"
#include "platform/registry.h"

namespace vorn::app {

namespace {

// A function-local static, so the slot is made on first call whatever the order of static
// initialisation. shared() fills it and resetShared() empties it.
std::shared_ptr<AppDelegate>& sharedSlot() {
  static std::shared_ptr<AppDelegate> delegate;
  return delegate;
}

// The bridge, with the candidate window reading its settings model. When
// its engine waits for the user directory, or could not start at all, a
// toast says so.
void startBridge(const AppDelegateServices& services) {
  // The busy user directory is checked first, so at most one toast shows even when an engine
  // failure is also recorded. The settings model is handed over before either toast.
  const auto bridge = services.bridge();
  services.candidateSettingsFrom(bridge->preferences());
  if (bridge->isWaitingForUserDirectory()) {
    services.showToast(VornEngineBridge::kUserDirectoryBusyToast, kUserDirectoryBusyToastSeconds);
  } else if (const auto& why = bridge->engineFailure()) {
    services.showToast(VornEngineBridge::engineFailureToast(*why), kEngineFailureToastSeconds);
  }
}

}  // namespace

// Each closure looks its object up when called, so building this record makes no bridge, panel or
// service. Only the three platform pointers are taken now.
AppDelegateServices AppDelegateServices::installed() {
  const auto& p = platform::installed();
  AppDelegateServices s;
  s.bridge = [] { return VornEngineBridge::shared(); };
  s.candidateSettingsFrom = [](std::weak_ptr<const PreferencesStore> store) {
    VornCandidatePanel::readSettingsFrom(std::move(store));
  };
  s.showToast = [](const std::string& text, double seconds) { StatusHUDPanel::shared()->showToast(text, seconds); };
  s.screenshot = [] { return screenshotService(); };
  s.preferencesWindow = [] { return preferencesService(); };
  s.process = p.process;
  s.bundle = p.bundle;
  s.inputMethodKit = p.inputMethodKit;
  return s;
}

// Returns a reference to the slot itself. After resetShared() that reference reads null, while a
// copied shared_ptr keeps the old delegate alive.
const std::shared_ptr<AppDelegate>& AppDelegate::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<AppDelegate>();
  return slot;
}

void AppDelegate::resetShared() { sharedSlot().reset(); }

// Uses the installed process and bundle directly, because no delegate and no services record exist
// yet on this path.
int AppDelegate::main() {
  const auto arguments = platform::process().arguments();
  if (std::find(arguments.begin(), arguments.end(), kRegisterInputSourceSwitch) != arguments.end()) {
    return InputSourceRegistrar::registerAndEnable(platform::bundle().bundlePath());
  }
  platform::Application& application = platform::application();
  application.setDelegate(shared());
  application.run();
  return 0;
}

void AppDelegate::applicationDidFinishLaunching() {
  // Only whether the variable is present matters; any value, even an empty one, skips the server
  // and the screenshot tool.
  if (services_.process->environmentValue(kTestConfigurationVariable)) {
    startBridge(services_);
    return;
  }
  platform::Bundle& bundle = *services_.bundle;
  // A bundle without the info entry gets the fixed connection name, and an empty identifier
  // becomes the fixed bundle identifier.
  const std::string name = bundle.infoString(kConnectionNameInfoKey).value_or(kFallbackConnectionName);
  std::string bundleIdentifier = bundle.identifier();
  if (bundleIdentifier.empty()) bundleIdentifier = kBundleIdentifier;
  // Registration precedes openServer, since the server creates controllers by the registered class
  // name.
  VornInputController::registerClass();
  server_ = services_.inputMethodKit->openServer(name, bundleIdentifier);
  startBridge(services_);
  services_.screenshot()->start();
}

// Both services are fetched again here, so stop() is also called after a test launch that never
// called start().
void AppDelegate::applicationWillTerminate() {
  services_.screenshot()->stop();
  services_.bridge()->flushUserDict();
}

void PreferencesAppDelegate::applicationDidFinishLaunching() {
  startBridge(services_);
  services_.preferencesWindow()->show(PreferencesTab::general);
}

void PreferencesAppDelegate::applicationWillTerminate() { services_.bridge()->flushUserDict(); }

}  // namespace vorn::app
