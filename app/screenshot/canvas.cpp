// The editing surface of one screenshot overlay: one canvas per captured display.
#include "screenshot/canvas.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/window_list_backend.h"

namespace vorn::app {

namespace {

// Straight-line distance in points, used for the drag threshold and for the spacing of free-hand
// stroke points.
double distance(platform::Point a, platform::Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The crosshair case and any value the switch does not return for both fall through to the plain
// crosshair shape.
platform::CursorShape cursorShape(ScreenshotHandleCursor cursor) {
  switch (cursor) {
    case ScreenshotHandleCursor::resizeUpDown:
      return platform::CursorShape::resizeUpDown;
    case ScreenshotHandleCursor::resizeLeftRight:
      return platform::CursorShape::resizeLeftRight;
    case ScreenshotHandleCursor::crosshair:
      break;
  }
  return platform::CursorShape::crosshair;
}

// The context menu's items, in order.
enum class MenuAction { copy, save, cancel };

}  // namespace

// ---------------------------------------------------------------------------
// Crosshair

void ScreenshotCrosshairView::setPoint(platform::Point point) {
  // An unchanged point leaves the dirty count alone, so repeated moves to the same spot cause no
  // repaint.
  if (point == point_) return;
  point_ = point;
  ++needsDisplayCount_;
}

void ScreenshotCrosshairView::setHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  ++needsDisplayCount_;
}

// ---------------------------------------------------------------------------
// Construction and the owner's calls

std::shared_ptr<ScreenshotCanvasView> ScreenshotCanvasView::create(platform::Screen screen, CapturedScreen captured,
                                                                   std::shared_ptr<ScreenshotEditorState> state,
                                                                   bool highlightWindows,
                                                                   ScreenshotOverlayServices services) {
  // The constructor is private, so make_shared cannot reach it; the canvas is built with new and
  // adopted by the shared_ptr that shared_from_this relies on.
  std::shared_ptr<ScreenshotCanvasView> canvas(new ScreenshotCanvasView(
      std::move(screen), std::move(captured), std::move(state), highlightWindows, std::move(services)));
  // The document callback captures only a weak pointer. A strong one stored inside document_, a
  // member of the canvas, would keep the canvas alive forever. Once the canvas is gone, the lock
  // fails and the callback does nothing.
  std::weak_ptr<ScreenshotCanvasView> weak = canvas;
  canvas->document_.onChange = [weak] {
    if (auto self = weak.lock()) {
      // Every document change republishes undo availability to the shared toolbar state before
      // asking for a repaint.
      self->state_->canUndo.set(self->document_.canUndo());
      self->redraw();
    }
  };
  return canvas;
}

ScreenshotCanvasView::ScreenshotCanvasView(platform::Screen screen, CapturedScreen captured,
                                           std::shared_ptr<ScreenshotEditorState> state, bool highlightWindows,
                                           ScreenshotOverlayServices services)
    : services_(std::move(services)),
      screen_(std::move(screen)),
      captured_(std::move(captured)),
      state_(std::move(state)),
      highlightWindows_(highlightWindows) {
  // The canvas starts out showing the whole capture at its point size, and frame_ is that same
  // size at the origin, so bounds() and the capture cover the same area.
  screenImage_ = ScreenshotSizedImage{captured_->image, captured_->pointSize};
  frame_ = platform::Rect(platform::Point{}, captured_->pointSize);
}

std::optional<platform::Rect> ScreenshotCanvasView::selectionRect() const {
  // A selection that exists but fails isValid() reports none, just as if there were no selection
  // at all.
  if (selection_ && selection_->isValid()) return selection_->rect;
  return std::nullopt;
}

std::optional<platform::Rect> ScreenshotCanvasView::liveSelectionRect() const {
  if (dragMode_ == DragMode::creating()) {
    // While creating, the rectangle spans the press point and the latest pointer point and is
    // clipped to the canvas. An empty result yields none rather than an empty rectangle.
    const platform::Rect spanned = ScreenshotAnnotation::rect(dragStart_, mousePoint_).intersection(bounds());
    if (spanned.isEmpty()) return std::nullopt;
    return spanned;
  }
  return selectionRect();
}

void ScreenshotCanvasView::clearSelection() {
  if (!selection_) return;
  // Holds a strong reference because the delegate call in notifySelectionChanged may drop the
  // owner's last one.
  const auto self = shared_from_this();
  selection_.reset();
  // hasSelection is cleared here and then set again by notifySelectionChanged from
  // selectionRect(), which is now none.
  state_->hasSelection.set(false);
  // Marks only exist inside a selection, so every committed mark and the one in progress go with
  // it, and undo is reported unavailable.
  document_.removeAll();
  currentAnnotation_.reset();
  state_->canUndo.set(false);
  notifySelectionChanged();
  redraw();
}

void ScreenshotCanvasView::focus() { makeFirstResponder(); }

void ScreenshotCanvasView::showCrosshair(platform::Point point) {
  // mousePoint_ is kept too, so later cursor updates such as the one in setTool use this point.
  mousePoint_ = point;
  crosshairView_.setPoint(point);
  // The crosshair hides whenever a selection exists, whether or not it is valid.
  crosshairView_.setHidden(selection_.has_value());
}

void ScreenshotCanvasView::releaseResources() {
  // std::exchange empties textField_ before remove() runs, so anything remove() sets off finds no
  // open field.
  if (auto field = std::exchange(textField_, nullptr)) field->remove();
  crosshairView_.removeFromSuperview();
  // The callback is detached before removeAll, so clearing the marks during teardown neither
  // republishes undo state nor requests a repaint.
  document_.onChange = nullptr;
  document_.removeAll();
  currentAnnotation_.reset();
  selection_.reset();
  windowCandidates_.clear();
  hoveredWindow_.reset();
  screenImage_.reset();
  cachedPixelatedImage_.reset();
  captured_.reset();
  // The delegate is dropped without being told, so nothing after this reaches the owner.
  delegate_.reset();
  layerBacked_ = false;
}

// ---------------------------------------------------------------------------
// Helpers

void ScreenshotCanvasView::redraw() {
  // The counter always rises. onNeedsDisplay is optional and is only called when the host has set
  // it.
  ++needsDisplayCount_;
  if (onNeedsDisplay) onNeedsDisplay();
}

// The overlay UI knows the canvas by its own address.
void ScreenshotCanvasView::makeFirstResponder() { services_.overlayUi->makeFirstResponder(viewKey()); }

platform::Point ScreenshotCanvasView::clampedIntoSelection(platform::Point point) const {
  // Needs a selection. x and y are clamped separately to the rectangle's edges; for example, (500,
  // 20) with a selection at (100, 50) of size 200 by 100 becomes (300, 50).
  const platform::Rect& r = selection_->rect;
  return {std::clamp(point.x, r.minX(), r.maxX()), std::clamp(point.y, r.minY(), r.maxY())};
}

void ScreenshotCanvasView::notifySelectionChanged() {
  // hasSelection follows selectionRect(), so an invalid selection counts as none.
  state_->hasSelection.set(selectionRect().has_value());
  tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasSelectionDidChange(c); });
}

