// Tests of the screenshot tool as the input method sees it.
#include "input/screenshot_service.h"

#include <gtest/gtest.h>

#include "base/temp_dir.h"
#include "platform/headless/platform.h"

namespace vorn::app {
namespace {

TEST(CoordinatorScreenshotService, PassesTheMenuAndTheDelegateThroughToTheCoordinator) {
  vorn::file::TempDir dir("vorn_shot_service");
  platform::ScopedHeadlessPlatform p(dir.path());
  auto services = ScreenshotCoordinatorServices::installed();
  // A null preferences store and no toast or panel-hiding callbacks; hot keys go through the
  // headless backend.
  services.preferences = [] { return std::shared_ptr<PreferencesStore>(); };
  services.hotKeys = ScreenshotHotKeyService::make(p.hotKeyBackend);
  services.showToast = nullptr;
  services.hideOwnPanels = nullptr;
  auto coordinator = ScreenshotCoordinator::make(services);
  // The service reaches the coordinator through this getter.
  CoordinatorScreenshotService service([coordinator] { return coordinator; });

  EXPECT_EQ(service.effectiveShortcutDisplayString(), "");
  service.start();
  // The display string is empty until start() registers the default shortcut.
  EXPECT_EQ(service.effectiveShortcutDisplayString(), "Ctrl+Alt+A");
  service.beginCapture();
  EXPECT_TRUE(coordinator->isCapturing.get());
  // 0.14 s of main-loop time lets the capture open its session.
  p.mainLoop->advance(0.14);
  EXPECT_TRUE(coordinator->session());
  // stop() ends the session and capturing and leaves no hot keys active.
  service.stop();
  EXPECT_FALSE(coordinator->session());
  EXPECT_FALSE(coordinator->isCapturing.get());
  EXPECT_TRUE(p.hotKeyBackend->active().empty());
  // Resets the shared hot key service for later tests.
  ScreenshotHotKeyService::resetShared();
}

}  // namespace
}  // namespace vorn::app
