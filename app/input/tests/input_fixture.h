// The application launched over the headless platform and the tests'
// dictionary, with recording stand-ins for the screenshot tool and the
// preferences window.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "base/temp_dir.h"
#include "bridge/engine_bridge.h"
#include "candidates/candidate_panel.h"
#include "candidates/status_hud_panel.h"
#include "input/app_delegate.h"
#include "input/input_controller.h"
#include "input/services.h"
#include "key_events.h"
#include "platform/headless/platform.h"
#include "platform/headless/text_client.h"
#include "preferences/preferences_window_controller.h"
#include "ui/hosting_view.h"
#include "ui/layout.h"

namespace vorn::app::test {

class InputFixture : public ::testing::Test {
 protected:
  // platform_ is built from tmp_.path(), which works only because tmp_ is declared before
  // platform_ and so is constructed first. Passing false leaves the bundle without the
  // "system"/"vdict" resource.
  explicit InputFixture(bool withDictionary = true) : platform_(tmp_.path()) {
    if (withDictionary) platform_.bundle->setResource("system", "vdict", VORN_APP_TEST_DICT);
    platform_.bundle->setInfoValue(platform::kInputControllerClassInfoKey,
                                   std::string(VornInputController::className));
    installScreenshotService(screenshot_);
    installPreferencesService(preferences_);
  }
  ~InputFixture() override {
    // Clients are released before the shared delegate and panels are reset.
    clients_.clear();
    AppDelegate::resetShared();  // closes the server: every controller goes
    VornCandidatePanel::setSettingsSource(nullptr);
    VornCandidatePanel::resetShared();
    StatusHUDPanel::resetShared();
    PreferencesWindowController::resetShared();
    VornEngineBridge::resetShared();
    installScreenshotService(nullptr);
    installPreferencesService(nullptr);
  }

  // Returns the application's exit status; tests assert it is 0 before using server().
  int launch() { return AppDelegate::main(); }
  // The server the headless input method kit made last, so this is meaningful only after launch().
  std::shared_ptr<platform::HeadlessInputMethodServer> server() { return platform_.inputMethodKit->lastServer(); }

  // A client connected to the server; kept until the test ends.
  std::shared_ptr<platform::RecordingTextClient> connect() {
    auto client = std::make_shared<platform::RecordingTextClient>();
    server()->connect(client);
    // Keeping the client in clients_ holds it alive until the destructor clears the list.
    clients_.push_back(client);
    return client;
  }
  std::shared_ptr<VornInputController> controllerOf(const std::shared_ptr<platform::ClientObject>& client) {
    // Yields null when the server's controller for this client is not a VornInputController.
    return std::dynamic_pointer_cast<VornInputController>(server()->controllerFor(client));
  }
  std::optional<bool> press(const std::shared_ptr<platform::ClientObject>& client, const platform::Event& e) {
    return server()->deliver(client, e);
  }
  void type(const std::shared_ptr<platform::ClientObject>& client, std::string_view text) {
    // Delivers each event from typing(text) in order and ignores each result.
    for (const auto& e : typing(text)) press(client, e);
  }
  // A shift press and release with heldSeconds of main-loop time between them, 0.1 s by default.
  void shiftTap(const std::shared_ptr<platform::ClientObject>& client, double heldSeconds = 0.1) {
    press(client, flagsChanged(platform::key_code::shift, platform::modifier_flag::shift));
    platform_.mainLoop->advance(heldSeconds);
    press(client, flagsChanged(platform::key_code::shift, 0));
  }

  static platform::HeadlessPanel& panelOf(const std::shared_ptr<platform::FloatingPanel>& panel) {
    // The static_cast relies on every panel being a HeadlessPanel under the headless platform.
    return static_cast<platform::HeadlessPanel&>(*panel);
  }
  platform::HeadlessPanel& candidateWindow() { return panelOf(VornCandidatePanel::shared()->panel()); }
  platform::HeadlessPanel& badge() { return panelOf(StatusHUDPanel::shared()->panel()); }
  // The laid-out tree a panel shows.
  static std::shared_ptr<const ui::Layout> layoutOf(platform::HeadlessPanel& panel) {
    return std::dynamic_pointer_cast<ui::HostingView>(panel.content())->layout();
  }
  // The badge's text is read from the last box of the panel's layout.
  static std::string badgeText(platform::HeadlessPanel& panel) { return layoutOf(panel)->boxes().back()->node->text; }

  std::string readUserFile(const std::string& name) {
    // A failed read returns "<missing>", so a comparison fails with a readable value instead of
    // throwing.
    return platform_.files->read(platform_.paths->userDataDirectory() / "VornInput" / name).value_or("<missing>");
  }

  file::TempDir tmp_{"input"};
  platform::ScopedHeadlessPlatform platform_;
  std::shared_ptr<RecordingScreenshotService> screenshot_ = std::make_shared<RecordingScreenshotService>();
  std::shared_ptr<RecordingPreferencesService> preferences_ = std::make_shared<RecordingPreferencesService>();
  std::vector<std::shared_ptr<platform::ClientObject>> clients_;
};

}  // namespace vorn::app::test
