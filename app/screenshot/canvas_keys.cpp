// The canvas's keys: the editor's shortcuts, the tools' letters and the
// arrows that nudge the selection.
#include <optional>
#include <string>
#include <utility>

#include "platform/unicode_text.h"
#include "screenshot/canvas.h"

namespace vorn::app {

namespace {

// The tool a letter key chooses.
std::optional<ScreenshotTool> toolForKey(const std::string& characters) {
  // Only lowercase letters are listed. handleKey lowercases the typed characters before the
  // lookup, so an uppercase R matches 'r' as well.
  static constexpr std::pair<char, ScreenshotTool> kKeys[] = {
      {'v', ScreenshotTool::select}, {'r', ScreenshotTool::rectangle}, {'o', ScreenshotTool::ellipse},
      {'a', ScreenshotTool::arrow},  {'p', ScreenshotTool::pen},       {'m', ScreenshotTool::mosaic},
      {'t', ScreenshotTool::text}};
  // Only a string of exactly one byte can choose a tool. Empty text, longer text and any character
  // encoded in several bytes all yield none.
  if (characters.size() != 1) return std::nullopt;
  for (const auto& [key, tool] : kKeys) {
    if (characters[0] == key) return tool;
  }
  return std::nullopt;
}

}  // namespace

// Handles keys in three stages: Command or Control shortcuts first, then the named keys, then the
// tool letters. It returns false for any key it does not consume, so the event can travel further.
bool ScreenshotCanvasView::handleKey(const platform::Event& event) {
  namespace key = platform::key_code;
  // Keeps the view alive until the handler returns, even if a delegate call below releases the
  // view's other owners.
  const auto self = shared_from_this();
  // The Command shortcuts (copy, save, undo); Control does the same, as
  // users of Linux desktops press it.
  if (event.has(platform::modifier_flag::command) || event.has(platform::modifier_flag::control)) {
    // Any key held with Command or Control is decided by handleCommandKey alone. An unknown
    // combination returns false there and never reaches the tool letters, so Control+R does not
    // choose the rectangle.
    return handleCommandKey(event);
  }

  switch (event.keyCode) {
    case key::returnKey:
    case key::keypadEnter:
      // Return confirms only when a selection exists. Without one, the key is left unhandled.
      if (!state_->hasSelection.get()) return false;
      tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestPrimary(c); });
      return true;
    case key::deleteKey:
    case key::forwardDelete:
      if (!state_->hasSelection.get()) return false;
      // Removes every mark at once. Undo is then turned off, so the removal itself cannot be
      // undone.
      document_.removeAll();
      state_->canUndo.set(false);
      redraw();
      return true;
    case key::escape:
      tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestCancel(c); });
      return true;
    case key::leftArrow:
    case key::rightArrow:
    case key::downArrow:
    case key::upArrow: {
      // The arrows test the selection rectangle itself rather than the state flag, because nudge
      // dereferences it.
      if (!selection_) return false;
      // Example: the left arrow gives dx -1, dy 0, and the up arrow gives dx 0, dy -1, because y
      // grows downward.
      const double dx = event.keyCode == key::leftArrow ? -1 : event.keyCode == key::rightArrow ? 1 : 0;
      const double dy = event.keyCode == key::upArrow ? -1 : event.keyCode == key::downArrow ? 1 : 0;
      nudge(dx, dy, event);
      return true;
    }
    default:
      break;
  }
  // Keys that produce no characters end here, unhandled.
  if (!event.charactersIgnoringModifiers) return false;
  const auto tool = toolForKey(platform::text::lowercased(*event.charactersIgnoringModifiers));
  if (!tool) return false;
  setTool(*tool);
  return true;
}

bool ScreenshotCanvasView::handleCommandKey(const platform::Event& event) {
  // A missing character string becomes empty text. That matches none of the letters below, so the
  // method returns false.
  const std::string key = platform::text::lowercased(event.charactersIgnoringModifiers.value_or(std::string()));
  if (key == "s") {
    tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestSave(c); });
    return true;
  }
  if (key == "c") {
    tellDelegate([](ScreenshotCanvasDelegate& d, ScreenshotCanvasView& c) { d.screenshotCanvasRequestCopy(c); });
    return true;
  }
  if (key == "z") {
    // Undo runs inside the view itself and is not sent to the delegate.
    performUndo();
    return true;
  }
  return false;
}

void ScreenshotCanvasView::nudge(double dx, double dy, const platform::Event& event) {
  // Shift makes each step 10 instead of 1. Example: Shift with the right arrow moves the selection
  // by (10, 0).
  const double step = event.has(platform::modifier_flag::shift) ? 10 : 1;
  // Requires an existing selection; handleKey checks for it before calling.
  selection_ = selection_->moved({dx * step, dy * step});
  notifySelectionChanged();
  redraw();
}

}  // namespace vorn::app
