// One display's overlay in a screenshot session: its full-screen window,
// its canvas and editor state, and the annotation toolbar once a selection
// exists. The overlay is its canvas's delegate and reports to the session
// through a delegate of its own.
//
// Lifetime: the session owns its overlays; the canvas's delegate, an
// overlay's session and every toolbar callback refer back weakly. A request
// that ends the session may arrive from inside a canvas or toolbar method:
// every entry point keeps its own object alive until it returns. Main
// thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/image.h"
#include "platform/overlay_ui.h"
#include "platform/screen.h"
#include "screenshot/canvas.h"
#include "screenshot/capture.h"
#include "screenshot/editor_state.h"
#include "screenshot/overlay_services.h"
#include "screenshot/toolbar.h"
#include "settings/vorn_app_config.h"

namespace vorn::app {

class ScreenshotOverlayController;

// Called with the ink the user picked on a toolbar: colour and width in points.
using ScreenshotInkChange = std::function<void(const ScreenshotColor&, double)>;

// The full-screen panel an overlay lives in.
class ScreenshotOverlayWindow {
 public:
  // Over the display's whole frame, three levels above the shielding level,
  // on every space, stationary, out of window cycling, beside full-screen
  // windows; opaque black, without shadow or animation.
  static platform::OverlayWindowStyle style(const platform::Screen& screen);
  // A hidden window made by `ui`, its frame set to the display's frame
  // without drawing.
  static std::shared_ptr<platform::OverlayWindow> make(platform::OverlayUi& ui, const platform::Screen& screen);
};

// The overlays' owner (the session): what an overlay reports to it.
class ScreenshotOverlayDelegate {
 public:
  class Result {
   public:
    enum class Kind { copied, save, cancelled };
    static Result copied(platform::Image image) { return Result(Kind::copied, std::move(image)); }
    static Result save(platform::Image image) { return Result(Kind::save, std::move(image)); }
    static Result cancelled() { return Result(Kind::cancelled, std::nullopt); }
    Kind kind() const { return kind_; }
    // The rendered selection, for copied and save.
    const std::optional<platform::Image>& image() const { return image_; }

   private:
    Result(Kind kind, std::optional<platform::Image> image) : kind_(kind), image_(std::move(image)) {}
    Kind kind_;
    std::optional<platform::Image> image_;
  };

  virtual ~ScreenshotOverlayDelegate() = default;
  // A selection was made on `overlay`'s display.
  virtual void overlayDidSelect(const ScreenshotOverlayController& overlay) = 0;
  // The user copied, saved or cancelled: the session ends with `result`.
  virtual void finish(Result result) = 0;
};

// One display's overlay: its window, canvas, editor state and toolbar. It
// is the canvas's delegate and turns requests into the session's result.
class ScreenshotOverlayController final : public ScreenshotCanvasDelegate,
                                          public std::enable_shared_from_this<ScreenshotOverlayController> {
 public:
  // Builds the window (hidden), the canvas over `captured` with the
  // settings' window highlighting, and the editor state with the stored
  // ink; the window, canvas and pointer through `services`.
  static std::shared_ptr<ScreenshotOverlayController> create(platform::Screen screen, CapturedScreen captured,
                                                             const VornAppConfig& config,
                                                             ScreenshotInkChange onInkChange,
                                                             ScreenshotOverlayServices services);
  ScreenshotOverlayController(const ScreenshotOverlayController&) = delete;
  ScreenshotOverlayController& operator=(const ScreenshotOverlayController&) = delete;

  void setSession(std::weak_ptr<ScreenshotOverlayDelegate> session) { session_ = std::move(session); }
  std::shared_ptr<ScreenshotOverlayDelegate> session() const { return session_.lock(); }

  // Brings the window up with the keys and puts the crosshair under the pointer.
  void show();
  // Gives the window the keys and the canvas the window's keys.
  void focus();
  // Tears the overlay down; afterwards the controller is only released.
  void close();
  // Drops the canvas's selection and hides the toolbar.
  void clearSelection();

  const platform::Screen& screen() const { return screen_; }
  const std::shared_ptr<platform::OverlayWindow>& window() const { return window_; }
  const std::shared_ptr<ScreenshotCanvasView>& canvas() const { return canvas_; }
  const std::shared_ptr<ScreenshotEditorState>& state() const { return state_; }
  // The toolbar and the view it sits in, once the first selection change made them.
  const std::shared_ptr<ScreenshotToolbarView>& toolbar() const { return toolbar_; }
  const std::shared_ptr<platform::OverlayChildView>& toolbarView() const { return toolbarView_; }
  ScreenshotAction primaryAction() const { return primaryAction_; }
  // The content view's size (the display's frame size).
  platform::Size contentSize() const { return screen_.frame.size; }

  // ScreenshotCanvasDelegate
  void screenshotCanvasSelectionDidChange(ScreenshotCanvasView& canvas) override;
  void screenshotCanvasRequestPrimary(ScreenshotCanvasView& canvas) override;
  void screenshotCanvasRequestCopy(ScreenshotCanvasView& canvas) override;
  void screenshotCanvasRequestSave(ScreenshotCanvasView& canvas) override;
  void screenshotCanvasRequestCancel(ScreenshotCanvasView& canvas) override;

  struct Key;  // limits construction to create()
  ScreenshotOverlayController(const Key&, platform::Screen screen, const VornAppConfig& config,
                              ScreenshotInkChange onInkChange, ScreenshotOverlayServices services);

 private:
  void layoutToolbar();
  void ensureToolbar();
  ScreenshotToolbarActions toolbarActions();
  void requestCopy();
  void requestSave();
  void requestPrimary();
  void requestCancel();

  platform::Screen screen_;
  std::weak_ptr<ScreenshotOverlayDelegate> session_;
  std::shared_ptr<platform::OverlayWindow> window_;
  std::shared_ptr<ScreenshotCanvasView> canvas_;
  std::shared_ptr<ScreenshotEditorState> state_;
  std::shared_ptr<ScreenshotToolbarView> toolbar_;
  std::shared_ptr<platform::OverlayChildView> toolbarView_;
  ScreenshotAction primaryAction_;
  ScreenshotInkChange onInkChange_;
  ScreenshotOverlayServices services_;
};

}  // namespace vorn::app
