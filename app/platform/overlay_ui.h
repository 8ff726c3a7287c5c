// What a view in a screenshot overlay window asks of that window: the
// pointer's shape, a context menu, which of its responders takes the keys,
// and a single-line text field laid over the view.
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/color.h"
#include "platform/geometry.h"

namespace vorn::app::platform {

using OverlayViewKey = const void*;

enum class CursorShape { arrow, crosshair, resizeUpDown, resizeLeftRight, openHand };

// One entry of a pop-up menu: a titled item, or a separator line.
struct MenuItem {
  std::string title;
  bool isSeparator = false;

  static MenuItem item(std::string title) { return MenuItem{std::move(title), false}; }
  static MenuItem separator() { return MenuItem{{}, true}; }
  friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// A menu without key equivalents and without a pre-selected item.
struct PopUpMenu {
  std::string title;
  std::vector<MenuItem> items;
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

class OverlayUi {
 public:
  virtual ~OverlayUi() = default;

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