void ScreenshotCanvasView::beginCreatingSelection() {
  // A fresh rubber-band drag discards the old selection and all marks first. selectionAtDragStart_
  // is cleared because creating does not use it.
  selection_.reset();
  state_->hasSelection.set(false);
  document_.removeAll();
  currentAnnotation_.reset();
  state_->canUndo.set(false);
  dragMode_ = DragMode::creating();
  selectionAtDragStart_.reset();
  crosshairView_.setHidden(false);
  notifySelectionChanged();
  redraw();
}

void ScreenshotCanvasView::updateHoveredWindow(platform::Point point) {
  if (!highlightWindows_) return;
  // The candidate list is built on the first hover and then reused; only releaseResources empties
  // it.
  if (windowCandidates_.empty()) {
    windowCandidates_ = ScreenshotWindowEnumerator::candidates(*services_.windowList, *services_.screens, screen_,
                                                               services_.windowList->processIdentifier());
  }
  auto hovered = ScreenshotWindowEnumerator::candidate(point, windowCandidates_);
  // Repaints only when the window under the pointer actually changes.
  if (hovered == hoveredWindow_) return;
  hoveredWindow_ = std::move(hovered);
  redraw();
}

void ScreenshotCanvasView::updateCursor(platform::Point point) {
  // Stays a crosshair when there is no valid selection, or when the pointer is outside it and off
  // every grip.
  auto shape = platform::CursorShape::crosshair;
  if (const auto rect = selectionRect()) {
    // Grips are tested before the interior, so a point near a grip shows the resize cursor even
    // just inside the rectangle.
    if (const auto handle = selection_->hitTestHandle(point, kHandleTolerance)) {
      shape = cursorShape(cursor(*handle));
    } else if (rect->contains(point) && state_->tool.get() == ScreenshotTool::select) {
      // The open hand appears only with the select tool; with drawing tools a press inside starts
      // a mark, so the crosshair stays.
      shape = platform::CursorShape::openHand;
    }
  }
  services_.overlayUi->setCursor(shape);
}

