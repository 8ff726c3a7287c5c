#include "screenshot/canvas.h"

namespace vorn::app {

void ScreenshotCrosshairView::setPoint(platform::Point point) {
  if (point == point_) return;
  point_ = point;
  ++needsDisplayCount_;
}

std::shared_ptr<ScreenshotCanvasView> ScreenshotCanvasView::create(platform::Screen screen, CapturedScreen captured,
                                                                   std::shared_ptr<ScreenshotEditorState> state,
                                                                   bool highlightWindows) {
  std::shared_ptr<ScreenshotCanvasView> canvas(
      new ScreenshotCanvasView(std::move(screen), std::move(captured), std::move(state), highlightWindows));
  std::weak_ptr<ScreenshotCanvasView> weak = canvas;
  canvas->document_.onChange = [weak] {
    if (auto self = weak.lock()) {
      self->state_->canUndo.set(self->document_.canUndo());
      self->redraw();
    }
  };
  return canvas;
}

ScreenshotCanvasView::ScreenshotCanvasView(platform::Screen screen, CapturedScreen captured,
                                           std::shared_ptr<ScreenshotEditorState> state, bool highlightWindows)
    : screen_(std::move(screen)),
      captured_(std::move(captured)),
      state_(std::move(state)),
      highlightWindows_(highlightWindows) {
  screenImage_ = ScreenshotSizedImage{captured_->image, captured_->pointSize};
  frame_ = platform::Rect(platform::Point{}, captured_->pointSize);
  crosshairView_.setHidden(true);
}

void ScreenshotCanvasView::redraw() {
  ++needsDisplayCount_;
  if (onNeedsDisplay) onNeedsDisplay();
}

}  // namespace vorn::app
