// Tests of key event normalisation from each platform's codes.
#include "core/keymap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace vorn {
namespace {

using K = KeyEventKind;

constexpr std::uint8_t kMac = 0, kWin = 1, kOhos = 2, kNorm = 3;
constexpr std::uint32_t kNoChar = 0;

struct Case {
  std::uint8_t platform;
  std::uint32_t key_code;
  std::uint32_t character;
  KeyEventKind kind;
  std::uint32_t payload;
};

std::ostream& operator<<(std::ostream& os, const Case& c) {
  return os << "platform " << int(c.platform) << " key_code 0x" << std::hex << c.key_code
            << " character 0x" << c.character << std::dec;
}

void expect_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    RawKeyEvent raw;
    raw.platform = c.platform;
    raw.key_code = c.key_code;
    raw.character = c.character;
    KeyEvent ev = keymap::normalize_key_event(raw);
    EXPECT_EQ(ev.kind, c.kind) << c;
    EXPECT_EQ(ev.payload, c.payload) << c;
  }
}

TEST(KeymapTest, MacOSKeyTable) {
  expect_cases({
      {kMac, 0x24, '\r', K::Enter, 0x24},
      {kMac, 0x4C, 0x3, K::Enter, 0x4C},
      {kMac, 0x30, '\t', K::Tab, 0x30},
      {kMac, 0x31, ' ', K::Space, 0x31},  // the table wins over a printable character
      {kMac, 0x33, 0x7F, K::Backspace, 0x33},
      {kMac, 0x35, 0x1B, K::Escape, 0x35},
      {kMac, 0x36, kNoChar, K::Meta, 0x36},
      {kMac, 0x37, kNoChar, K::Meta, 0x37},
      {kMac, 0x38, kNoChar, K::Shift, 0x38},
      {kMac, 0x3C, kNoChar, K::RightShift, 0x3C},
      {kMac, 0x39, kNoChar, K::CapsLock, 0x39},
      {kMac, 0x3A, kNoChar, K::Alt, 0x3A},
      {kMac, 0x3D, kNoChar, K::Alt, 0x3D},
      {kMac, 0x3B, kNoChar, K::Control, 0x3B},
      {kMac, 0x3E, kNoChar, K::Control, 0x3E},
      {kMac, 0x73, kNoChar, K::Home, 0x73},
      {kMac, 0x74, kNoChar, K::PageUp, 0x74},
      {kMac, 0x75, 0xF728, K::Delete, 0x75},
      {kMac, 0x77, kNoChar, K::End, 0x77},
      {kMac, 0x79, kNoChar, K::PageDown, 0x79},
      {kMac, 0x7B, 0xF702, K::Left, 0x7B},
      {kMac, 0x7C, kNoChar, K::Right, 0x7C},
      {kMac, 0x7D, kNoChar, K::Down, 0x7D},
      {kMac, 0x7E, kNoChar, K::Up, 0x7E},
      // Unlisted codes: a printable character makes a Char, else Other.
      {kMac, 0x00, 'a', K::Char, 'a'},
      {kMac, 0x00, 'A', K::Char, 'A'},
      {kMac, 0x2F, '.', K::Char, '.'},
      {kMac, 0x12, 0x3002, K::Char, 0x3002},  // a CJK full stop is printable
      {kMac, 0x00, kNoChar, K::Other, 0x00},
      {kMac, 0x7A, 0x10, K::Other, 0x7A},    // F1 with a control character
      {kMac, 0x00, 0x9F, K::Other, 0x00},    // C1 controls are not printable
      {kMac, 0x00, 0x7F, K::Other, 0x00},
      {kMac, 0x00, 0xA0, K::Char, 0xA0},     // just past the C1 range
      {kMac, 0x00, 0x1F, K::Other, 0x00},
      {kMac, 0x00, 0x20, K::Char, 0x20},
      {kMac, 0x06, 0xD800, K::Other, 0x06},  // a surrogate is no character
      {kMac, 0x06, 0xDFFF, K::Other, 0x06},
      {kMac, 0x06, 0x110000, K::Other, 0x06},
      {kMac, 0x06, 0x10FFFF, K::Char, 0x10FFFF},
      {kMac, 0x06, 0xFFFFFFFF, K::Other, 0x06},
  });
}

