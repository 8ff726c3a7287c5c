// One screenshot overlay session: from the moment every display has been
// captured until the user copies, saves or cancels. The session puts one
// overlay controller on every display; each controller owns a full-screen
// overlay window with that display's canvas and, once a selection exists,
// the annotation toolbar. A selection on one display clears every other
// display. The session ends once, with one result, through its completion.
//
// Lifetime: the coordinator owns the session, the session its controllers;
// the canvas's delegate, a controller's session and every toolbar callback
// refer back weakly. A request that ends the session may arrive from inside
// a canvas or toolbar method, and the completion may drop the session from
// inside finish(): every entry point keeps its own object alive until it
// returns. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/image.h"
#include "platform/overlay_ui.h"
#include "platform/screen.h"
#include "screenshot/capture.h"
#include "screenshot/overlay_controller.h"
#include "screenshot/overlay_services.h"
#include "settings/vorn_app_config.h"

namespace vorn::app {

// One display and its capture.
struct ScreenshotSessionCapture {
  platform::Screen screen;
  CapturedScreen captured;
};

class ScreenshotSession final : public ScreenshotOverlayDelegate,
                                public std::enable_shared_from_this<ScreenshotSession> {
 public:
  using Completion = std::function<void(Result)>;

  // Holds the captures and the settings copy; makes no window yet. Its
  // overlays are made with `services`.
  static std::shared_ptr<ScreenshotSession> create(
      std::vector<ScreenshotSessionCapture> captures, VornAppConfig config, ScreenshotInkChange onInkChange,
      Completion completion, ScreenshotOverlayServices services = ScreenshotOverlayServices::installed());
  ScreenshotSession(const ScreenshotSession&) = delete;
  ScreenshotSession& operator=(const ScreenshotSession&) = delete;

  // Opens an overlay on every display, in the order of the captures, then
  // gives the keys to the one under the pointer (else the last one stays
  // key). The captures then live in the canvases only. Once.
  void show();
  // Closes every overlay and calls the completion with `result`. Once:
  // later calls do nothing.
  void finish(Result result) override;
  // Clears the selection of every display but `overlay`'s.
  void overlayDidSelect(const ScreenshotOverlayController& overlay) override;

  const std::vector<ScreenshotSessionCapture>& captures() const { return captures_; }
  const VornAppConfig& config() const { return config_; }
  const std::vector<std::shared_ptr<ScreenshotOverlayController>>& overlays() const { return overlays_; }
  bool hasFinished() const { return hasFinished_; }

  struct Key;  // limits construction to create()
  ScreenshotSession(const Key&, std::vector<ScreenshotSessionCapture> captures, VornAppConfig config,
                    ScreenshotInkChange onInkChange, Completion completion, ScreenshotOverlayServices services);

 private:
  ScreenshotOverlayServices services_;
  std::vector<ScreenshotSessionCapture> captures_;
  VornAppConfig config_;
  ScreenshotInkChange onInkChange_;
  Completion completion_;
  std::vector<std::shared_ptr<ScreenshotOverlayController>> overlays_;
  bool hasFinished_ = false;
};

}  // namespace vorn::app
