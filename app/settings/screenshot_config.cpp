// The screenshot tool's values kept in the settings.
#include "settings/screenshot_config.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "settings/json_coding.h"

namespace vorn::app {

namespace {

using K = ScreenshotShortcut::KeyName;

// Sorted by key code. The keys named by a glyph that a key cap here spells
// out carry that written name too.
constexpr std::array kKeyNames = {
    K{0, "A"},        K{1, "S"},        K{2, "D"},       K{3, "F"},       K{4, "H"},       K{5, "G"},
    K{6, "Z"},        K{7, "X"},        K{8, "C"},       K{9, "V"},       K{11, "B"},      K{12, "Q"},
    K{13, "W"},       K{14, "E"},       K{15, "R"},      K{16, "Y"},      K{17, "T"},      K{18, "1"},
    K{19, "2"},       K{20, "3"},       K{21, "4"},      K{22, "6"},      K{23, "5"},      K{24, "="},
    K{25, "9"},       K{26, "7"},       K{27, "-"},      K{28, "8"},      K{29, "0"},      K{30, "]"},
    K{31, "O"},       K{32, "U"},       K{33, "["},      K{34, "I"},      K{35, "P"},
    K{36, "\u21A9", "Enter"},
    K{37, "L"},       K{38, "J"},       K{39, "'"},      K{40, "K"},      K{41, ";"},      K{42, "\\"},
    K{43, ","},       K{44, "/"},       K{45, "N"},      K{46, "M"},      K{47, "."},
    K{48, "\u21E5", "Tab"},
    K{49, "Space"},   K{50, "`"},
    K{51, "\u232B", "Backspace"},
    K{53, "\u238B", "Esc"},
    K{96, "F5"},      K{97, "F6"},      K{98, "F7"},     K{99, "F3"},     K{100, "F8"},    K{101, "F9"},
    K{103, "F11"},    K{109, "F10"},    K{111, "F12"},
    K{115, "\u2196", "Home"},
    K{116, "\u21DE", "Page Up"},
    K{117, "\u2326", "Delete"},
    K{118, "F4"},
    K{119, "\u2198", "End"},
    K{120, "F2"},
    K{121, "\u21DF", "Page Down"},
    K{122, "F1"},
    K{123, "\u2190", "Left"},
    K{124, "\u2192", "Right"},
    K{125, "\u2193", "Down"},
    K{126, "\u2191", "Up"},
};
// Pins the row count so a row added or dropped is noticed; a code with no row, such as 10 or 52,
// gets "Key10" or "Key52" from keyName().
static_assert(kKeyNames.size() == 73);

// keyEntry() searches by binary search, which needs strictly increasing codes; a duplicate or
// out-of-order row fails the build through the static_assert below.
constexpr bool sortedByCode() {
  for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i - 1].keyCode >= kKeyNames[i].keyCode) return false;
  }
  return true;
}
static_assert(sortedByCode());

using S = ScreenshotShortcut;
constexpr std::uint32_t kCommandShift = S::commandModifier | S::shiftModifier;

// The codes follow kKeyNames: 12 is Q, 53 is the escape key, and 20, 21 and 23 are 3, 4 and 5.
constexpr std::array<S, 6> kReserved = {{
    {12, kCommandShift},                            // ⇧⌘Q
    {12, S::controlModifier | S::commandModifier},  // ⌃⌘Q
    {53, S::optionModifier | S::commandModifier},   // ⌥⌘⎋
    {20, kCommandShift},                            // ⇧⌘3
    {21, kCommandShift},                            // ⇧⌘4
    {23, kCommandShift},                            // ⇧⌘5
}};

constexpr std::uint32_t kControlOption = S::controlModifier | S::optionModifier;
// fallbackCandidates() keeps this order; codes 0, 1 and 7 are A, S and X in kKeyNames. Each entry
// has two modifiers and equals no kReserved entry.
constexpr std::array<S, 6> kFallbackPool = {{
    {0, kControlOption},
    {1, kControlOption},
    {7, kControlOption},
    {0, S::controlModifier | S::shiftModifier},
    {7, kCommandShift},
    {0, kCommandShift},
}};
// The first entry is the default, so fallbackCandidates(defaultShortcut()) starts with ⌃⌥S.
static_assert(kFallbackPool[0] == S::defaultShortcut());

// The four modifiers in the order they are shown, each with its glyph and
// its key-cap name here (command is the Super key, Mod4; option is Alt,
// Mod1).
struct ModifierName {
  std::uint32_t bit;
  std::string_view symbol;
  std::string_view label;
};
// The row order fixes the order of both modifierSymbols() and modifierLabel(): control, option,
// shift, command.
constexpr ModifierName kModifierNames[] = {
    {S::controlModifier, "\u2303", "Ctrl"},
    {S::optionModifier, "\u2325", "Alt"},
    {S::shiftModifier, "\u21E7", "Shift"},
    {S::commandModifier, "\u2318", "Super"},
};

