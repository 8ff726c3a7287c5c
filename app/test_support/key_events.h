// Platform key events made from key names, for tests: "a", "A" (Shift),
// "1", ",", "space", "return", "escape", "backspace", "delete", "tab",
// "left", "right", "up", "down", "home", "end", "pageup", "pagedown",
// "keypad_enter", "f5". Letters and punctuation carry the characters the
// US layout gives them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/event.h"

namespace vorn::app::test {

struct KeyInfo {
  std::uint16_t keyCode;
  std::string characters;         // unshifted
  std::string shiftedCharacters;  // with Shift
};

inline std::optional<KeyInfo> keyInfo(std::string_view name) {
  static const std::vector<std::pair<char, std::uint16_t>> letters = {
      {'a', 0x00}, {'s', 0x01}, {'d', 0x02}, {'f', 0x03}, {'h', 0x04}, {'g', 0x05}, {'z', 0x06},
      {'x', 0x07}, {'c', 0x08}, {'v', 0x09}, {'b', 0x0B}, {'q', 0x0C}, {'w', 0x0D}, {'e', 0x0E},
      {'r', 0x0F}, {'y', 0x10}, {'t', 0x11}, {'o', 0x1F}, {'u', 0x20}, {'i', 0x22}, {'p', 0x23},
      {'l', 0x25}, {'j', 0x26}, {'k', 0x28}, {'n', 0x2D}, {'m', 0x2E}};
  static const std::vector<std::pair<std::string_view, KeyInfo>> others = {
      {"1", {0x12, "1", "!"}},  {"2", {0x13, "2", "@"}},  {"3", {0x14, "3", "#"}},  {"4", {0x15, "4", "$"}},
      {"5", {0x17, "5", "%"}},  {"6", {0x16, "6", "^"}},  {"7", {0x1A, "7", "&"}},  {"8", {0x1C, "8", "*"}},
      {"9", {0x19, "9", "("}},  {"0", {0x1D, "0", ")"}},  {"-", {0x1B, "-", "_"}},  {"=", {0x18, "=", "+"}},
      {"[", {0x21, "[", "{"}},  {"]", {0x1E, "]", "}"}},  {"'", {0x27, "'", "\""}}, {";", {0x29, ";", ":"}},
      {"\\", {0x2A, "\\", "|"}}, {",", {0x2B, ",", "<"}}, {"/", {0x2C, "/", "?"}},  {".", {0x2F, ".", ">"}},
      {"`", {0x32, "`", "~"}},  {"space", {0x31, " ", " "}}, {"return", {0x24, "\r", "\r"}},
      {"tab", {0x30, "\t", "\t"}}, {"backspace", {0x33, "\x7f", "\x7f"}}, {"escape", {0x35, "\x1b", "\x1b"}},
      {"keypad_enter", {0x4C, "\x03", "\x03"}}, {"delete", {0x75, "\xEF\x9C\xA8", "\xEF\x9C\xA8"}},
      {"left", {0x7B, "\xEF\x9C\x82", "\xEF\x9C\x82"}}, {"right", {0x7C, "\xEF\x9C\x83", "\xEF\x9C\x83"}},
      {"down", {0x7D, "\xEF\x9C\x81", "\xEF\x9C\x81"}}, {"up", {0x7E, "\xEF\x9C\x80", "\xEF\x9C\x80"}},
      {"home", {0x73, "\xEF\x9C\xA9", "\xEF\x9C\xA9"}}, {"end", {0x77, "\xEF\x9C\xAB", "\xEF\x9C\xAB"}},
      {"pageup", {0x74, "\xEF\x9C\xAC", "\xEF\x9C\xAC"}}, {"pagedown", {0x79, "\xEF\x9C\xAD", "\xEF\x9C\xAD"}},
      {"f5", {0x60, "\xEF\x9C\x88", "\xEF\x9C\x88"}}};
  if (name.size() == 1) {
    const char c = name[0];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (const auto& [letter, code] : letters) {
      if (letter == lower) {
        return KeyInfo{code, std::string(1, lower), std::string(1, static_cast<char>(lower - 'a' + 'A'))};
      }
    }
  }
  for (const auto& [n, info] : others) {
    if (n == name) return info;
  }
  return std::nullopt;
}

// A key press of `name` with the given platform modifier flags; an upper-case
// letter adds Shift. `characters` follows Shift as the layout would;
// `charactersIgnoringModifiers` is the unshifted text.
inline platform::Event keyDown(std::string_view name, std::uint64_t flags = 0) {
  const auto info = keyInfo(name);
  platform::Event e;
  e.type = platform::EventType::keyDown;
  if (!info) return e;
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') flags |= platform::modifier_flag::shift;
  e.keyCode = info->keyCode;
  e.modifierFlags = flags;
  const bool shifted = (flags & (platform::modifier_flag::shift | platform::modifier_flag::capsLock)) != 0;
  e.characters = shifted ? info->shiftedCharacters : info->characters;
  if (flags & platform::modifier_flag::control && info->characters.size() == 1 && info->characters[0] >= 'a' &&
      info->characters[0] <= 'z') {
    e.characters = std::string(1, static_cast<char>(info->characters[0] - 'a' + 1));
  }
  e.charactersIgnoringModifiers = info->characters;
  return e;
}

inline platform::Event keyUp(std::string_view name, std::uint64_t flags = 0) {
  platform::Event e = keyDown(name, flags);
  e.type = platform::EventType::keyUp;
  return e;
}

// A modifier change: the key `keyCode` (such as platform::key_code::shift)
// with the flags now held.
inline platform::Event flagsChanged(std::uint16_t keyCode, std::uint64_t flags) {
  platform::Event e;
  e.type = platform::EventType::flagsChanged;
  e.keyCode = keyCode;
  e.modifierFlags = flags;
  return e;
}

// Key presses for every character of `text` ("nihao" -> n, i, h, a, o).
inline std::vector<platform::Event> typing(std::string_view text) {
  std::vector<platform::Event> out;
  for (char c : text) out.push_back(keyDown(c == ' ' ? std::string_view("space") : std::string_view(&c, 1)));
  return out;
}

}  // namespace vorn::app::test
