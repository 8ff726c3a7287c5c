// Turning IBus key events into the platform's key events: the virtual key
// codes and modifier flags of platform/event.h, key-down and key-up for
// ordinary keys and one modifier-change event for each press or release of
// a modifier key (so a lone Shift tap reaches the engine as a press and a
// release of the Shift flag). A pure function of what IBus reports.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/event.h"

namespace vorn::app::platform {

// One IBus key event.
struct IBusKeyInput {
  std::uint32_t keyval = 0;   // the key symbol, with Shift and Caps Lock applied
  std::uint32_t keycode = 0;  // IBus's key code: the X key code less 8 (the kernel's code)
  std::uint32_t state = 0;    // the modifier state before the event, with the release bit on releases
  // The key's symbol with no modifier at all, when the caller knows the
  // keymap; 0 when unknown (the lower-case form of `keyval` stands in).
  std::uint32_t unmodifiedKeyval = 0;
};

// The platform event for `key` at `timestamp` (seconds), or nothing for
// events the platform does not deliver: the release of Caps Lock (which
// changes the flags once, on its press) and key symbols of no key at all.
std::optional<Event> platformEventFromIBus(const IBusKeyInput& key, double timestamp);

// The platform's modifier flags for an IBus modifier state.
std::uint64_t modifierFlagsFromIBus(std::uint32_t state);

// The platform's key code for an IBus key: by symbol for keys whose
// meaning does not depend on the layout (Return, arrows, modifiers,
// function keys, the keypad), else by the key's place on the keyboard,
// else by the symbol's place on a US keyboard; nothing when unknown.
std::optional<std::uint16_t> keyCodeFromIBus(std::uint32_t keyval, std::uint32_t keycode);

// The other way round, for the same table: the key that carries the
// platform's key code `code`, named by its symbol (for the keys known by
// their symbol) or else by the kernel's key code of its place; nothing for
// a code the table does not hold.
struct IBusKeyPlace {
  std::uint32_t keyval = 0;   // set for keys known by their symbol
  std::uint32_t keycode = 0;  // the kernel's key code otherwise
  friend bool operator==(const IBusKeyPlace&, const IBusKeyPlace&) = default;
};
std::optional<IBusKeyPlace> ibusKeyForKeyCode(std::uint16_t code);

}  // namespace vorn::app::platform
