// The screenshot tool as the input method sees it: the screenshot
// coordinator behind the small service interface the menu and the
// application delegate call.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "input/services.h"
#include "screenshot/coordinator.h"

namespace vorn::app {

class CoordinatorScreenshotService final : public ScreenshotService {
 public:
  // Asks `coordinator` for the coordinator at every call (by default the
  // process-wide one, made on first use).
  explicit CoordinatorScreenshotService(
      std::function<std::shared_ptr<ScreenshotCoordinator>()> coordinator = [] {
        return ScreenshotCoordinator::shared();
      })
      : coordinator_(std::move(coordinator)) {}

  void start() override { coordinator_()->start(); }
  void stop() override { coordinator_()->stop(); }
  void beginCapture() override { coordinator_()->beginCapture(); }
  std::optional<ScreenshotShortcut> effectiveShortcut() const override {
    return coordinator_()->effectiveShortcut.get();
  }

 private:
  std::function<std::shared_ptr<ScreenshotCoordinator>()> coordinator_;
};

}  // namespace vorn::app
