// Screenshot overlay windows and what a view in one asks of its window:
// the pointer's shape, a context menu, which of its responders takes the
// keys, and a single-line text field laid over the view.
//
// An overlay window is a borderless panel over one whole display, above
// the display-shielding level. It holds a content view (the canvas) and,
// above it, child views drawn through a PanelContent (the toolbar).
//
// Views are named by an OverlayViewKey, the address of the object that
// stands for the view; the platform only compares keys, never follows them.
// Pointer moves, entries and exits over a view are delivered by the host
// window, not asked for here.
//
// Everything runs on the main thread. Callbacks may run from inside any
// call below that changes the first responder (a text field that loses the
// keys ends its editing), so callers keep themselves alive across them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/event.h"
#include "platform/floating_panel.h"
#include "platform/geometry.h"

namespace vorn::app::platform {

using OverlayViewKey = const void*;

enum class CursorShape { arrow, crosshair, resizeUpDown, resizeLeftRight, openHand };

// One entry of a pop-up menu: a titled item, or a separator line.
struct PopUpMenuItem {
  std::string title;
  bool isSeparator = false;

  static PopUpMenuItem item(std::string title) { return PopUpMenuItem{std::move(title), false}; }
  static PopUpMenuItem separator() { return PopUpMenuItem{{}, true}; }
  friend bool operator==(const PopUpMenuItem&, const PopUpMenuItem&) = default;
};

// A menu without key equivalents and without a pre-selected item.
struct PopUpMenu {
  std::string title;
  std::vector<PopUpMenuItem> items;
  friend bool operator==(const PopUpMenu&, const PopUpMenu&) = default;
};

enum class TextFieldFontWeight { regular, semibold };

// How a text field looks: no border, no background and no focus ring, in
// the system font.
struct TextFieldStyle {
  Rect frame;  // in the view's flipped coordinates
  double fontSize = 13;
  TextFieldFontWeight fontWeight = TextFieldFontWeight::regular;
  Color textColor = Color::black();
  std::string placeholder;
  friend bool operator==(const TextFieldStyle&, const TextFieldStyle&) = default;
};

// Editing commands the field offers its owner before handling them itself.
enum class TextFieldCommand { cancel, other };

// What a text field reports. Any may be empty.
struct TextFieldCallbacks {
  // Return was pressed in the field.
  std::function<void()> action;
  // Editing ended: the field lost the keys.
  std::function<void()> didEndEditing;
  // The field is about to perform `command`; true when the owner handled it.
  std::function<bool(TextFieldCommand)> doCommand;
};

// An open text field. It stays on its view until removed.
class OverlayTextField {
 public:
  virtual ~OverlayTextField() = default;
  virtual std::string text() const = 0;
  virtual const TextFieldStyle& style() const = 0;
  // Gives the field the keys of its window.
  virtual void becomeFirstResponder() = 0;
  // Takes the field off its view for good, without ending its editing
  // through the callbacks. Idempotent.
  virtual void remove() = 0;
};

// A mouse event over a content view, in the view's flipped coordinates.
struct OverlayMouseEvent {
  enum class Kind { leftDown, leftDragged, leftUp, rightDown, moved, entered, exited };
  Kind kind = Kind::moved;
  Point location;
  int clickCount = 1;
  std::uint64_t modifierFlags = 0;
};

// What a window that really draws asks of its content view: drawing (in
// the view's flipped coordinates, origin top left), mouse events and keys.
// The window sets onNeedsDisplay while the content is installed; the
// content calls it when it has changed.
class OverlayContent {
 public:
  virtual ~OverlayContent() = default;
  virtual void draw(cairo_t* cr) = 0;
  virtual void mouseEvent(const OverlayMouseEvent& event) = 0;
  // A key-down, key-up or modifier change; true when handled.
  virtual bool keyEvent(const Event& event) = 0;
  std::function<void()> onNeedsDisplay;
};

// How an overlay window is made, as plain data.
struct OverlayWindowStyle {
  Rect frame;  // global screen coordinates; also the content rectangle
  std::uint32_t styleMask = PanelStyle::kNonActivatingPanel;
  bool bufferedBacking = true;
  bool deferred = false;
  int levelAboveShielding = 3;
  // Collection behaviour bits (PanelStyle's, and stationary).
  static constexpr std::uint32_t kStationary = 16;
  std::uint32_t collectionBehavior = PanelStyle::kCanJoinAllSpaces | kStationary | PanelStyle::kIgnoresCycle |
                                     PanelStyle::kFullScreenAuxiliary;
  bool opaque = true;
  Color backgroundColor = Color::black();
  bool hasShadow = false;
  bool releasedWhenClosed = false;
  bool hidesOnDeactivate = false;
  bool acceptsMouseMovedEvents = true;
  // Animation behaviour: 2 is none.
  static constexpr int kAnimationNone = 2;
  int animationBehavior = kAnimationNone;
  bool canBecomeKey = true;
  bool canBecomeMain = false;
  friend bool operator==(const OverlayWindowStyle&, const OverlayWindowStyle&) = default;
};

// A view placed over an overlay window's content view, drawing and taking
// clicks through its content. Frames are in the content view's coordinates
// (origin bottom left). It starts hidden.
class OverlayChildView {
 public:
  virtual ~OverlayChildView() = default;
  virtual const std::shared_ptr<PanelContent>& content() const = 0;
  virtual void setFrame(Rect frame) = 0;
  virtual Rect frame() const = 0;
  virtual void setHidden(bool hidden) = 0;
  virtual bool isHidden() const = 0;
  // Takes the view off its window for good. Idempotent.
  virtual void removeFromSuperview() = 0;
};

class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;
  virtual const OverlayWindowStyle& style() const = 0;
  virtual void setFrame(Rect frame, bool display) = 0;
  virtual Rect frame() const = 0;
  // Installs `view` as the content view (layer-backed, filling the window),
  // or removes it with a null key.
  virtual void setContentView(OverlayViewKey view) = 0;
  virtual OverlayViewKey contentView() const = 0;
  // How the content view draws and takes events, for windows that show
  // it; windows that only keep the view ignore it. Null removes it.
  virtual void setContentDrawing(std::shared_ptr<OverlayContent> /*content*/) {}
  // Drops the content view's layer contents and turns its layer off.
  virtual void clearContentLayer() = 0;
  // Adds a child view above the content view, hidden.
  virtual std::shared_ptr<OverlayChildView> addChildView(std::shared_ptr<PanelContent> content) = 0;
  // Shows the window in front and gives it the keys.
  virtual void makeKeyAndOrderFront() = 0;
  // Gives the window the keys.
  virtual void makeKey() = 0;
  // Takes the keys from every responder of the window.
  virtual void clearFirstResponder() = 0;
  virtual void orderOut() = 0;
  // Closes the window for good; it is not released by closing.
  virtual void close() = 0;
  virtual bool isKey() const = 0;
  virtual bool isVisible() const = 0;
  // Converts a point in global screen coordinates into the window's
  // coordinates (origin at its bottom left).
  Point convertFromScreen(Point p) const { return Point{p.x - frame().minX(), p.y - frame().minY()}; }
};

class OverlayUi {
 public:
  virtual ~OverlayUi() = default;

  // Makes an overlay window, hidden.
  virtual std::shared_ptr<OverlayWindow> makeOverlayWindow(const OverlayWindowStyle& style) = 0;
  // Draws what is pending at once (after closing overlays, so their
  // memory goes without waiting for the next frame).
  virtual void flushPendingDrawing() = 0;

  // Sets the pointer's shape.
  virtual void setCursor(CursorShape shape) = 0;

  // Shows `menu` at `location` in `view` and waits for the user: the index
  // of the chosen item in menu.items, or none when the menu was dismissed.
  virtual std::optional<std::size_t> popUpMenu(OverlayViewKey view, const PopUpMenu& menu, Point location) = 0;

  // Makes `view` the first responder of its window; false when the view is
  // in no window.
  virtual bool makeFirstResponder(OverlayViewKey view) = 0;

  // Adds a text field to `view`. It does not take the keys until asked.
  virtual std::shared_ptr<OverlayTextField> showTextField(OverlayViewKey view, const TextFieldStyle& style,
                                                          TextFieldCallbacks callbacks) = 0;
};

}  // namespace vorn::app::platform