// macOS puts private-use characters U+F700..U+F8FF in the events of its
// function keys; they are no text, so such a key is Other with no character.
// Other platforms keep them (a private-use character may be real text there).
TEST(KeymapTest, MacOSFunctionKeyCharactersAreNoCharacter) {
  expect_cases({
      {kMac, 0x60, 0xF708, K::Other, 0x60},  // F5
      {kMac, 0x72, 0xF746, K::Other, 0x72},  // Help
      {kMac, 0x47, 0xF739, K::Other, 0x47},  // Clear
      {kMac, 0x00, 0xF700, K::Other, 0x00},
      {kMac, 0x00, 0xF8FF, K::Other, 0x00},
      {200, 0x60, 0xF708, K::Other, 0x60},   // an unknown platform reads as macOS
      {kMac, 0x00, 0xF6FF, K::Char, 0xF6FF},
      {kMac, 0x00, 0xF900, K::Char, 0xF900},  // a compatibility ideograph is text
      {kMac, 0x75, 0xF728, K::Delete, 0x75},  // named keys keep their kind
      {kWin, 0x74, 0xF708, K::Char, 0xF708},
      {kOhos, 0x10, 0xF708, K::Char, 0xF708},
      {kNorm, 0x30, 0xF708, K::Char, 0xF708},
  });
  RawKeyEvent f5;
  f5.key_code = 0x60;
  f5.character = 0xF708;
  EXPECT_FALSE(keymap::normalize_key_event(f5).character.has_value());
}

TEST(KeymapTest, MacOSCodesUseOnlyTheirLow16Bits) {
  expect_cases({
      {kMac, 0x00010024, kNoChar, K::Enter, 0x24},
      {kMac, 0xFFFF0024, kNoChar, K::Enter, 0x24},
      {kMac, 0x80000031, kNoChar, K::Space, 0x31},
      // The payload of Other is the 16-bit code too.
      {kMac, 0xABCD0063, kNoChar, K::Other, 0x63},
      // A code whose low bits are unlisted does not match through its high bits.
      {kMac, 0x00240000, kNoChar, K::Other, 0x0000},
  });
}

TEST(KeymapTest, UnknownPlatformsReadAsMacOS) {
  expect_cases({
      {4, 0x24, kNoChar, K::Enter, 0x24},
      {0xFF, 0x00020035, kNoChar, K::Escape, 0x35},
      // A Windows Enter code (13) means nothing special on macOS.
      {200, 13, kNoChar, K::Other, 13},
  });
}

TEST(KeymapTest, WindowsNamedKeys) {
  expect_cases({
      {kWin, 8, 0x8, K::Backspace, 8},
      {kWin, 9, '\t', K::Tab, 9},
      {kWin, 13, '\r', K::Enter, 13},
      {kWin, 16, kNoChar, K::Shift, 16},
      {kWin, 160, kNoChar, K::Shift, 160},
      {kWin, 161, kNoChar, K::RightShift, 161},
      {kWin, 17, kNoChar, K::Control, 17},
      {kWin, 162, kNoChar, K::Control, 162},
      {kWin, 163, kNoChar, K::Control, 163},
      {kWin, 18, kNoChar, K::Alt, 18},
      {kWin, 164, kNoChar, K::Alt, 164},
      {kWin, 165, kNoChar, K::Alt, 165},
      {kWin, 20, kNoChar, K::CapsLock, 20},
      {kWin, 27, 0x1B, K::Escape, 27},
      {kWin, 32, ' ', K::Space, 32},  // named before the printable character
      {kWin, 33, kNoChar, K::PageUp, 33},
      {kWin, 34, kNoChar, K::PageDown, 34},
      {kWin, 35, kNoChar, K::End, 35},
      {kWin, 36, kNoChar, K::Home, 36},
      {kWin, 37, kNoChar, K::Left, 37},
      {kWin, 38, kNoChar, K::Up, 38},
      {kWin, 39, kNoChar, K::Right, 39},
      {kWin, 40, kNoChar, K::Down, 40},
      {kWin, 46, kNoChar, K::Delete, 46},
      {kWin, 91, kNoChar, K::Meta, 91},
      {kWin, 92, kNoChar, K::Meta, 92},
      // Codes that the macOS table names mean nothing here.
      {kWin, 0x24, kNoChar, K::Home, 0x24},  // 36 is Home on Windows
      {kWin, 0x7E, kNoChar, K::Other, 0x7E},
  });
}

