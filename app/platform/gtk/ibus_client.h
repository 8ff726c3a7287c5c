// The pieces of the IBus engine that need no daemon: the client's program
// name, caret offsets, where the composition's caret is on screen, and the
// input-source menu as an IBus property list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/menu.h"

namespace vorn::app::platform {

// The program behind an IBus client name ("gtk3-im:gedit" gives "gedit");
// "" when the name holds none.
std::string programNameFromIBusClient(std::string_view client);

// The number of characters (Unicode scalars) in the first `utf16` UTF-16
// code units of `text`, as IBus counts a preedit caret; clamped to the text.
std::uint32_t charactersInUtf16Prefix(std::string_view text, std::int64_t utf16);

// The caret the client reports, kept for the composition: while marked
// text shows, the place where it began (its first character) stays the
// caret, so the candidate window does not wander with every key.
class CaretTracker {
 public:
  // The client's new cursor rectangle, in X coordinates. All-zero
  // rectangles (sent on focus changes) are ignored.
  void cursorMoved(Rect x11);
  // Marked text appears or goes.
  void markedTextShown(bool shown);
  // The caret in X coordinates (at least one unit wide); empty when none
  // is known.
  Rect caret() const;

 private:
  Rect latest_ = Rect::zero();
  std::optional<Rect> compositionStart_;
  bool marked_ = false;
};

// One IBus property for each menu item, in order: key "menu.<index>" with
// the item's title, or a separator.
struct MenuProperty {
  std::string key;
  std::string label;
  bool separator = false;
};
std::vector<MenuProperty> menuProperties(const Menu& menu);
// The menu item a property key names, or null.
const MenuItem* menuItemForProperty(const Menu& menu, std::string_view key);

}  // namespace vorn::app::platform
