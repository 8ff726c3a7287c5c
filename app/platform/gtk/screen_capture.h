// Screen capture on X11: each monitor's part of the root window, read with
// XGetImage at the monitor's full resolution. The X server never puts the
// pointer into what it reads back, and X asks no permission to read the
// screen, so access is always granted and there is no settings pane.
//
// Displays are numbered as the screen list numbers them: the monitor's
// place in GDK's list, counted from 1.
#pragma once

#include <memory>
#include <optional>

#include "platform/gtk/desktop_geometry.h"
#include "platform/screen_capture_backend.h"

namespace vorn::app::platform {

class MainLoop;

class X11ScreenCapture final : public ScreenCaptureBackend {
 public:
  // Answers go to `loop` on its next turn.
  explicit X11ScreenCapture(std::shared_ptr<MainLoop> loop) : loop_(std::move(loop)) {}

  bool preflightAccess() override { return true; }
  bool requestAccess() override { return true; }
  void openPermissionSettings() override {}
  bool hasPermissionSettings() const override { return false; }
  void shareableDisplays(std::function<void(DisplaysResult)> completion) override;
  void captureDisplay(std::uint32_t displayID, PixelSize size, bool showsCursor,
                      std::function<void(ImageResult)> completion) override;

 private:
  std::shared_ptr<MainLoop> loop_;
};

// The pixels of `area` (X coordinates) of the default display's root
// window, opaque, scaled to `size` when that differs; or why not.
ScreenCaptureBackend::ImageResult captureRootArea(Rect area, PixelSize size);

}  // namespace vorn::app::platform