TEST(KeymapTest, WindowsCharactersAndCodeFallback) {
  expect_cases({
      // A printable character wins over the code.
      {kWin, 65, kNoChar, K::Char, 'a'},
      {kWin, 65, 'A', K::Char, 'A'},
      {kWin, 90, kNoChar, K::Char, 'z'},
      {kWin, 48, kNoChar, K::Char, '0'},
      {kWin, 57, kNoChar, K::Char, '9'},
      {kWin, 49, '!', K::Char, '!'},
      {kWin, 186, kNoChar, K::Char, ';'},
      {kWin, 187, kNoChar, K::Char, '='},
      {kWin, 188, kNoChar, K::Char, ','},
      {kWin, 189, kNoChar, K::Char, '-'},
      {kWin, 190, kNoChar, K::Char, '.'},
      {kWin, 219, kNoChar, K::Char, '['},
      {kWin, 221, kNoChar, K::Char, ']'},
      {kWin, 222, kNoChar, K::Char, '\''},
      {kWin, 186, ':', K::Char, ':'},
      // Backslash and other codes outside the list stay Other.
      {kWin, 0xDC, kNoChar, K::Other, 0xDC},
      {kWin, 0xDC, '\\', K::Char, '\\'},
      {kWin, 112, kNoChar, K::Other, 112},  // F1
      {kWin, 64, kNoChar, K::Other, 64},
      {kWin, 91 + 200, kNoChar, K::Other, 291},
      // A non-printable or invalid character falls back to the code.
      {kWin, 65, 0x01, K::Char, 'a'},
      {kWin, 65, 0xD800, K::Char, 'a'},
      {kWin, 0xDC, 0x110000, K::Other, 0xDC},
      // Windows codes are not cut to 16 bits.
      {kWin, 0x10041, kNoChar, K::Other, 0x10041},
  });
}

TEST(KeymapTest, OpenHarmonyKeyTable) {
  expect_cases({
      {kOhos, 2012, kNoChar, K::Up, 2012},
      {kOhos, 2013, kNoChar, K::Down, 2013},
      {kOhos, 2014, kNoChar, K::Left, 2014},
      {kOhos, 2015, kNoChar, K::Right, 2015},
      {kOhos, 2045, kNoChar, K::Alt, 2045},
      {kOhos, 2046, kNoChar, K::Alt, 2046},
      {kOhos, 2047, kNoChar, K::Shift, 2047},
      {kOhos, 2048, kNoChar, K::RightShift, 2048},
      {kOhos, 2049, '\t', K::Tab, 2049},
      {kOhos, 2050, ' ', K::Space, 2050},
      {kOhos, 2054, kNoChar, K::Enter, 2054},
      {kOhos, 2119, kNoChar, K::Enter, 2119},
      {kOhos, 2055, kNoChar, K::Backspace, 2055},
      {kOhos, 2068, kNoChar, K::PageUp, 2068},
      {kOhos, 2069, kNoChar, K::PageDown, 2069},
      {kOhos, 2070, kNoChar, K::Escape, 2070},
      {kOhos, 2071, kNoChar, K::Delete, 2071},
      {kOhos, 2072, kNoChar, K::Control, 2072},
      {kOhos, 2073, kNoChar, K::Control, 2073},
      {kOhos, 2074, kNoChar, K::CapsLock, 2074},
      {kOhos, 2076, kNoChar, K::Meta, 2076},
      {kOhos, 2077, kNoChar, K::Meta, 2077},
      {kOhos, 2081, kNoChar, K::Home, 2081},
      {kOhos, 2082, kNoChar, K::End, 2082},
      // Unlisted codes, including the gaps inside the table's range.
      {kOhos, 2017, 'a', K::Char, 'a'},
      {kOhos, 2075, kNoChar, K::Other, 2075},
      {kOhos, 2078, kNoChar, K::Other, 2078},
      {kOhos, 2083, 0xD900, K::Other, 2083},
      // No letter fallback from the code on this platform.
      {kOhos, 65, kNoChar, K::Other, 65},
  });
}