// The table's entry for `keyCode`, if it has one.
const K* keyEntry(std::uint32_t keyCode) {
  // lower_bound lands on the first row whose code is not below keyCode; the equality test then
  // turns a near miss into null, e.g. 10 lands on B's row (11) and yields null.
  auto it = std::lower_bound(kKeyNames.begin(), kKeyNames.end(), keyCode,
                             [](const K& k, std::uint32_t code) { return k.keyCode < code; });
  return it != kKeyNames.end() && it->keyCode == keyCode ? &*it : nullptr;
}

}  // namespace

std::span<const ScreenshotShortcut> ScreenshotShortcut::reservedShortcuts() { return kReserved; }

std::optional<ScreenshotShortcut> ScreenshotShortcut::fromEvent(const platform::Event& event) {
  if (event.type != platform::EventType::keyDown) return std::nullopt;
  // A modifier pressed alone (codes 54 to 63) never forms a shortcut.
  if (isModifierKeyCode(event.keyCode)) return std::nullopt;
  namespace flag = platform::modifier_flag;
  // Each of the four platform flags maps to its hot-key bit; no other flag reaches the mask.
  std::uint32_t mask = 0;
  if (event.has(flag::command)) mask |= commandModifier;
  if (event.has(flag::option)) mask |= optionModifier;
  if (event.has(flag::control)) mask |= controlModifier;
  if (event.has(flag::shift)) mask |= shiftModifier;
  ScreenshotShortcut s{event.keyCode, mask};
  // E.g. ⇧A gives mask 0x200, one modifier, so nothing; ⌃⌥A gives 0x1800, two, and is returned
  // even when reserved.
  if (s.modifierCount() < 2) return std::nullopt;
  return s;
}

std::vector<ScreenshotShortcut> ScreenshotShortcut::fallbackCandidates(const ScreenshotShortcut& excluding) {
  std::vector<ScreenshotShortcut> out;
  // Pool order is kept; at most one entry is dropped, as the pool holds no duplicates.
  for (const auto& s : kFallbackPool) {
    if (s != excluding) out.push_back(s);
  }
  return out;
}

bool ScreenshotShortcut::isReserved() const {
  return std::find(kReserved.begin(), kReserved.end(), *this) != kReserved.end();
}

bool ScreenshotShortcut::isValid() const { return !keyName().empty() && modifierCount() >= 2 && !isReserved(); }

bool ScreenshotShortcut::hasStrongModifier() const {
  // Shift (0x200) is left out of the mask, so shift alone, or with bits outside the four, gives
  // false.
  return (carbonModifiers & (commandModifier | optionModifier | controlModifier)) != 0;
}

std::span<const ScreenshotShortcut::KeyName> ScreenshotShortcut::keyNames() { return kKeyNames; }

// Masking first keeps other bits out of the count: 0x1B00 | 0x1 still counts 4.
int ScreenshotShortcut::modifierCount() const { return std::popcount(carbonModifiers & modifierMask); }

std::string ScreenshotShortcut::keyName() const {
  if (const K* k = keyEntry(keyCode)) return std::string(k->name);
  return "Key" + std::to_string(keyCode);
}

std::string ScreenshotShortcut::modifierSymbols() const {
  std::string s;
  for (const ModifierName& m : kModifierNames) {
    if (carbonModifiers & m.bit) s += m.symbol;
  }
  return s;
}

// Static so a bare mask can be labelled without a key: 0x1800 gives "Ctrl+Alt", 0x300 gives
// "Shift+Super".
std::string ScreenshotShortcut::modifierLabel(std::uint32_t carbonModifiers) {
  std::string label;
  for (const ModifierName& m : kModifierNames) {
    if ((carbonModifiers & m.bit) == 0) continue;
    if (!label.empty()) label += '+';
    label += m.label;
  }
  return label;
}

std::string ScreenshotShortcut::keyCapName() const {
  // Only glyph-named rows carry a capName: code 36 gives "Enter", while code 0 has an empty
  // capName and falls through to keyName(), "A".
  if (const K* k = keyEntry(keyCode); k && !k->capName.empty()) return std::string(k->capName);
  return keyName();
}

std::string ScreenshotShortcut::displayString() const {
  const std::string modifiers = modifierLabel(carbonModifiers);
  // With no modifier bits the label is empty and no leading "+" is written; the default gives
  // "Ctrl+Alt" + "+" + "A".
  return modifiers.empty() ? keyCapName() : modifiers + "+" + keyCapName();
}

// ordered_json keeps insertion order, so keyCode is always written before carbonModifiers.
nlohmann::ordered_json ScreenshotShortcut::toJSON() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["keyCode"] = keyCode;
  j["carbonModifiers"] = carbonModifiers;
  return j;
}

std::optional<ScreenshotShortcut> ScreenshotShortcut::fromJSON(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  const auto code = j.find("keyCode");
  const auto mods = j.find("carbonModifiers");
  ScreenshotShortcut s;
  // A missing key or one that does not decode rejects the whole shortcut rather than defaulting
  // it: {"keyCode":0} alone, or a keyCode of -1, gives nothing.
  if (code == j.end() || !json_coding::decode(*code, s.keyCode)) return std::nullopt;
  if (mods == j.end() || !json_coding::decode(*mods, s.carbonModifiers)) return std::nullopt;
  return s;
}

}  // namespace vorn::app
