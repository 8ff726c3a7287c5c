// The editing surface of one screenshot overlay: one canvas per captured
// display. It holds the frozen capture, lets the user drag out a selection
// or click a highlighted window, move and resize the selection by its eight
// grips, annotate inside it, type text marks, and answers the editor's keys
// and context menu. It reports to its owner through a delegate.
//
// The canvas is a plain object driven by its host window: mouse events in
// its own flipped coordinates (origin top left, y downwards, points), key
// events, and the callbacks of its text field. Everything it would paint is
// state read by the painting code; every change that needs a repaint marks
// the canvas dirty (needsDisplayCount, onNeedsDisplay).
//
// Lifetime: a delegate request (cancel, copy, save, primary) may end the
// screenshot session and drop the last owner of this canvas. Canvases are
// therefore always held by shared_ptr (create()), and every entry point
// keeps the canvas alive until it returns.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/event.h"
#include "platform/geometry.h"
#include "platform/overlay_ui.h"
#include "platform/screen.h"
#include "screenshot/annotation.h"
#include "screenshot/capture.h"
#include "screenshot/composer.h"
#include "screenshot/editor_state.h"
#include "screenshot/overlay_services.h"
#include "screenshot/selection.h"
#include "screenshot/window_list.h"

namespace vorn::app {

class ScreenshotCanvasView;

// The canvas's owner (the overlay controller). Each call passes the canvas.
class ScreenshotCanvasDelegate {
 public:
  virtual ~ScreenshotCanvasDelegate() = default;
  // The selection was set, changed or removed, or a press that dragged,
  // moved, resized or annotated ended.
  virtual void screenshotCanvasSelectionDidChange(ScreenshotCanvasView& canvas) = 0;
  // Run the session's primary action (double click inside, Return, Enter).
  virtual void screenshotCanvasRequestPrimary(ScreenshotCanvasView& canvas) = 0;
  virtual void screenshotCanvasRequestCopy(ScreenshotCanvasView& canvas) = 0;
  virtual void screenshotCanvasRequestSave(ScreenshotCanvasView& canvas) = 0;
  // End the session without a result.
  virtual void screenshotCanvasRequestCancel(ScreenshotCanvasView& canvas) = 0;
};

// One mouse event as the host delivers it, located in the canvas.
struct ScreenshotMouseEvent {
  enum class Kind { leftDown, leftDragged, leftUp, rightDown, moved, entered, exited };
  Kind kind = Kind::moved;
  platform::Point location;  // canvas coordinates
  int clickCount = 1;
  std::uint64_t modifierFlags = 0;
};

// The full-screen crosshair through the pointer, as a model: where it
// crosses and whether it shows. It never takes mouse events.
class ScreenshotCrosshairView {
 public:
  platform::Point point() const { return point_; }
  // Marks the crosshair dirty when the point changes.
  void setPoint(platform::Point point);
  bool isHidden() const { return hidden_; }
  // Hiding or showing it also marks it dirty.
  void setHidden(bool hidden);
  // Whether it is still part of the canvas (until the canvas is released).
  bool isInViewTree() const { return inViewTree_; }
  void removeFromSuperview() { inViewTree_ = false; }
  int needsDisplayCount() const { return needsDisplayCount_; }

  // Paints the two lines through the point across `bounds`, unless hidden.
  void draw(cairo_t* cr, const platform::Rect& bounds) const;

 private:
  platform::Point point_;
  bool hidden_ = true;
  bool inViewTree_ = true;
  int needsDisplayCount_ = 0;
};

class ScreenshotCanvasView : public std::enable_shared_from_this<ScreenshotCanvasView> {
 public:
  // What the current left-button drag does.
  struct DragMode {
    enum class Kind { resizing, none, creating, moving, annotating };
    Kind kind = Kind::none;
    ScreenshotHandle handle = ScreenshotHandle::topLeft;  // for resizing only

    static DragMode resizing(ScreenshotHandle h) { return {Kind::resizing, h}; }
    static constexpr DragMode none() { return {}; }
    static constexpr DragMode creating() { return {Kind::creating}; }
    static constexpr DragMode moving() { return {Kind::moving}; }
    static constexpr DragMode annotating() { return {Kind::annotating}; }

    // The handle counts only for resizing.
    friend bool operator==(const DragMode& a, const DragMode& b) {
      return a.kind == b.kind && (a.kind != Kind::resizing || a.handle == b.handle);
    }
  };

