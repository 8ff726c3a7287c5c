// Key events: the engine's modifier bits and normalised key kinds, and the
// normalisation of a platform key event (macOS, Windows, OpenHarmony or
// already-normalised numbers) into the KeyEvent the input session works on.
//
// The numbers here are the ones of the C interface's key-event structure; the
// C layer copies that structure's fields into a RawKeyEvent, so this module
// does not depend on the C header.
#pragma once

#include <cstdint>
#include <optional>

namespace vorn {

// Modifier bits of a key event. Only the low five bits exist.
enum class Modifiers : std::uint32_t {
  NONE = 0,
  SHIFT = 0x1,
  CONTROL = 0x2,
  ALT = 0x4,        // the Option key on macOS
  META = 0x8,       // Command on macOS, the Windows key
  CAPS_LOCK = 0x10  // Caps Lock is on
};

inline constexpr std::uint32_t kModifierMask = 0x1F;

constexpr Modifiers operator|(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr Modifiers operator&(Modifiers a, Modifiers b) {
  return static_cast<Modifiers>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
// True when `set` holds at least one of the bits of `flags`.
constexpr bool has_any(Modifiers set, Modifiers flags) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(flags)) != 0;
}

// The engine's normalised keys. The numbers are fixed: front ends passing
// normalised key codes use them directly.
enum class KeyEventKind : std::uint8_t {
  Char = 0,  // carries a character
  Backspace = 1,
  Delete = 2,  // forward delete
  Enter = 3,
  Escape = 4,
  Tab = 5,
  Space = 6,
  Left = 7,
  Right = 8,
  Up = 9,
  Down = 10,
  Home = 11,
  End = 12,
  PageUp = 13,
  PageDown = 14,
  Shift = 15,
  RightShift = 16,
  Control = 17,
  Alt = 18,
  Meta = 19,
  CapsLock = 20,
  Other = 21,  // carries the key code
};

// What happened to the key.
enum class KeyPhase : std::uint8_t {
  Down = 0,
  Up = 1,
  FlagsChanged = 2,  // a modifier key changed the modifier state
};

// The family of a raw key code.
enum class KeyPlatform : std::uint8_t {
  MacOS = 0,        // virtual key codes, 16-bit
  Windows = 1,      // virtual-key codes
  OpenHarmony = 2,  // OpenHarmony key codes
  Normalized = 3,   // KeyEventKind numbers 1..15, 16 meaning Caps Lock
};

// The fields of the C interface's key-event structure, as they arrive.
struct RawKeyEvent {
  std::uint8_t platform = 0;  // KeyPlatform number; unknown values mean macOS
  std::uint8_t phase = 0;     // KeyPhase number; unknown values mean key down
  std::uint32_t key_code = 0;
  std::uint32_t character = 0;  // Unicode scalar, or anything else for none
  std::uint32_t modifiers = 0;
  std::uint64_t timestamp_ms = 0;
  std::int16_t utc_offset_minutes = 0;
};

// A normalised key event.
struct KeyEvent {
  KeyEventKind kind = KeyEventKind::Other;
  // The character for Char, the key code for every other kind (for macOS
  // codes, their low 16 bits).
  std::uint32_t payload = 0;
  // The character the key produced, when the raw value was a scalar value.
  // It may differ from a Char's payload (a Windows letter key without a
  // character becomes a Char by its code) and is kept for every kind.
  std::optional<char32_t> character;
  Modifiers modifiers = Modifiers::NONE;  // masked to the five bits
  std::uint64_t timestamp_ms = 0;         // ms since the Unix epoch
  std::int16_t utc_offset_minutes = 0;
  KeyPhase phase = KeyPhase::Down;

  // True for a Char carrying exactly `c`.
  constexpr bool is_char(char32_t c) const { return kind == KeyEventKind::Char && payload == c; }
  // The character of a Char, nullopt for other kinds.
  constexpr std::optional<char32_t> char_value() const {
    if (kind != KeyEventKind::Char) return std::nullopt;
    return static_cast<char32_t>(payload);
  }
  constexpr bool has_modifier(Modifiers flags) const { return has_any(modifiers, flags); }
};

namespace keymap {

// True for a Unicode scalar value: at most 0x10FFFF and not a surrogate.
constexpr bool is_scalar_value(std::uint32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// True for a scalar value that is at least 0x20 and not in 0x7F..0x9F.
constexpr bool is_printable(std::uint32_t c) {
  return is_scalar_value(c) && c >= 0x20 && (c < 0x7F || c > 0x9F);
}

// True for the private-use characters U+F700..U+F8FF, which macOS key
// events carry for function keys (F1-F20, the arrows, Help, Clear and the
// like). A macOS event with one of them has no character: the key is Other.
constexpr bool is_macos_function_key_char(std::uint32_t c) { return c >= 0xF700 && c <= 0xF8FF; }

// Phase number to KeyPhase; anything but 1 and 2 is key down.
KeyPhase phase_from_raw(std::uint8_t phase);

// Raw modifier word to Modifiers, keeping the low five bits.
Modifiers modifiers_from_raw(std::uint32_t modifiers);

// Platform number to KeyPlatform; anything but 1, 2 and 3 is macOS.
KeyPlatform platform_from_raw(std::uint8_t platform);

// The full normalisation: phase, character, modifiers, then kind and payload
// by the platform's key table, falling back to Char for a printable character
// and to Other with the key code otherwise. Never fails.
KeyEvent normalize_key_event(const RawKeyEvent& raw);

}  // namespace keymap
}  // namespace vorn
