// The screenshot tool's values kept in the settings.
#include "settings/screenshot_config.h"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>

#include "settings/json_coding.h"

namespace vorn::app {

namespace {

using K = ScreenshotShortcut::KeyName;

// Sorted by key code.
constexpr std::array kKeyNames = {
    K{0, "A"},        K{1, "S"},        K{2, "D"},       K{3, "F"},       K{4, "H"},       K{5, "G"},
    K{6, "Z"},        K{7, "X"},        K{8, "C"},       K{9, "V"},       K{11, "B"},      K{12, "Q"},
    K{13, "W"},       K{14, "E"},       K{15, "R"},      K{16, "Y"},      K{17, "T"},      K{18, "1"},
    K{19, "2"},       K{20, "3"},       K{21, "4"},      K{22, "6"},      K{23, "5"},      K{24, "="},
    K{25, "9"},       K{26, "7"},       K{27, "-"},      K{28, "8"},      K{29, "0"},      K{30, "]"},
    K{31, "O"},       K{32, "U"},       K{33, "["},      K{34, "I"},      K{35, "P"},      K{36, "\u21A9"},
    K{37, "L"},       K{38, "J"},       K{39, "'"},      K{40, "K"},      K{41, ";"},      K{42, "\\"},
    K{43, ","},       K{44, "/"},       K{45, "N"},      K{46, "M"},      K{47, "."},      K{48, "\u21E5"},
    K{49, "Space"},   K{50, "`"},       K{51, "\u232B"}, K{53, "\u238B"}, K{96, "F5"},     K{97, "F6"},
    K{98, "F7"},      K{99, "F3"},      K{100, "F8"},    K{101, "F9"},    K{103, "F11"},   K{109, "F10"},
    K{111, "F12"},    K{115, "\u2196"}, K{116, "\u21DE"}, K{117, "\u2326"}, K{118, "F4"},   K{119, "\u2198"},
    K{120, "F2"},     K{121, "\u21DF"}, K{122, "F1"},    K{123, "\u2190"}, K{124, "\u2192"}, K{125, "\u2193"},
    K{126, "\u2191"},
};
static_assert(kKeyNames.size() == 73);

constexpr bool sortedByCode() {
  for (std::size_t i = 1; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i - 1].keyCode >= kKeyNames[i].keyCode) return false;
  }
  return true;
}
static_assert(sortedByCode());

using S = ScreenshotShortcut;
constexpr std::uint32_t kCommandShift = S::commandModifier | S::shiftModifier;

constexpr std::array<S, 6> kReserved = {{
    {12, kCommandShift},                            // ⇧⌘Q
    {12, S::controlModifier | S::commandModifier},  // ⌃⌘Q
    {53, S::optionModifier | S::commandModifier},   // ⌥⌘⎋
    {20, kCommandShift},                            // ⇧⌘3
    {21, kCommandShift},                            // ⇧⌘4
    {23, kCommandShift},                            // ⇧⌘5
}};

constexpr std::uint32_t kControlOption = S::controlModifier | S::optionModifier;
constexpr std::array<S, 6> kFallbackPool = {{
    {0, kControlOption},
    {1, kControlOption},
    {7, kControlOption},
    {0, S::controlModifier | S::shiftModifier},
    {7, kCommandShift},
    {0, kCommandShift},
}};
static_assert(kFallbackPool[0] == S::defaultShortcut());

}  // namespace

std::span<const ScreenshotShortcut> ScreenshotShortcut::reservedShortcuts() { return kReserved; }

std::optional<ScreenshotShortcut> ScreenshotShortcut::fromEvent(const platform::Event& event) {
  if (event.type != platform::EventType::keyDown) return std::nullopt;
  if (isModifierKeyCode(event.keyCode)) return std::nullopt;
  namespace flag = platform::modifier_flag;
  std::uint32_t mask = 0;
  if (event.has(flag::command)) mask |= commandModifier;
  if (event.has(flag::option)) mask |= optionModifier;
  if (event.has(flag::control)) mask |= controlModifier;
  if (event.has(flag::shift)) mask |= shiftModifier;
  ScreenshotShortcut s{event.keyCode, mask};
  if (s.modifierCount() < 2) return std::nullopt;
  return s;
}

std::vector<ScreenshotShortcut> ScreenshotShortcut::fallbackCandidates(const ScreenshotShortcut& excluding) {
  std::vector<ScreenshotShortcut> out;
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
  return (carbonModifiers & (commandModifier | optionModifier | controlModifier)) != 0;
}

std::span<const ScreenshotShortcut::KeyName> ScreenshotShortcut::keyNames() { return kKeyNames; }

int ScreenshotShortcut::modifierCount() const { return std::popcount(carbonModifiers & modifierMask); }

std::string ScreenshotShortcut::keyName() const {
  auto it = std::lower_bound(kKeyNames.begin(), kKeyNames.end(), keyCode,
                             [](const K& k, std::uint32_t code) { return k.keyCode < code; });
  if (it != kKeyNames.end() && it->keyCode == keyCode) return std::string(it->name);
  return "Key" + std::to_string(keyCode);
}

std::string ScreenshotShortcut::modifierSymbols() const {
  std::string s;
  if (carbonModifiers & controlModifier) s += "\u2303";
  if (carbonModifiers & optionModifier) s += "\u2325";
  if (carbonModifiers & shiftModifier) s += "\u21E7";
  if (carbonModifiers & commandModifier) s += "\u2318";
  return s;
}

std::string ScreenshotShortcut::modifierLabel(std::uint32_t carbonModifiers) {
  // Command is the Super key here (Mod4), option is Alt (Mod1).
  constexpr std::pair<std::uint32_t, std::string_view> kNames[] = {
      {controlModifier, "Ctrl"}, {optionModifier, "Alt"}, {shiftModifier, "Shift"}, {commandModifier, "Super"}};
  std::string label;
  for (const auto& [bit, name] : kNames) {
    if ((carbonModifiers & bit) == 0) continue;
    if (!label.empty()) label += '+';
    label += name;
  }
  return label;
}

std::string ScreenshotShortcut::keyCapName() const {
  constexpr std::pair<std::uint32_t, std::string_view> kWritten[] = {
      {36, "Enter"}, {48, "Tab"},   {53, "Esc"},  {51, "Backspace"}, {117, "Delete"},  {123, "Left"},     {124, "Right"},
      {126, "Up"},   {125, "Down"}, {115, "Home"}, {119, "End"},     {116, "Page Up"}, {121, "Page Down"},
  };
  for (const auto& [code, name] : kWritten) {
    if (code == keyCode) return std::string(name);
  }
  return keyName();
}

std::string ScreenshotShortcut::displayString() const {
  const std::string modifiers = modifierLabel(carbonModifiers);
  return modifiers.empty() ? keyCapName() : modifiers + "+" + keyCapName();
}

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
  if (code == j.end() || !json_coding::decode(*code, s.keyCode)) return std::nullopt;
  if (mods == j.end() || !json_coding::decode(*mods, s.carbonModifiers)) return std::nullopt;
  return s;
}

}  // namespace vorn::app