  // Size and look of the text editor the text tool opens.
  static constexpr platform::Size kTextFieldSize{220, 26};
  static constexpr double kTextFontSize = 16;
  static constexpr char kTextPlaceholder[] = "输入文字";
  // Grip hit tolerance, and how far a press must travel to count as a drag.
  static constexpr double kHandleTolerance = 5;
  static constexpr double kDragThreshold = 2;
  // Free-hand points closer than this to the previous one are dropped.
  static constexpr double kMinimumStrokeStep = 1.5;

  // The only way to make a canvas. The canvas covers (0, 0, captured's
  // point size). `state` is shared with the toolbar. `services` give the
  // text field, cursor, menu and keys, the windows to highlight and the
  // accent colour.
  static std::shared_ptr<ScreenshotCanvasView> create(
      platform::Screen screen, CapturedScreen captured, std::shared_ptr<ScreenshotEditorState> state,
      bool highlightWindows, ScreenshotOverlayServices services = ScreenshotOverlayServices::installed());
  ScreenshotCanvasView(const ScreenshotCanvasView&) = delete;
  ScreenshotCanvasView& operator=(const ScreenshotCanvasView&) = delete;

  // ---- Owner's view
  std::shared_ptr<ScreenshotCanvasDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScreenshotCanvasDelegate> delegate) { delegate_ = std::move(delegate); }
  const platform::Screen& screen() const { return screen_; }
  const std::optional<CapturedScreen>& captured() const { return captured_; }
  ScreenshotEditorState& state() const { return *state_; }
  ScreenshotDocument& document() { return document_; }
  const ScreenshotDocument& document() const { return document_; }
  const std::optional<ScreenshotSelection>& selection() const { return selection_; }
  bool highlightWindows() const { return highlightWindows_; }
  void setHighlightWindows(bool on) { highlightWindows_ = on; }

  platform::Rect frame() const { return frame_; }
  platform::Rect bounds() const { return platform::Rect(platform::Point{}, frame_.size); }

  // The selection's rectangle when it is valid; none otherwise.
  std::optional<platform::Rect> selectionRect() const;
  // The rectangle being dragged out while creating; else the valid
  // selection's rectangle; else none.
  std::optional<platform::Rect> liveSelectionRect() const;

  // Drops the selection and every mark, and tells the delegate. Nothing
  // without a selection.
  void clearSelection();
  // Makes the canvas the first responder of its window, if it has one.
  void focus();
  // Puts the crosshair at `point` (shown only while there is no selection).
  void showCrosshair(platform::Point point);
  // At the end of the session: drops the text field, the crosshair, the
  // marks, the selection, the windows, the images and the delegate, without
  // telling anyone.
  void releaseResources();

  // ---- Tools and ink (toolbar and keys)
  void setTool(ScreenshotTool tool);
  void setColor(int paletteIndex);
  void setLineWidth(int widthIndex);
  void performUndo();

  // ---- Events from the host window
  void handleMouseEvent(const ScreenshotMouseEvent& event);
  void mouseDown(const ScreenshotMouseEvent& event);
  void mouseDragged(const ScreenshotMouseEvent& event);
  void mouseUp(const ScreenshotMouseEvent& event);
  void mouseMoved(const ScreenshotMouseEvent& event);
  void mouseExited(const ScreenshotMouseEvent& event);
  // Pops up the context menu and runs the chosen item.
  void rightMouseDown(const ScreenshotMouseEvent& event);
  // A key pressed while the canvas has the keys; false passes it on to the
  // platform's default handling.
  bool handleKey(const platform::Event& event);

  // ---- Painting and export
  // Paints the whole canvas onto `cr`, whose user space is the canvas's
  // points (scaled by the host to its pixels): the capture, dimmed outside
  // the live rectangle, the marks inside it, the border, grips and size
  // badge, or the highlighted window; then the crosshair above it all.
  // The border, grips and window outline are in `accent`; without it, in
  // the accent colour of the appearance in force.
  void draw(cairo_t* cr, platform::Color accent);
  void draw(cairo_t* cr);
  // The finished screenshot: the valid selection at the capture's pixel
  // scale with the committed marks (not the one being drawn); none without
  // a valid selection or a capture.
  std::optional<platform::Image> renderedImage();

