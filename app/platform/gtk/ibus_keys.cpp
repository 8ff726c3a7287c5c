// Turning IBus key events into the platform's key events.
#include "platform/gtk/ibus_keys.h"

#include <ibus.h>

#include <array>

#include "platform/unicode_text.h"

namespace vorn::app::platform {

namespace {

namespace mf = modifier_flag;

struct SymbolKey {
  std::uint32_t keyval;
  std::uint16_t code;
  std::uint64_t flags;  // flags the platform sets for the key itself
};

constexpr std::uint64_t kNav = mf::function;
constexpr std::uint64_t kArrow = mf::function | mf::numericPad;
constexpr std::uint64_t kPad = mf::numericPad;

// Keys known by their symbol, whatever the layout.
constexpr std::array kSymbolKeys{
    SymbolKey{IBUS_KEY_Return, 0x24, 0},       SymbolKey{IBUS_KEY_Tab, 0x30, 0},
    SymbolKey{IBUS_KEY_ISO_Left_Tab, 0x30, 0}, SymbolKey{IBUS_KEY_space, 0x31, 0},
    SymbolKey{IBUS_KEY_BackSpace, 0x33, 0},    SymbolKey{IBUS_KEY_Escape, 0x35, 0},
    SymbolKey{IBUS_KEY_Super_R, 0x36, 0},      SymbolKey{IBUS_KEY_Super_L, 0x37, 0},
    SymbolKey{IBUS_KEY_Shift_L, 0x38, 0},      SymbolKey{IBUS_KEY_Caps_Lock, 0x39, 0},
    SymbolKey{IBUS_KEY_Alt_L, 0x3A, 0},        SymbolKey{IBUS_KEY_Meta_L, 0x3A, 0},
    SymbolKey{IBUS_KEY_Control_L, 0x3B, 0},    SymbolKey{IBUS_KEY_Shift_R, 0x3C, 0},
    SymbolKey{IBUS_KEY_Alt_R, 0x3D, 0},        SymbolKey{IBUS_KEY_Meta_R, 0x3D, 0},
    SymbolKey{IBUS_KEY_ISO_Level3_Shift, 0x3D, 0}, SymbolKey{IBUS_KEY_Control_R, 0x3E, 0},
    SymbolKey{IBUS_KEY_F1, 0x7A, kNav},        SymbolKey{IBUS_KEY_F2, 0x78, kNav},
    SymbolKey{IBUS_KEY_F3, 0x63, kNav},        SymbolKey{IBUS_KEY_F4, 0x76, kNav},
    SymbolKey{IBUS_KEY_F5, 0x60, kNav},        SymbolKey{IBUS_KEY_F6, 0x61, kNav},
    SymbolKey{IBUS_KEY_F7, 0x62, kNav},        SymbolKey{IBUS_KEY_F8, 0x64, kNav},
    SymbolKey{IBUS_KEY_F9, 0x65, kNav},        SymbolKey{IBUS_KEY_F10, 0x6D, kNav},
    SymbolKey{IBUS_KEY_F11, 0x67, kNav},       SymbolKey{IBUS_KEY_F12, 0x6F, kNav},
    SymbolKey{IBUS_KEY_Insert, 0x72, kNav},    SymbolKey{IBUS_KEY_Home, 0x73, kNav},
    SymbolKey{IBUS_KEY_Page_Up, 0x74, kNav},   SymbolKey{IBUS_KEY_Delete, 0x75, kNav},
    SymbolKey{IBUS_KEY_End, 0x77, kNav},       SymbolKey{IBUS_KEY_Page_Down, 0x79, kNav},
    SymbolKey{IBUS_KEY_Left, 0x7B, kArrow},    SymbolKey{IBUS_KEY_Right, 0x7C, kArrow},
    SymbolKey{IBUS_KEY_Down, 0x7D, kArrow},    SymbolKey{IBUS_KEY_Up, 0x7E, kArrow},
    SymbolKey{IBUS_KEY_KP_Decimal, 0x41, kPad}, SymbolKey{IBUS_KEY_KP_Multiply, 0x43, kPad},
    SymbolKey{IBUS_KEY_KP_Add, 0x45, kPad},    SymbolKey{IBUS_KEY_Num_Lock, 0x47, kPad},
    SymbolKey{IBUS_KEY_KP_Divide, 0x4B, kPad}, SymbolKey{IBUS_KEY_KP_Enter, 0x4C, kPad},
    SymbolKey{IBUS_KEY_KP_Subtract, 0x4E, kPad}, SymbolKey{IBUS_KEY_KP_Equal, 0x51, kPad},
    SymbolKey{IBUS_KEY_KP_0, 0x52, kPad},      SymbolKey{IBUS_KEY_KP_1, 0x53, kPad},
    SymbolKey{IBUS_KEY_KP_2, 0x54, kPad},      SymbolKey{IBUS_KEY_KP_3, 0x55, kPad},
    SymbolKey{IBUS_KEY_KP_4, 0x56, kPad},      SymbolKey{IBUS_KEY_KP_5, 0x57, kPad},
    SymbolKey{IBUS_KEY_KP_6, 0x58, kPad},      SymbolKey{IBUS_KEY_KP_7, 0x59, kPad},
    SymbolKey{IBUS_KEY_KP_8, 0x5B, kPad},      SymbolKey{IBUS_KEY_KP_9, 0x5C, kPad},
};

// The keys of the main block by their place: the kernel's key code, the
// platform's code and the key's symbol on a US keyboard.
struct PlacedKey {
  std::uint16_t kernel;
  std::uint16_t code;
  char us;
};

constexpr std::array kPlacedKeys{
    PlacedKey{2, 0x12, '1'},  PlacedKey{3, 0x13, '2'},  PlacedKey{4, 0x14, '3'},  PlacedKey{5, 0x15, '4'},
    PlacedKey{6, 0x17, '5'},  PlacedKey{7, 0x16, '6'},  PlacedKey{8, 0x1A, '7'},  PlacedKey{9, 0x1C, '8'},
    PlacedKey{10, 0x19, '9'}, PlacedKey{11, 0x1D, '0'}, PlacedKey{12, 0x1B, '-'}, PlacedKey{13, 0x18, '='},
    PlacedKey{16, 0x0C, 'q'}, PlacedKey{17, 0x0D, 'w'}, PlacedKey{18, 0x0E, 'e'}, PlacedKey{19, 0x0F, 'r'},
    PlacedKey{20, 0x11, 't'}, PlacedKey{21, 0x10, 'y'}, PlacedKey{22, 0x20, 'u'}, PlacedKey{23, 0x22, 'i'},
    PlacedKey{24, 0x1F, 'o'}, PlacedKey{25, 0x23, 'p'}, PlacedKey{26, 0x21, '['}, PlacedKey{27, 0x1E, ']'},
    PlacedKey{30, 0x00, 'a'}, PlacedKey{31, 0x01, 's'}, PlacedKey{32, 0x02, 'd'}, PlacedKey{33, 0x03, 'f'},
    PlacedKey{34, 0x05, 'g'}, PlacedKey{35, 0x04, 'h'}, PlacedKey{36, 0x26, 'j'}, PlacedKey{37, 0x28, 'k'},
    PlacedKey{38, 0x25, 'l'}, PlacedKey{39, 0x29, ';'}, PlacedKey{40, 0x27, '\''}, PlacedKey{41, 0x32, '`'},
    PlacedKey{43, 0x2A, '\\'}, PlacedKey{44, 0x06, 'z'}, PlacedKey{45, 0x07, 'x'}, PlacedKey{46, 0x08, 'c'},
    PlacedKey{47, 0x09, 'v'}, PlacedKey{48, 0x0B, 'b'}, PlacedKey{49, 0x2D, 'n'}, PlacedKey{50, 0x2E, 'm'},
    PlacedKey{51, 0x2B, ','}, PlacedKey{52, 0x2F, '.'}, PlacedKey{53, 0x2C, '/'}, PlacedKey{86, 0x0A, 0},
};

// The symbols on the shifted level of a US keyboard, for the unshifted one.
constexpr std::array<std::pair<char, char>, 21> kUsShifted{{
    {'!', '1'}, {'@', '2'}, {'#', '3'}, {'$', '4'}, {'%', '5'}, {'^', '6'}, {'&', '7'},
    {'*', '8'}, {'(', '9'}, {')', '0'}, {'_', '-'}, {'+', '='}, {'{', '['}, {'}', ']'},
    {':', ';'}, {'"', '\''}, {'~', '`'}, {'|', '\\'}, {'<', ','}, {'>', '.'}, {'?', '/'},
}};

const SymbolKey* symbolKey(std::uint32_t keyval) {
  for (const SymbolKey& k : kSymbolKeys) {
    if (k.keyval == keyval) return &k;
  }
  return nullptr;
}

// The flag a modifier key holds, and whether it locks (Caps Lock).
std::optional<std::uint32_t> modifierMask(std::uint32_t keyval) {
  switch (keyval) {
    case IBUS_KEY_Shift_L:
    case IBUS_KEY_Shift_R:
      return IBUS_SHIFT_MASK;
    case IBUS_KEY_Control_L:
    case IBUS_KEY_Control_R:
      return IBUS_CONTROL_MASK;
    case IBUS_KEY_Alt_L:
    case IBUS_KEY_Alt_R:
    case IBUS_KEY_Meta_L:
    case IBUS_KEY_Meta_R:
    case IBUS_KEY_ISO_Level3_Shift:
      return IBUS_MOD1_MASK;
    case IBUS_KEY_Super_L:
    case IBUS_KEY_Super_R:
      return IBUS_MOD4_MASK;
    case IBUS_KEY_Caps_Lock:
      return IBUS_LOCK_MASK;
    default:
      return std::nullopt;
  }
}

std::string textOf(std::uint32_t keyval) {
  const gunichar c = ibus_keyval_to_unicode(keyval);
  std::string out;
  if (c != 0) text::appendUtf8(out, c);
  return out;
}

}  // namespace

std::uint64_t modifierFlagsFromIBus(std::uint32_t state) {
  std::uint64_t flags = 0;
  if (state & IBUS_SHIFT_MASK) flags |= mf::shift;
  if (state & IBUS_LOCK_MASK) flags |= mf::capsLock;
  if (state & IBUS_CONTROL_MASK) flags |= mf::control;
  if (state & IBUS_MOD1_MASK) flags |= mf::option;
  if (state & (IBUS_MOD4_MASK | IBUS_SUPER_MASK)) flags |= mf::command;
  return flags;
}

std::optional<std::uint16_t> keyCodeFromIBus(std::uint32_t keyval, std::uint32_t keycode) {
  if (const SymbolKey* k = symbolKey(keyval)) return k->code;
  for (const PlacedKey& k : kPlacedKeys) {
    if (k.kernel == keycode) return k.code;
  }
  // A key the keyboard does not have where we expect it (a remapped or
  // synthesised key): where its symbol sits on a US keyboard.
  std::uint32_t lower = ibus_keyval_to_lower(keyval);
  for (const auto& [shifted, base] : kUsShifted) {
    if (lower == static_cast<unsigned char>(shifted)) lower = static_cast<unsigned char>(base);
  }
  for (const PlacedKey& k : kPlacedKeys) {
    if (k.us != 0 && lower == static_cast<unsigned char>(k.us)) return k.code;
  }
  return std::nullopt;
}

std::optional<IBusKeyPlace> ibusKeyForKeyCode(std::uint16_t code) {
  // Placed keys first: they are the layout-dependent half of the table,
  // and a hot key on a letter means the key at that place.
  for (const PlacedKey& k : kPlacedKeys) {
    if (k.code == code) return IBusKeyPlace{0, k.kernel};
  }
  // The first symbol of a code is its plain key (Tab before ISO_Left_Tab,
  // Alt before Meta).
  for (const SymbolKey& k : kSymbolKeys) {
    if (k.code == code) return IBusKeyPlace{k.keyval, 0};
  }
  return std::nullopt;
}

std::optional<Event> platformEventFromIBus(const IBusKeyInput& key, double timestamp) {
  const bool release = (key.state & IBUS_RELEASE_MASK) != 0;
  const std::optional<std::uint16_t> code = keyCodeFromIBus(key.keyval, key.keycode);
  Event e;
  e.timestamp = timestamp;

  if (const auto mask = modifierMask(key.keyval)) {
    // The flags after the change: X reports the state before the event.
    std::uint32_t after = key.state & ~IBUS_RELEASE_MASK;
    if (*mask == IBUS_LOCK_MASK) {
      if (release) return std::nullopt;  // Caps Lock changes the flags once, on its press
      after ^= IBUS_LOCK_MASK;
    } else if (release) {
      after &= ~*mask;
      if (*mask == IBUS_MOD4_MASK) after &= ~IBUS_SUPER_MASK;
    } else {
      after |= *mask;
    }
    e.type = EventType::flagsChanged;
    e.keyCode = code.value_or(0);
    e.modifierFlags = modifierFlagsFromIBus(after);
    return e;
  }

  if (!code && ibus_keyval_to_unicode(key.keyval) == 0) return std::nullopt;
  e.type = release ? EventType::keyUp : EventType::keyDown;
  // A character with no known key (a symbol typed through a remapped key)
  // keeps code 0xFFFF, which names no key of the platform.
  e.keyCode = code.value_or(0xFFFF);
  e.modifierFlags = modifierFlagsFromIBus(key.state & ~IBUS_RELEASE_MASK);
  if (const SymbolKey* k = symbolKey(key.keyval)) e.modifierFlags |= k->flags;
  e.characters = textOf(key.keyval);
  e.charactersIgnoringModifiers =
      textOf(key.unmodifiedKeyval != 0 ? key.unmodifiedKeyval : ibus_keyval_to_lower(key.keyval));
  return e;
}

}  // namespace vorn::app::platform