// ---------------------------------------------------------------------------
// Mouse

void ScreenshotCanvasView::handleMouseEvent(const ScreenshotMouseEvent& event) {
  using Kind = ScreenshotMouseEvent::Kind;
  switch (event.kind) {
    case Kind::leftDown:
      return mouseDown(event);
    case Kind::leftDragged:
      return mouseDragged(event);
    case Kind::leftUp:
      return mouseUp(event);
    case Kind::rightDown:
      return rightMouseDown(event);
    case Kind::moved:
      return mouseMoved(event);
    case Kind::entered:  // the crosshair waits for the first move
      return;
    case Kind::exited:
      return mouseExited(event);
  }
}

void ScreenshotCanvasView::mouseDown(const ScreenshotMouseEvent& event) {
  // Keeps the canvas alive through delegate requests that may end the session.
  const auto self = shared_from_this();
  const platform::Point point = event.location;
  // Taking the keys may end the open field's editing (and so commit it);
  // the press still only ends the editing.
  const bool wasEditing = textField_ != nullptr;
  makeFirstResponder();
  mousePoint_ = dragStart_ = point;
  hasDragged_ = false;

  if (wasEditing) {
    commitTextEditing(textField_);
    return;
  }
  const ScreenshotTool tool = state_->tool.get();
  // A double click inside the selection runs the primary action. With the text tool it falls
  // through, so the press can place text instead.
  if (event.clickCount == 2 && tool != ScreenshotTool::text && selection_ && selection_->rect.contains(point)) {
    tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestPrimary(c); });
    return;
  }
  if (highlightWindows_) updateHoveredWindow(point);
  // Without a valid selection, every press starts a new selection.
  if (!selectionRect()) {
    beginCreatingSelection();
    return;
  }
  const bool inside = selection_->rect.contains(point);
  // Text placement is checked before the grips, so with the text tool a press inside the rectangle
  // near a grip opens a field rather than resizing.
  if (tool == ScreenshotTool::text && inside) {
    beginTextEditing(point);
    return;
  }
  if (const auto handle = selection_->hitTestHandle(point, kHandleTolerance)) {
    dragMode_ = DragMode::resizing(*handle);
    // The selection as it was at the press is saved; each drag step recomputes from it instead of
    // adding up small steps.
    selectionAtDragStart_ = selection_;
    return;
  }
  // Outside the selection and off every grip, a press discards the selection and starts a new one.
  if (!inside) {
    beginCreatingSelection();
    return;
  }
  if (tool == ScreenshotTool::select) {
    dragMode_ = DragMode::moving();
    selectionAtDragStart_ = selection_;
  } else {
    // Drawing tools start a mark at the press point, clamped into the selection.
    beginAnnotation(point);
  }
}

