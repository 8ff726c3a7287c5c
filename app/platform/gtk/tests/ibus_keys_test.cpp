// Tests of turning IBus key events into the platform's key events.
#include "platform/gtk/ibus_keys.h"

#include <ibus.h>
#include <gtest/gtest.h>

#include <iterator>

namespace vorn::app::platform {
namespace {

namespace mf = modifier_flag;
namespace kc = key_code;

// The release bit in an IBus state: with it, a key becomes keyUp, and a modifier's flag is taken
// out of the state.
constexpr std::uint32_t kRelease = IBUS_RELEASE_MASK;

// One IBus key input and the platform event it must give. A null `characters` or `ignoring` means
// the event carries no string at all, which differs from an empty string: arrows and page keys
// give "", modifier keys give none.
struct Case {
  const char* what;
  IBusKeyInput in;
  EventType type;
  std::uint16_t code;
  std::uint64_t flags;
  const char* characters;  // null: none
  const char* ignoring;    // null: none
};

// Runs every case through platformEventFromIBus with the same timestamp. Each case must give an
// event, and all its fields must match; SCOPED_TRACE labels any failure with the case's name.
void expectEvents(const Case* begin, const Case* end, double timestamp) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->what);
    const auto e = platformEventFromIBus(c->in, timestamp);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->type, c->type);
    EXPECT_EQ(e->keyCode, c->code);
    EXPECT_EQ(e->modifierFlags, c->flags);
    // A null pointer in the case becomes std::nullopt, so the comparison also checks that the
    // characters are absent, not merely empty.
    EXPECT_EQ(e->characters, c->characters ? std::optional<std::string>(c->characters) : std::nullopt);
    EXPECT_EQ(e->charactersIgnoringModifiers, c->ignoring ? std::optional<std::string>(c->ignoring) : std::nullopt);
    EXPECT_EQ(e->timestamp, timestamp);
  }
}

// Each input is keyval, hardware keycode, state, and an optional fourth field, the keymap's
// unshifted keyval. Characters follow the state: Shift or Caps Lock give "A", while the characters
// ignoring modifiers stay "a"; for the shifted digit, "1" comes from that fourth field rather than
// from the shifted "!". Navigation keys add the function flag, and the arrow also adds the
// numeric-pad flag. Where keyval and keycode disagree, the place decides: z at keycode 21 takes
// that place's code. On the spare keycodes 247 and 250, the code comes from the symbol, and a
// character with no key gets 0xFFFF.
TEST(IBusKeys, KeysBecomePlatformEventsWithTheirCodesFlagsAndCharacters) {
  const Case cases[] = {
      {"letter", {IBUS_KEY_n, 49, 0}, EventType::keyDown, 0x2D, 0, "n", "n"},
      {"letter release", {IBUS_KEY_n, 49, kRelease}, EventType::keyUp, 0x2D, 0, "n", "n"},
      {"shifted letter", {IBUS_KEY_A, 30, IBUS_SHIFT_MASK}, EventType::keyDown, kc::a, mf::shift, "A", "a"},
      {"caps lock letter", {IBUS_KEY_A, 30, IBUS_LOCK_MASK}, EventType::keyDown, kc::a, mf::capsLock, "A", "a"},
      {"ctrl shift f", {IBUS_KEY_F, 33, IBUS_SHIFT_MASK | IBUS_CONTROL_MASK}, EventType::keyDown, 0x03,
       mf::shift | mf::control, "F", "f"},
      {"shifted digit with the keymap's base", {IBUS_KEY_exclam, 2, IBUS_SHIFT_MASK, IBUS_KEY_1}, EventType::keyDown,
       0x12, mf::shift, "!", "1"},
      {"alt and super", {IBUS_KEY_period, 52, IBUS_MOD1_MASK | IBUS_MOD4_MASK}, EventType::keyDown, 0x2F,
       mf::option | mf::command, ".", "."},
      {"space", {IBUS_KEY_space, 57, 0}, EventType::keyDown, kc::space, 0, " ", " "},
      {"return", {IBUS_KEY_Return, 28, 0}, EventType::keyDown, kc::returnKey, 0, "\r", "\r"},
      {"backspace", {IBUS_KEY_BackSpace, 14, 0}, EventType::keyDown, kc::deleteKey, 0, "\b", "\b"},
      {"escape", {IBUS_KEY_Escape, 1, 0}, EventType::keyDown, kc::escape, 0, "\x1b", "\x1b"},
      {"forward delete", {IBUS_KEY_Delete, 111, 0}, EventType::keyDown, kc::forwardDelete, mf::function, "\x7f",
       "\x7f"},
      {"arrow", {IBUS_KEY_Left, 105, 0}, EventType::keyDown, kc::leftArrow, mf::function | mf::numericPad, "", ""},
      {"page down", {IBUS_KEY_Page_Down, 109, 0}, EventType::keyDown, 0x79, mf::function, "", ""},
      {"keypad enter", {IBUS_KEY_KP_Enter, 96, 0}, EventType::keyDown, kc::keypadEnter, mf::numericPad, "", ""},
      {"keypad digit", {IBUS_KEY_KP_7, 71, 0}, EventType::keyDown, 0x59, mf::numericPad, "7", "7"},
      // The key sits elsewhere (another layout): its place wins.
      {"layout by place", {IBUS_KEY_z, 21, 0}, EventType::keyDown, 0x10, 0, "z", "z"},
      // A synthesised key on a spare key code: the symbol's US place.
      {"remapped", {IBUS_KEY_q, 247, 0}, EventType::keyDown, 0x0C, 0, "q", "q"},
      {"remapped shifted", {IBUS_KEY_question, 247, IBUS_SHIFT_MASK}, EventType::keyDown, 0x2C, mf::shift, "?", "?"},
      {"a character of no key", {0x01004f60, 250, 0}, EventType::keyDown, 0xFFFF, 0, "你", "你"},
  };
  // The timestamp is passed through unchanged, so each event must carry 12.5.
  expectEvents(std::begin(cases), std::end(cases), 12.5);
}

