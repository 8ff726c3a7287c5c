// The screenshot tool's values kept in the settings: the hot key and what
// finishing a screenshot does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/event.h"
#include "settings/option_enum.h"

namespace vorn::app {

// A hot key: a virtual key code in the platform's layout-independent
// numbering (A is 0) and a modifier mask in the platform's hot-key form.
struct ScreenshotShortcut {
  static constexpr std::uint32_t commandModifier = 0x100;
  static constexpr std::uint32_t shiftModifier = 0x200;
  static constexpr std::uint32_t optionModifier = 0x800;
  static constexpr std::uint32_t controlModifier = 0x1000;
  static constexpr std::uint32_t modifierMask = 0x1B00;

  std::uint32_t keyCode = 0;
  // Bits other than the four are kept, compared and registered as they
  // are, but never counted or shown.
  std::uint32_t carbonModifiers = 0;

  // Control-Option-A, the settings' default. (The word `default` itself is
  // taken in C++.)
  static constexpr ScreenshotShortcut defaultShortcut() { return {0, controlModifier | optionModifier}; }

  // Six system shortcuts that may never be used: ⇧⌘Q, ⌃⌘Q, ⌥⌘⎋, ⇧⌘3, ⇧⌘4, ⇧⌘5.
  static std::span<const ScreenshotShortcut> reservedShortcuts();

  // The keys that only modify others (54 to 63: command, shift, caps lock,
  // option, control, their right-hand twins and function); never the key of
  // a shortcut.
  static constexpr bool isModifierKeyCode(std::uint32_t code) { return code >= 54 && code <= 63; }

  // The shortcut a key-down event records: its key code with the event's
  // command, option, control and shift flags as a mask. Nothing for another
  // event type, a modifier key, or fewer than two of those four modifiers;
  // every other flag (caps lock, function, numeric pad, help) is ignored.
  // Reserved or unnamed keys are recorded all the same; isValid() judges them.
  static std::optional<ScreenshotShortcut> fromEvent(const platform::Event& event);

  // The pool tried in order when a shortcut cannot be registered: ⌃⌥A, ⌃⌥S,
  // ⌃⌥X, ⌃⇧A, ⇧⌘X, ⇧⌘A, without the entry equal to `excluding`.
  static std::vector<ScreenshotShortcut> fallbackCandidates(const ScreenshotShortcut& excluding);

  // Key code and display name of every key that has a name, by key code;
  // for a key named by a glyph (↩, ⎋, ⌫, …), also the name its key cap
  // spells here (Enter, Esc, Backspace, …), else none.
  struct KeyName {
    std::uint32_t keyCode;
    std::string_view name;
    std::string_view capName{};
  };
  static std::span<const KeyName> keyNames();

  // How many of the four modifier bits are set (0 to 4).
  int modifierCount() const;
  // Equal, mask bits and all, to one of reservedShortcuts().
  bool isReserved() const;
  // At least two modifiers and not reserved: a shortcut worth registering.
  bool isValid() const;
  // Command, option or control present; shift alone does not count.
  bool hasStrongModifier() const;
  // The name of the key, or "Key" and the code in decimal when it has none.
  std::string keyName() const;
  // One glyph per modifier present, always in the order ⌃⌥⇧⌘.
  std::string modifierSymbols() const;
  // The shortcut as this desktop spells it wherever one is shown: the
  // modifiers' key-cap names and the key's, joined by "+" ("Ctrl+Alt+A"
  // for the default). The stored value is the same on every platform.
  std::string displayString() const;
  // The key-cap names of the four modifiers in `carbonModifiers`, joined by
  // "+", in the order Ctrl, Alt, Shift, Super; empty without any.
  static std::string modifierLabel(std::uint32_t carbonModifiers);
  // The key's name as a key cap here: keyName(), except that the keys the
  // table names by a glyph (↩, ⎋, ⌫, …) get their written names (Enter,
  // Esc, Backspace, …).
  std::string keyCapName() const;

  // JSON: {"keyCode":…,"carbonModifiers":…}. Decoding needs both keys, each
  // an unsigned 32-bit integer token; other keys are ignored.
  nlohmann::ordered_json toJSON() const;
  static std::optional<ScreenshotShortcut> fromJSON(const nlohmann::json& j);

  friend bool operator==(const ScreenshotShortcut&, const ScreenshotShortcut&) = default;
};

// Posted with no object after every save of the settings record; the
// screenshot tool re-reads its hot key then.
inline constexpr char vornScreenshotConfigDidChange[] = "VornScreenshotConfigDidChange";

enum class ScreenshotAction { copyToClipboard, saveToFile };

template <>
struct OptionTraits<ScreenshotAction> {
  using E = ScreenshotAction;
  static constexpr std::array<OptionCase<E>, 2> cases{{
      {E::copyToClipboard, "copy_to_clipboard", "复制到剪贴板"},
      {E::saveToFile, "save_to_file", "保存为 PNG 文件"},
  }};
};

}  // namespace vorn::app

// Feeds keyCode, then carbonModifiers.
template <>
struct std::hash<vorn::app::ScreenshotShortcut> {
  std::size_t operator()(const vorn::app::ScreenshotShortcut& s) const noexcept {
    return std::hash<std::uint64_t>()((std::uint64_t{s.keyCode} << 32) | s.carbonModifiers);
  }
};