void ScreenshotCanvasView::mouseDragged(const ScreenshotMouseEvent& event) {
  const auto self = shared_from_this();
  const platform::Point point = event.location;
  mousePoint_ = point;
  // Travel of more than 2 points from the press marks the gesture as a drag, and it stays marked
  // until the next press; a 1.5 point wobble does not count.
  if (distance(point, dragStart_) > kDragThreshold) hasDragged_ = true;

  switch (dragMode_.kind) {
    case DragMode::Kind::none:
      return;
    case DragMode::Kind::creating:
      // The live rectangle is derived from mousePoint_ by liveSelectionRect, so creating only
      // needs to hide the crosshair and repaint.
      crosshairView_.setHidden(true);
      redraw();
      return;
    case DragMode::Kind::moving:
      if (selectionAtDragStart_) {
        // The total offset from the press is applied to the saved selection. A press at (100, 100)
        // with the pointer now at (130, 90) moves the original selection by (30, -10), with no
        // drift.
        selection_ = selectionAtDragStart_->moved({point.x - dragStart_.x, point.y - dragStart_.y});
      }
      notifySelectionChanged();
      redraw();
      return;
    case DragMode::Kind::resizing:
      // Resizing likewise starts again from the saved selection, with the grip chosen at the
      // press.
      if (selectionAtDragStart_) selection_ = selectionAtDragStart_->resized(dragMode_.handle, point);
      notifySelectionChanged();
      redraw();
      return;
    case DragMode::Kind::annotating:
      extendAnnotation(point);
      return;
  }
}

void ScreenshotCanvasView::mouseUp(const ScreenshotMouseEvent& event) {
  const auto self = shared_from_this();
  mousePoint_ = event.location;

  switch (dragMode_.kind) {
    case DragMode::Kind::none:
      break;
    case DragMode::Kind::creating: {
      if (hasDragged_) {
        const auto live = liveSelectionRect();
        // A dragged rectangle becomes the selection only when both sides reach minSize; a smaller
        // drag leaves no selection.
        if (live && live->width() >= ScreenshotSelection::minSize && live->height() >= ScreenshotSelection::minSize) {
          selection_ = ScreenshotSelection(*live, bounds());
          state_->hasSelection.set(true);
        }
      } else if (hoveredWindow_) {
        selection_ = ScreenshotSelection(hoveredWindow_->rect, bounds());
        state_->hasSelection.set(true);
      }
      // The crosshair hides if the gesture produced a selection and shows again if it did not.
      crosshairView_.setHidden(selection_.has_value());
      notifySelectionChanged();
      break;
    }
    case DragMode::Kind::moving:
    case DragMode::Kind::resizing:
      notifySelectionChanged();
      break;
    case DragMode::Kind::annotating:
      // The mark is committed before the delegate hears of the change, so the owner sees it in the
      // document.
      commitAnnotation();
      notifySelectionChanged();
      break;
  }
  // Whatever the mode was, the gesture ends here and the saved selection is dropped.
  dragMode_ = DragMode::none();
  selectionAtDragStart_.reset();
  redraw();
}

void ScreenshotCanvasView::mouseMoved(const ScreenshotMouseEvent& event) {
  const platform::Point point = event.location;
  mousePoint_ = point;
  // With a valid selection, moves only reshape the cursor; window hover is not tracked.
  if (selectionRect()) {
    crosshairView_.setHidden(true);
    updateCursor(point);
    return;
  }
  crosshairView_.setHidden(false);
  crosshairView_.setPoint(point);
  // Window highlighting and the visible crosshair apply only before a selection exists.
  updateHoveredWindow(point);
  services_.overlayUi->setCursor(platform::CursorShape::crosshair);
}

void ScreenshotCanvasView::mouseExited(const ScreenshotMouseEvent& event) {
  mousePoint_ = event.location;
  crosshairView_.setHidden(true);
  // Forgets the hovered window so no highlight stays behind once the pointer has left.
  hoveredWindow_.reset();
  redraw();
}