// IBus gives the state from before the event, so a modifier's flags are that state plus its own
// flag on press, or minus it on release. Ctrl released with Ctrl|Shift held leaves only shift.
// AltGr reports the right Option code, and Caps Lock flips on its press, so a press with the lock
// bit already set turns it off.
TEST(IBusKeys, ModifierKeysChangeTheFlagsOnPressAndRelease) {
  const Case cases[] = {
      // A lone Shift tap: the flag comes on with the press, goes with the release.
      {"shift press", {IBUS_KEY_Shift_L, 42, 0}, EventType::flagsChanged, kc::shift, mf::shift, nullptr, nullptr},
      {"shift release", {IBUS_KEY_Shift_L, 42, IBUS_SHIFT_MASK | kRelease}, EventType::flagsChanged, kc::shift, 0,
       nullptr, nullptr},
      {"right shift with ctrl held", {IBUS_KEY_Shift_R, 54, IBUS_CONTROL_MASK}, EventType::flagsChanged,
       kc::rightShift, mf::shift | mf::control, nullptr, nullptr},
      {"ctrl release with shift held", {IBUS_KEY_Control_L, 29, IBUS_CONTROL_MASK | IBUS_SHIFT_MASK | kRelease},
       EventType::flagsChanged, kc::control, mf::shift, nullptr, nullptr},
      {"right alt", {IBUS_KEY_Alt_R, 100, 0}, EventType::flagsChanged, kc::rightOption, mf::option, nullptr, nullptr},
      {"altgr", {IBUS_KEY_ISO_Level3_Shift, 100, 0}, EventType::flagsChanged, kc::rightOption, mf::option, nullptr,
       nullptr},
      {"super", {IBUS_KEY_Super_L, 125, 0}, EventType::flagsChanged, kc::command, mf::command, nullptr, nullptr},
      {"super release with the super bit", {IBUS_KEY_Super_L, 125, IBUS_MOD4_MASK | IBUS_SUPER_MASK | kRelease},
       EventType::flagsChanged, kc::command, 0, nullptr, nullptr},
      // Caps Lock toggles on its press: the state before says it was off.
      {"caps lock on", {IBUS_KEY_Caps_Lock, 58, 0}, EventType::flagsChanged, kc::capsLock, mf::capsLock, nullptr,
       nullptr},
      {"caps lock off", {IBUS_KEY_Caps_Lock, 58, IBUS_LOCK_MASK}, EventType::flagsChanged, kc::capsLock, 0, nullptr,
       nullptr},
  };
  expectEvents(std::begin(cases), std::end(cases), 0);
}

// A Caps Lock release gives nothing, because the toggle already happened on the press. VoidSymbol,
// and a media key the platform has no code for, also give nothing.
TEST(IBusKeys, EventsThePlatformDoesNotDeliverGiveNothing) {
  EXPECT_FALSE(platformEventFromIBus({IBUS_KEY_Caps_Lock, 58, IBUS_LOCK_MASK | kRelease}, 0));
  EXPECT_FALSE(platformEventFromIBus({IBUS_KEY_VoidSymbol, 0, 0}, 0));
  EXPECT_FALSE(platformEventFromIBus({IBUS_KEY_AudioMute, 113, 0}, 0));
}

// The hot key's table runs the input method's one backwards: every code the
// reverse lookup names comes back as the same code, and the layout-bound
// letters are named by place, not by symbol.
TEST(IBusKeys, KeyCodesMapBackToTheirKeys) {
  // Every code below 0x80 that has a key must map back to that same code. More than 90 must have
  // one, so the table cannot silently shrink.
  int found = 0;
  for (std::uint16_t code = 0; code < 0x80; ++code) {
    const auto key = ibusKeyForKeyCode(code);
    if (!key) continue;
    ++found;
    SCOPED_TRACE(code);
    EXPECT_EQ(keyCodeFromIBus(key->keyval, key->keycode), code);
  }
  EXPECT_GT(found, 90);
  // A letter comes back as keyval 0 with only its hardware place (30), while Tab and Alt_L come
  // back as a keyval with keycode 0, named by symbol alone.
  EXPECT_EQ(ibusKeyForKeyCode(0x00), (IBusKeyPlace{0, 30}));  // A at its place
  EXPECT_EQ(ibusKeyForKeyCode(0x30), (IBusKeyPlace{IBUS_KEY_Tab, 0}));
  EXPECT_EQ(ibusKeyForKeyCode(0x3A), (IBusKeyPlace{IBUS_KEY_Alt_L, 0}));
  // 0x7F and 0xFFFF have no key, so they give an empty result.
  EXPECT_FALSE(ibusKeyForKeyCode(0x7F));
  EXPECT_FALSE(ibusKeyForKeyCode(0xFFFF));
}

}  // namespace
}  // namespace vorn::app::platform
