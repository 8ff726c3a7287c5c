// The application's shell: the process entry, start-up in a fixed order
// (input-method server, engine bridge, screenshot tool) and the orderly end
// (screenshot tool stopped, then the user lexicon flushed).
//
// The delegates' collaborators come in one services record: installed() is
// the production wiring; tests may build their own.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/input_method.h"

namespace vorn::app::platform {
class Bundle;
class Process;
}  // namespace vorn::app::platform

namespace vorn::app {

class VornEngineBridge;
class PreferencesStore;
class ScreenshotService;
class PreferencesService;

struct AppDelegateServices {
  // The engine bridge, made by the first call.
  std::function<std::shared_ptr<VornEngineBridge>()> bridge;
  // Points the candidate window at a settings model.
  std::function<void(std::weak_ptr<const PreferencesStore>)> candidateSettingsFrom;
  // A toast in the status badge panel: text and seconds.
  std::function<void(const std::string&, double)> showToast;
  std::function<std::shared_ptr<ScreenshotService>()> screenshot;
  std::function<std::shared_ptr<PreferencesService>()> preferencesWindow;
  std::shared_ptr<platform::Process> process;
  std::shared_ptr<platform::Bundle> bundle;
  std::shared_ptr<platform::InputMethodKit> inputMethodKit;

  // The shared bridge, candidate window and status badge, the installed
  // screenshot and preferences services and the installed platform.
  static AppDelegateServices installed();
};

class AppDelegate final : public platform::ApplicationDelegate {
 public:
  explicit AppDelegate(AppDelegateServices services = AppDelegateServices::installed())
      : services_(std::move(services)) {}

  // The process-wide delegate, made on first use.
  static const std::shared_ptr<AppDelegate>& shared();
  // Forgets it, closing its server (tests).
  static void resetShared();

  // The process entry over the installed platform. With the argument
  // "--register-input-source" anywhere on the command line (the program
  // name included) it only registers the input source and returns the exit
  // status; nothing else of the application is made. Otherwise it makes
  // the shared delegate the application's delegate, runs the application
  // and returns 0 when that ends.
  static int main();

  // Without a test configuration in the environment: opens the server,
  // makes the engine bridge and starts the screenshot tool, in that order.
  // With one: only the bridge.
  void applicationDidFinishLaunching() override;
  // Stops the screenshot tool, then flushes the user lexicon.
  void applicationWillTerminate() override;

  const std::shared_ptr<platform::InputMethodServer>& server() const { return server_; }

 private:
  AppDelegateServices services_;
  std::shared_ptr<platform::InputMethodServer> server_;
};

// The process that only shows the preferences window (`vorn-input
// --preferences` when no input method runs): launching makes the engine
// bridge (the settings, the engine for the lexicon page) and opens the
// window on the general tab; no input-method server, no screenshot hot
// key. Termination flushes the user lexicon. The process ends when the
// window is closed (main wires that up).
class PreferencesAppDelegate final : public platform::ApplicationDelegate {
 public:
  explicit PreferencesAppDelegate(AppDelegateServices services = AppDelegateServices::installed())
      : services_(std::move(services)) {}

  void applicationDidFinishLaunching() override;
  void applicationWillTerminate() override;

 private:
  AppDelegateServices services_;
};

// How long the toast about a user directory in use by another engine stays.
inline constexpr double kUserDirectoryBusyToastSeconds = 4.0;
// How long the toast about an engine that could not start stays.
inline constexpr double kEngineFailureToastSeconds = 8.0;

inline constexpr char kRegisterInputSourceSwitch[] = "--register-input-source";
// Set by the platform's test runner; launching then starts no server.
inline constexpr char kTestConfigurationVariable[] = "XCTestConfigurationFilePath";

}  // namespace vorn::app