TEST(KeymapTest, NormalizedNumbers) {
  expect_cases({
      {kNorm, 1, kNoChar, K::Backspace, 1},
      {kNorm, 2, kNoChar, K::Delete, 2},
      {kNorm, 3, kNoChar, K::Enter, 3},
      {kNorm, 4, kNoChar, K::Escape, 4},
      {kNorm, 5, kNoChar, K::Tab, 5},
      {kNorm, 6, ' ', K::Space, 6},
      {kNorm, 7, kNoChar, K::Left, 7},
      {kNorm, 8, kNoChar, K::Right, 8},
      {kNorm, 9, kNoChar, K::Up, 9},
      {kNorm, 10, kNoChar, K::Down, 10},
      {kNorm, 11, kNoChar, K::Home, 11},
      {kNorm, 12, kNoChar, K::End, 12},
      {kNorm, 13, kNoChar, K::PageUp, 13},
      {kNorm, 14, kNoChar, K::PageDown, 14},
      {kNorm, 15, kNoChar, K::Shift, 15},
      {kNorm, 16, kNoChar, K::CapsLock, 16},
      // RightShift, Control, Alt and Meta cannot be passed; nor can CapsLock's
      // own number: they fall to the printable-character rule.
      {kNorm, 17, kNoChar, K::Other, 17},
      {kNorm, 18, 'x', K::Char, 'x'},
      {kNorm, 19, kNoChar, K::Other, 19},
      {kNorm, 20, kNoChar, K::Other, 20},
      {kNorm, 21, kNoChar, K::Other, 21},
      {kNorm, 0, 'n', K::Char, 'n'},
      {kNorm, 0, kNoChar, K::Other, 0},
      {kNorm, 0, 0xDABC, K::Other, 0},
  });
}

TEST(KeymapTest, PhaseUnknownValuesAreKeyDown) {
  struct PhaseCase {
    std::uint8_t raw;
    KeyPhase phase;
  };
  for (auto [raw, phase] : {PhaseCase{0, KeyPhase::Down}, PhaseCase{1, KeyPhase::Up},
                            PhaseCase{2, KeyPhase::FlagsChanged}, PhaseCase{3, KeyPhase::Down},
                            PhaseCase{255, KeyPhase::Down}}) {
    RawKeyEvent ev;
    ev.phase = raw;
    ev.key_code = 0x38;
    KeyEvent out = keymap::normalize_key_event(ev);
    EXPECT_EQ(out.phase, phase) << int(raw);
    EXPECT_EQ(out.kind, K::Shift) << "the phase does not change the kind";
  }
}