void ScreenshotCanvasView::rightMouseDown(const ScreenshotMouseEvent& event) {
  const auto self = shared_from_this();
  mousePoint_ = event.location;

  platform::PopUpMenu menu{"截图", {}};
  // actions runs parallel to menu.items, entry i being what item i does. The separator therefore
  // needs a placeholder entry to keep the indices aligned.
  std::vector<MenuAction> actions;
  // Copy and save are offered only when the right click lands inside the selection; cancel is
  // always there.
  if (selection_ && selection_->rect.contains(mousePoint_)) {
    menu.items.push_back(platform::PopUpMenuItem::item("复制到剪贴板"));
    actions.push_back(MenuAction::copy);
    menu.items.push_back(platform::PopUpMenuItem::item("保存为 PNG…"));
    actions.push_back(MenuAction::save);
    menu.items.push_back(platform::PopUpMenuItem::separator());
    actions.push_back(MenuAction::cancel);  // never chosen
  }
  menu.items.push_back(platform::PopUpMenuItem::item("取消截图"));
  actions.push_back(MenuAction::cancel);

  const auto chosen = services_.overlayUi->popUpMenu(viewKey(), menu, mousePoint_);
  // A dismissed menu, an index outside the items, or the separator does nothing.
  if (!chosen || *chosen >= menu.items.size() || menu.items[*chosen].isSeparator) return;
  switch (actions[*chosen]) {
    case MenuAction::copy:
      return tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestCopy(c); });
    case MenuAction::save:
      return tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestSave(c); });
    case MenuAction::cancel:
      return tellDelegate(
          [](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestCancel(c); });
  }
}

// ---------------------------------------------------------------------------
// Tools, ink and undo

void ScreenshotCanvasView::setTool(ScreenshotTool tool) {
  const auto self = shared_from_this();
  // Any tool change commits an open text field, then reshapes the cursor for the new tool at the
  // last known pointer point.
  state_->tool.set(tool);
  if (textField_) commitTextEditing(textField_);
  updateCursor(mousePoint_);
  redraw();
}

// Only the shared state changes. Existing marks keep their ink, because newAnnotation copies the
// ink into each mark when it starts.
void ScreenshotCanvasView::setColor(int paletteIndex) { state_->colorIndex.set(paletteIndex); }

void ScreenshotCanvasView::setLineWidth(int widthIndex) { state_->lineWidthIndex.set(widthIndex); }

void ScreenshotCanvasView::performUndo() {
  // undo() reporting false means nothing was undone, so state and display stay as they are.
  if (!document_.undo()) return;
  state_->canUndo.set(document_.canUndo());
  redraw();
}

// ---------------------------------------------------------------------------
// Annotating

ScreenshotAnnotation ScreenshotCanvasView::newAnnotation(ScreenshotTool tool, platform::Point point) const {
  ScreenshotAnnotation annotation;
  annotation.tool = tool;
  annotation.points = {point};
  annotation.color = state_->color();
  annotation.lineWidth = state_->lineWidth();
  // Text marks always get the fixed font size, whatever line width is chosen.
  annotation.fontSize = kTextFontSize;
  return annotation;
}

void ScreenshotCanvasView::beginAnnotation(platform::Point point) {
  dragMode_ = DragMode::annotating();
  // The mark's first point is clamped into the selection, as every later point is.
  currentAnnotation_ = newAnnotation(state_->tool.get(), clampedIntoSelection(point));
  redraw();
}

void ScreenshotCanvasView::extendAnnotation(platform::Point point) {
  // Returns early without a selection or a mark in progress.
  if (!selection_ || !currentAnnotation_) return;
  const platform::Point p = clampedIntoSelection(point);
  auto& points = currentAnnotation_->points;
  const ScreenshotTool tool = currentAnnotation_->tool;
  // Pen and mosaic marks collect a free-hand path; every other tool keeps just a start point and
  // an end point.
  if (tool == ScreenshotTool::pen || tool == ScreenshotTool::mosaic) {
    // Points closer than 1.5 to the last one are dropped; for example, a move of 1 point adds
    // nothing.
    if (!points.empty() && distance(p, points.back()) >= kMinimumStrokeStep) points.push_back(p);
  } else if (points.size() > 1) {
    // For two-point tools, the end point is replaced on each drag.
    points[1] = p;
  } else {
    points.push_back(p);
  }
  redraw();
}

void ScreenshotCanvasView::commitAnnotation() {
  // A mark that is not renderable is discarded instead of entering the document and its undo
  // history.
  if (currentAnnotation_ && currentAnnotation_->isRenderable()) document_.add(*currentAnnotation_);
  currentAnnotation_.reset();
  // Undo availability is republished even when nothing was added.
  state_->canUndo.set(document_.canUndo());
}

}  // namespace vorn::app
