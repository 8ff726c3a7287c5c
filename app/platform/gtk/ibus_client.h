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

// What a desktop entry (a .desktop file) says about its program.
struct DesktopEntryFacts {
  std::string id;              // the desktop-file id without ".desktop": org.gnome.Terminal
  std::string startupWMClass;  // its StartupWMClass, if any
  std::string executable;      // the program its Exec line starts (a name or a path)
};

// The client's name on this desktop, as the English-mode list names
// clients: the desktop-file id of the entry that `program` belongs to (the
// entry whose id is the program name, else whose window class is it,
// ignoring ASCII case, else whose executable's file name is it), else
// `program` itself. The first matching entry in `entries` wins.
std::string clientIdentity(const std::string& program, const std::vector<DesktopEntryFacts>& entries);

// clientIdentity() over the desktop entries installed here (read once,
// answers kept per program); "" for "".
std::string clientIdentityOnThisDesktop(const std::string& program);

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