  // ---- State read by painting (and tests)
  const std::optional<ScreenshotSizedImage>& screenImage() const { return screenImage_; }
  const std::optional<ScreenshotSizedImage>& cachedPixelatedImage() const { return cachedPixelatedImage_; }
  const ScreenshotCrosshairView& crosshairView() const { return crosshairView_; }
  const std::vector<ScreenshotWindowCandidate>& windowCandidates() const { return windowCandidates_; }
  const std::optional<ScreenshotWindowCandidate>& hoveredWindow() const { return hoveredWindow_; }
  const std::optional<ScreenshotAnnotation>& currentAnnotation() const { return currentAnnotation_; }
  DragMode dragMode() const { return dragMode_; }
  platform::Point mousePoint() const { return mousePoint_; }
  bool hasDragged() const { return hasDragged_; }
  // The open text editor, if any.
  const std::shared_ptr<platform::OverlayTextField>& textField() const { return textField_; }
  platform::Point textEditOrigin() const { return textEditOrigin_; }
  bool isLayerBacked() const { return layerBacked_; }

  // How many times the canvas was marked for repainting.
  int needsDisplayCount() const { return needsDisplayCount_; }
  // Called whenever the canvas is marked for repainting.
  std::function<void()> onNeedsDisplay;

 private:
  ScreenshotCanvasView(platform::Screen screen, CapturedScreen captured, std::shared_ptr<ScreenshotEditorState> state,
                       bool highlightWindows, ScreenshotOverlayServices services);

  platform::OverlayViewKey viewKey() const { return this; }
  void redraw();
  void makeFirstResponder();
  // Calls `call(delegate, *this)` when the delegate still exists.
  template <class Call>
  void tellDelegate(Call call);
  platform::Point clampedIntoSelection(platform::Point point) const;

  void notifySelectionChanged();
  void beginCreatingSelection();
  void updateHoveredWindow(platform::Point point);
  void updateCursor(platform::Point point);

  // A mark of `tool` at `point` in the current ink.
  ScreenshotAnnotation newAnnotation(ScreenshotTool tool, platform::Point point) const;
  void beginAnnotation(platform::Point point);
  void extendAnnotation(platform::Point point);
  void commitAnnotation();

  void beginTextEditing(platform::Point point);
  void commitTextEditing(const std::shared_ptr<platform::OverlayTextField>& field);
  void cancelTextEditing();
  void textFieldAction(const platform::OverlayTextField* field);
  void controlTextDidEndEditing(const platform::OverlayTextField* field);
  bool doCommand(platform::TextFieldCommand command);

  void nudge(double dx, double dy, const platform::Event& event);

  // The mosaic source, made once from the capture and kept until the
  // resources are released; none without a capture.
  const ScreenshotSizedImage* ensurePixelatedImage();
  void drawWindowHighlight(cairo_t* cr, platform::Color accent) const;
  void drawSelectionChrome(cairo_t* cr, const platform::Rect& rect, bool showHandles, platform::Color accent) const;
  void drawSizeBadge(cairo_t* cr, const platform::Rect& rect) const;
  bool handleCommandKey(const platform::Event& event);

  std::weak_ptr<ScreenshotCanvasDelegate> delegate_;
  ScreenshotOverlayServices services_;
  platform::Screen screen_;
  std::optional<CapturedScreen> captured_;
  std::shared_ptr<ScreenshotEditorState> state_;
  ScreenshotDocument document_;
  std::optional<ScreenshotSelection> selection_;
  bool highlightWindows_ = false;
  std::optional<ScreenshotSizedImage> screenImage_;
  std::optional<ScreenshotSizedImage> cachedPixelatedImage_;
  ScreenshotCrosshairView crosshairView_;
  std::vector<ScreenshotWindowCandidate> windowCandidates_;
  std::optional<ScreenshotWindowCandidate> hoveredWindow_;
  std::optional<ScreenshotAnnotation> currentAnnotation_;
  DragMode dragMode_;
  platform::Point dragStart_;
  std::optional<ScreenshotSelection> selectionAtDragStart_;
  platform::Point mousePoint_;
  bool hasDragged_ = false;
  std::shared_ptr<platform::OverlayTextField> textField_;
  platform::Point textEditOrigin_;

  platform::Rect frame_;
  bool layerBacked_ = true;
  int needsDisplayCount_ = 0;
};

template <class Call>
void ScreenshotCanvasView::tellDelegate(Call call) {
  if (auto d = delegate_.lock()) call(*d, *this);
}

}  // namespace vorn::app
