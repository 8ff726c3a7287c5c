// The annotation toolbar: a dark bar with the seven tools, the eight ink
// colours, the three line widths, undo, save, copy, cancel and done. It
// shows the overlay's editor state and reports clicks through its actions;
// it changes no state itself.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/floating_panel.h"
#include "platform/observable.h"
#include "screenshot/editor_state.h"
#include "ui/layout.h"

namespace vorn::app {

// What the bar's clicks call; any may be empty. Indices are into
// ScreenshotColor::palette() and ScreenshotEditorState::lineWidths.
struct ScreenshotToolbarActions {
  std::function<void(ScreenshotTool)> selectTool;
  std::function<void(int)> selectColor;
  std::function<void(int)> selectLineWidth;
  std::function<void()> undo;
  std::function<void()> save;
  std::function<void()> copy;
  std::function<void()> cancel;
  std::function<void()> primary;
};

class ScreenshotToolbarView {
 public:
  ScreenshotToolbarView(std::shared_ptr<ScreenshotEditorState> state, ScreenshotToolbarActions actions);
  ScreenshotToolbarView(const ScreenshotToolbarView&) = delete;
  ScreenshotToolbarView& operator=(const ScreenshotToolbarView&) = delete;

  // The bar as a view tree, from the state as it is now.
  ui::View body() const;

  // The bar laid out at its fitting size; rebuilt whenever the tool, the
  // colour, the width or canUndo changes.
  const ui::Layout& layout() const { return *layout_; }
  platform::Size fittingSize() const { return layout_->size(); }

  // A click at `point` in the bar's coordinates: runs the callback of the
  // element there unless it is disabled. Returns whether one ran. The
  // toolbar may be destroyed by the callback.
  bool click(platform::Point point) const;
  // The tooltip of the element at `point` (bar coordinates), with its frame.
  std::optional<platform::HoverHelp> helpAt(platform::Point point) const;

  // Called after every rebuild, so the host can redraw.
  std::function<void()> onRebuild;

 private:
  ui::View toolButton(ScreenshotTool tool) const;
  static ui::View separator();
  ui::View colorDot(int index) const;
  ui::View widthDot(int index) const;
  static ui::View actionButton(ui::Symbol symbol, std::string help, bool enabled, std::function<void()> action);
  ui::View primaryButton() const;

  void rebuild();

  std::shared_ptr<ScreenshotEditorState> state_;
  ScreenshotToolbarActions actions_;
  std::shared_ptr<const ui::Layout> layout_;
  platform::Subscription subscriptions_[4];
};

}  // namespace vorn::app
