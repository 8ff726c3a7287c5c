// Key events: the platforms' key codes and modifier flags normalised into KeyEvent.
#include "core/keymap.h"

namespace vorn::keymap {
namespace {

using K = KeyEventKind;

// A key's kind with its payload.
struct Mapped {
  KeyEventKind kind;
  // For a named key and for Other the payload is the platform's key code; for Char it is the
  // character's code point.
  std::uint32_t payload;
};

// The fallback of every key table: Char for a printable character, Other
// with the key code otherwise.
Mapped char_or_other(std::uint32_t code, std::optional<char32_t> character) {
  // Char needs both a character and a printable one; a missing or unprintable character yields
  // Other carrying the code, so the key is still reported.
  if (character && is_printable(*character)) return {K::Char, static_cast<std::uint32_t>(*character)};
  return {K::Other, code};
}

// Maps a macOS key code to a named kind, or nullopt so the caller falls back to the character;
// left and right Command, Option and Control share one kind, while the two Shift keys stay apart.
std::optional<KeyEventKind> macos_named_key(std::uint16_t code) {
  switch (code) {
    case 0x24: return K::Enter;       // Return
    case 0x4C: return K::Enter;       // keypad Enter
    case 0x30: return K::Tab;
    case 0x31: return K::Space;
    case 0x33: return K::Backspace;   // Delete (backward)
    case 0x35: return K::Escape;
    case 0x36: return K::Meta;        // right Command
    case 0x37: return K::Meta;        // Command
    case 0x38: return K::Shift;
    case 0x3C: return K::RightShift;
    case 0x39: return K::CapsLock;
    case 0x3A: return K::Alt;         // Option
    case 0x3D: return K::Alt;         // right Option
    case 0x3B: return K::Control;
    case 0x3E: return K::Control;     // right Control
    case 0x73: return K::Home;
    case 0x74: return K::PageUp;
    case 0x75: return K::Delete;      // Forward Delete
    case 0x77: return K::End;
    case 0x79: return K::PageDown;
    case 0x7B: return K::Left;
    case 0x7C: return K::Right;
    case 0x7D: return K::Down;
    case 0x7E: return K::Up;
    default: return std::nullopt;
  }
}

std::optional<KeyEventKind> windows_named_key(std::uint32_t code) {
  switch (code) {
    case 8: return K::Backspace;
    case 9: return K::Tab;
    case 13: return K::Enter;
    // The generic and the left Shift codes both count as Shift; only the right one is told apart
    // as RightShift.
    case 16: case 160: return K::Shift;  // VK_SHIFT, VK_LSHIFT
    case 161: return K::RightShift;
    case 17: case 162: case 163: return K::Control;
    case 18: case 164: case 165: return K::Alt;
    case 20: return K::CapsLock;
    case 27: return K::Escape;
    case 32: return K::Space;
    case 33: return K::PageUp;
    case 34: return K::PageDown;
    case 35: return K::End;
    case 36: return K::Home;
    case 37: return K::Left;
    case 38: return K::Up;
    case 39: return K::Right;
    case 40: return K::Down;
    case 46: return K::Delete;
    case 91: case 92: return K::Meta;  // left and right Windows keys
    default: return std::nullopt;
  }
}

// The character a Windows virtual-key code stands for when the key produced
// none: letters (lower case), digits and the common punctuation keys.
std::optional<char32_t> windows_code_char(std::uint32_t code) {
  // Letters come out lower case whatever the modifiers: 65 gives 'a' and 70 gives 'a' + 5, that is
  // 'f'; 48 to 57 give '0' to '9'.
  if (code >= 65 && code <= 90) return static_cast<char32_t>(U'a' + (code - 65));
  if (code >= 48 && code <= 57) return static_cast<char32_t>(U'0' + (code - 48));
  switch (code) {
    case 186: return U';';
    case 187: return U'=';
    case 188: return U',';
    case 189: return U'-';
    case 190: return U'.';
    case 219: return U'[';
    case 221: return U']';
    case 222: return U'\'';
    default: return std::nullopt;
  }
}

// OpenHarmony codes for named keys; as on the other platforms, only Shift keeps its right side
// apart.
std::optional<KeyEventKind> openharmony_named_key(std::uint32_t code) {
  switch (code) {
    case 2012: return K::Up;
    case 2013: return K::Down;
    case 2014: return K::Left;
    case 2015: return K::Right;
    case 2045: case 2046: return K::Alt;
    case 2047: return K::Shift;
    case 2048: return K::RightShift;
    case 2049: return K::Tab;
    case 2050: return K::Space;
    case 2054: case 2119: return K::Enter;  // Enter, numpad Enter
    case 2055: return K::Backspace;
    case 2068: return K::PageUp;
    case 2069: return K::PageDown;
    case 2070: return K::Escape;
    case 2071: return K::Delete;
    case 2072: case 2073: return K::Control;
    case 2074: return K::CapsLock;
    case 2076: case 2077: return K::Meta;
    case 2081: return K::Home;
    case 2082: return K::End;
    default: return std::nullopt;
  }
}

Mapped map_macos(std::uint32_t key_code, std::optional<char32_t> character) {
  // Only the low 16 bits count: a key_code of 0x10024 is read as 0x24 and gives Enter, and the
  // masked code is also the payload of Other.
  const auto code = static_cast<std::uint16_t>(key_code & 0xFFFFu);
  if (auto kind = macos_named_key(code)) return {*kind, code};
  return char_or_other(code, character);
}

// Order matters: named keys win, then the character the key actually produced, and only when there
// is none usable the character the virtual-key code stands for, so a keyboard layout's own
// character beats the code's letter.
Mapped map_windows(std::uint32_t code, std::optional<char32_t> character) {
  if (auto kind = windows_named_key(code)) return {*kind, code};
  if (character && is_printable(*character)) return {K::Char, static_cast<std::uint32_t>(*character)};
  if (auto c = windows_code_char(code)) return {K::Char, static_cast<std::uint32_t>(*c)};
  return {K::Other, code};
}

Mapped map_openharmony(std::uint32_t code, std::optional<char32_t> character) {
  if (auto kind = openharmony_named_key(code)) return {*kind, code};
  return char_or_other(code, character);
}

// Code 0 and codes above 16 take the fallback: code 17 with character 'x' gives Char 'x', code 0
// without a character gives Other 0.
Mapped map_normalized(std::uint32_t code, std::optional<char32_t> character) {
  // Backspace (1) to Shift (15) pass as themselves; 16 stands for Caps Lock.
  if (code >= 1 && code <= 15) return {static_cast<KeyEventKind>(code), code};
  if (code == 16) return {K::CapsLock, code};
  return char_or_other(code, character);
}

}  // namespace

// Any value but 1 or 2, 0 and unknown ones included, reads as a key press.
KeyPhase phase_from_raw(std::uint8_t phase) {
  switch (phase) {
    case 1: return KeyPhase::Up;
    case 2: return KeyPhase::FlagsChanged;
    default: return KeyPhase::Down;
  }
}

Modifiers modifiers_from_raw(std::uint32_t modifiers) {
  // Bits outside kModifierMask are dropped, so unknown flags never reach the event.
  return static_cast<Modifiers>(modifiers & kModifierMask);
}

// Unknown platform values, like 0, are treated as macOS.
KeyPlatform platform_from_raw(std::uint8_t platform) {
  switch (platform) {
    case 1: return KeyPlatform::Windows;
    case 2: return KeyPlatform::OpenHarmony;
    case 3: return KeyPlatform::Normalized;
    default: return KeyPlatform::MacOS;
  }
}

KeyEvent normalize_key_event(const RawKeyEvent& raw) {
  KeyEvent ev;
  const KeyPlatform platform = platform_from_raw(raw.platform);
  ev.phase = phase_from_raw(raw.phase);
  // A character is taken only when it is a Unicode scalar value and, on macOS, not one of the
  // function-key characters, so those keys fall to their key code rather than to Char.
  if (is_scalar_value(raw.character) &&
      !(platform == KeyPlatform::MacOS && is_macos_function_key_char(raw.character)))
    ev.character = static_cast<char32_t>(raw.character);
  ev.modifiers = modifiers_from_raw(raw.modifiers);
  ev.timestamp_ms = raw.timestamp_ms;
  ev.utc_offset_minutes = raw.utc_offset_minutes;

  // platform_from_raw returns only the four platforms the switch handles, so this starting value
  // is always replaced.
  Mapped m{K::Other, raw.key_code};
  switch (platform) {
    // The mappers get the filtered character, so a character refused above cannot make a Char.
    case KeyPlatform::MacOS: m = map_macos(raw.key_code, ev.character); break;
    case KeyPlatform::Windows: m = map_windows(raw.key_code, ev.character); break;
    case KeyPlatform::OpenHarmony: m = map_openharmony(raw.key_code, ev.character); break;
    case KeyPlatform::Normalized: m = map_normalized(raw.key_code, ev.character); break;
  }
  ev.kind = m.kind;
  ev.payload = m.payload;
  return ev;
}

}  // namespace vorn::keymap