TEST(KeymapTest, CharacterKeptOnlyWhenScalarValue) {
  struct CharCase {
    std::uint32_t raw;
    std::optional<char32_t> character;
  };
  for (auto [raw, character] : {
           CharCase{0x61, U'a'},
           CharCase{0x0, U'\0'},  // U+0000 is a scalar value, though not printable
           CharCase{0x1B, U'\x1B'},
           CharCase{0xD7FF, U'\uD7FF'},
           CharCase{0xD800, std::nullopt},
           CharCase{0xDBFF, std::nullopt},
           CharCase{0xDC00, std::nullopt},
           CharCase{0xDFFF, std::nullopt},
           CharCase{0xE000, U'\uE000'},
           CharCase{0x10FFFF, U'\U0010FFFF'},
           CharCase{0x110000, std::nullopt},
           CharCase{0xFFFFFFFF, std::nullopt},
       }) {
    RawKeyEvent ev;
    ev.character = raw;
    ev.key_code = 0x24;  // Enter keeps the character it came with
    EXPECT_EQ(keymap::normalize_key_event(ev).character, character) << std::hex << raw;
  }

  // The raw character stays the event's character even when the kind came
  // from the Windows code table.
  RawKeyEvent win;
  win.platform = kWin;
  win.key_code = 65;
  win.character = 0x01;
  KeyEvent ev = keymap::normalize_key_event(win);
  EXPECT_TRUE(ev.is_char(U'a'));
  EXPECT_EQ(ev.character, U'\x01');

  // An invalid character with an unlisted macOS code: Other, no character.
  RawKeyEvent bad;
  bad.key_code = 0x06;
  bad.character = 0xD800;
  ev = keymap::normalize_key_event(bad);
  EXPECT_EQ(ev.kind, K::Other);
  EXPECT_EQ(ev.payload, 0x06u);
  EXPECT_FALSE(ev.character.has_value());
  EXPECT_FALSE(ev.char_value().has_value());
}

TEST(KeymapTest, ModifiersKeepOnlyTheFiveFlags) {
  struct ModCase {
    std::uint32_t raw;
    std::uint32_t kept;
  };
  for (auto [raw, kept] : {ModCase{0, 0}, ModCase{0x1, 0x1}, ModCase{0x1F, 0x1F},
                           ModCase{0xFFFFFFFF, 0x1F}, ModCase{0x20, 0}, ModCase{0x12345678, 0x18},
                           ModCase{0x80000004, 0x4}}) {
    RawKeyEvent ev;
    ev.modifiers = raw;
    EXPECT_EQ(static_cast<std::uint32_t>(keymap::normalize_key_event(ev).modifiers), kept)
        << std::hex << raw;
  }

  RawKeyEvent all;
  all.modifiers = 0xFFFFFFFF;
  KeyEvent ev = keymap::normalize_key_event(all);
  EXPECT_TRUE(ev.has_modifier(Modifiers::SHIFT));
  EXPECT_TRUE(ev.has_modifier(Modifiers::CAPS_LOCK));
  EXPECT_EQ(ev.modifiers & (Modifiers::CONTROL | Modifiers::ALT | Modifiers::META),
            Modifiers::CONTROL | Modifiers::ALT | Modifiers::META);

  RawKeyEvent alt_only;
  alt_only.modifiers = 0x4;
  ev = keymap::normalize_key_event(alt_only);
  EXPECT_FALSE(ev.has_modifier(Modifiers::CONTROL | Modifiers::META));
  EXPECT_TRUE(ev.has_modifier(Modifiers::CONTROL | Modifiers::ALT));
}

TEST(KeymapTest, TimeFieldsPassThrough) {
  RawKeyEvent raw;
  raw.platform = kWin;
  raw.phase = 1;
  raw.key_code = 65;
  raw.character = 'A';
  raw.modifiers = 0x21;
  raw.timestamp_ms = 0xFFFFFFFFFFFFFFFFull;
  raw.utc_offset_minutes = -720;
  KeyEvent ev = keymap::normalize_key_event(raw);
  EXPECT_EQ(ev.kind, K::Char);
  EXPECT_EQ(ev.char_value(), U'A');
  EXPECT_EQ(ev.phase, KeyPhase::Up);
  EXPECT_EQ(ev.modifiers, Modifiers::SHIFT);
  EXPECT_EQ(ev.timestamp_ms, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(ev.utc_offset_minutes, -720);

  raw.utc_offset_minutes = 840;
  raw.timestamp_ms = 1700000000123ull;
  ev = keymap::normalize_key_event(raw);
  EXPECT_EQ(ev.utc_offset_minutes, 840);
  EXPECT_EQ(ev.timestamp_ms, 1700000000123ull);
}

}  // namespace
}  // namespace vorn
