// Input events as the platform delivers them to the input method: key
// presses and releases, modifier changes and mouse presses. Type numbers,
// mask bits, modifier flags and key codes are the platform's own values,
// which the stored settings (shortcut key codes and masks) also use.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/geometry.h"

namespace vorn::app::platform {

enum class EventType : std::uint32_t {
  leftMouseDown = 1,
  leftMouseUp = 2,
  rightMouseDown = 3,
  rightMouseUp = 4,
  mouseMoved = 5,
  leftMouseDragged = 6,
  keyDown = 10,
  keyUp = 11,
  flagsChanged = 12,
};

// The bit of an event type in an event mask.
constexpr std::uint64_t eventMask(EventType type) { return std::uint64_t{1} << static_cast<std::uint32_t>(type); }

// Modifier flags of an event.
namespace modifier_flag {
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t numericPad = 0x200000;
constexpr std::uint64_t help = 0x400000;
constexpr std::uint64_t function = 0x800000;
// The flags that belong to keys the user holds (not state bits).
constexpr std::uint64_t deviceIndependentMask = 0xffff0000;
}  // namespace modifier_flag

// Virtual key codes of the keys the application itself names.
namespace key_code {
constexpr std::uint16_t a = 0x00;
constexpr std::uint16_t s = 0x01;
constexpr std::uint16_t returnKey = 0x24;
constexpr std::uint16_t tab = 0x30;
constexpr std::uint16_t space = 0x31;
constexpr std::uint16_t deleteKey = 0x33;  // backspace
constexpr std::uint16_t escape = 0x35;
constexpr std::uint16_t rightCommand = 0x36;
constexpr std::uint16_t command = 0x37;
constexpr std::uint16_t shift = 0x38;
constexpr std::uint16_t capsLock = 0x39;
constexpr std::uint16_t option = 0x3A;
constexpr std::uint16_t control = 0x3B;
constexpr std::uint16_t rightShift = 0x3C;
constexpr std::uint16_t rightOption = 0x3D;
constexpr std::uint16_t rightControl = 0x3E;
constexpr std::uint16_t function = 0x3F;
constexpr std::uint16_t keypadEnter = 0x4C;
constexpr std::uint16_t forwardDelete = 0x75;
constexpr std::uint16_t leftArrow = 0x7B;
constexpr std::uint16_t rightArrow = 0x7C;
constexpr std::uint16_t downArrow = 0x7D;
constexpr std::uint16_t upArrow = 0x7E;
}  // namespace key_code

// One input event. `characters` and `charactersIgnoringModifiers` exist for
// key presses and releases only (absent otherwise); `locationInWindow` for
// mouse events.
struct Event {
  EventType type = EventType::keyDown;
  std::uint16_t keyCode = 0;
  std::uint64_t modifierFlags = 0;
  std::optional<std::string> characters;
  std::optional<std::string> charactersIgnoringModifiers;
  Point locationInWindow;
  int clickCount = 0;
  double timestamp = 0;  // seconds, the platform's own event time

  bool isKey() const { return type == EventType::keyDown || type == EventType::keyUp; }
  bool has(std::uint64_t flag) const { return (modifierFlags & flag) != 0; }
};

}  // namespace vorn::app::platform
