// System-wide hot keys on X11: each combination grabbed on the root window
// (XGrabKey), once for every combination of the lock keys (Caps Lock, Num
// Lock, Scroll Lock) so that they work whatever the locks are. The stored
// key code is turned into the X key through the input method's key table
// run backwards; the hot-key modifiers become Super (command), Shift, Alt
// (option) and Control. A combination that another client holds already is
// refused by the server (BadAccess): registration reports hotKeyExists and
// grabs nothing. Presses reach the handler from GDK's event filter on the
// main loop.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/hot_key_backend.h"

namespace vorn::app::platform {

// The X key and modifier state for a stored combination, or nothing when
// the key code names no key of the table or the keyboard has no such key.
struct X11KeyCombination {
  unsigned int keycode = 0;
  unsigned int modifiers = 0;
  friend bool operator==(const X11KeyCombination&, const X11KeyCombination&) = default;
};
// The X modifier mask for the hot-key modifier bits (other bits ignored).
unsigned int x11ModifiersForHotKey(std::uint32_t modifiers);

class X11HotKeyBackend final : public HotKeyBackend {
 public:
  X11HotKeyBackend() = default;
  ~X11HotKeyBackend() override;
  X11HotKeyBackend(const X11HotKeyBackend&) = delete;
  X11HotKeyBackend& operator=(const X11HotKeyBackend&) = delete;

  HotKeyStatus installHandler(EventHandler handler) override;
  Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
  HotKeyStatus unregisterHotKey(HotKeyRef ref) override;
  EventID readHotKeyID(const HotKeyEvent& event) override;

  // The X combination the backend grabs for a stored one.
  static std::optional<X11KeyCombination> combinationFor(std::uint32_t keyCode, std::uint32_t modifiers);

  // A key press on the root window (from the event filter); true when it
  // was one of ours and went to the handler.
  bool keyPressed(unsigned int keycode, unsigned int state);

 private:
  struct Grab {
    X11KeyCombination combination;
    HotKeyID id;
  };
  void ungrab(const X11KeyCombination& c);

  EventHandler handler_;
  bool filterInstalled_ = false;
  std::map<HotKeyRef, Grab> grabs_;
  HotKeyRef nextRef_ = 1;
};

}  // namespace vorn::app::platform
