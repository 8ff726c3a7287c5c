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

std::shared_ptr<AppDelegate>& sharedSlot() {
  static std::shared_ptr<AppDelegate> delegate;
  return delegate;
}

// The bridge, with the candidate window reading its settings model. When
// its engine waits for the user directory, a toast says so.
void startBridge() {
  const auto bridge = VornEngineBridge::shared();
  VornCandidatePanel::readSettingsFrom(bridge->preferences());
  if (bridge->isWaitingForUserDirectory()) {
    StatusHUDPanel::shared()->showToast(VornEngineBridge::kUserDirectoryBusyToast, kUserDirectoryBusyToastSeconds);
  }
}

}  // namespace

const std::shared_ptr<AppDelegate>& AppDelegate::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<AppDelegate>();
  return slot;
}

void AppDelegate::resetShared() { sharedSlot().reset(); }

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
  if (platform::process().environmentValue(kTestConfigurationVariable)) {
    startBridge();
    return;
  }
  platform::Bundle& bundle = platform::bundle();
  const std::string name = bundle.infoString(kConnectionNameInfoKey).value_or(kFallbackConnectionName);
  std::string bundleIdentifier = bundle.identifier();
  if (bundleIdentifier.empty()) bundleIdentifier = kBundleIdentifier;
  VornInputController::registerClass();
  server_ = platform::inputMethodKit().openServer(name, bundleIdentifier);
  startBridge();
  screenshotService()->start();
}

void AppDelegate::applicationWillTerminate() {
  screenshotService()->stop();
  VornEngineBridge::shared()->flushUserDict();
}

void PreferencesAppDelegate::applicationDidFinishLaunching() {
  startBridge();
  preferencesService()->show(PreferencesTab::general);
}

void PreferencesAppDelegate::applicationWillTerminate() { VornEngineBridge::shared()->flushUserDict(); }

}  // namespace vorn::app
