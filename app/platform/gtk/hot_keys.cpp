// System-wide hot keys on X11.
#include "platform/gtk/hot_keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <array>

#include "platform/gtk/ibus_keys.h"

namespace vorn::app::platform {

namespace {

// The hot-key modifier bits of a stored combination. x11ModifiersForHotKey maps each bit to one X
// modifier and ignores any other bit.
constexpr std::uint32_t kCommand = 0x100;
constexpr std::uint32_t kShift = 0x200;
constexpr std::uint32_t kOption = 0x800;
constexpr std::uint32_t kControl = 0x1000;

// Caps Lock, Num Lock (Mod2) and Scroll Lock (Mod5 on most keymaps) in
// every combination: the grabs made for each combination.
constexpr std::array<unsigned int, 8> kLockVariants{
    0, LockMask, Mod2Mask, Mod5Mask, LockMask | Mod2Mask, LockMask | Mod5Mask, Mod2Mask | Mod5Mask,
    LockMask | Mod2Mask | Mod5Mask};
// The lock bits that keyPressed clears from a press's state. A press made with Num Lock on then
// compares equal to the combination stored without it.
constexpr unsigned int kLocks = LockMask | Mod2Mask | Mod5Mask;

// Carries the registered id to the handler. readHotKeyID accepts only events of this type.
class X11HotKeyEvent final : public HotKeyEvent {
 public:
  explicit X11HotKeyEvent(HotKeyID id) : id(id) {}
  HotKeyID id;
};

// Null when GDK has no default display or the display is not X11. Callers then give up instead of
// making X calls.
Display* xDisplay() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return nullptr;
  return GDK_DISPLAY_XDISPLAY(display);
}

// Called for each event GDK reads on the root window. Any event other than a key press goes on
// unchanged. A press that the backend hands to its handler is removed, so GDK does not deliver it
// further.
GdkFilterReturn filterRootEvents(GdkXEvent* xevent, GdkEvent* /*event*/, gpointer data) {
  const auto* e = static_cast<XEvent*>(xevent);
  if (e->type != KeyPress) return GDK_FILTER_CONTINUE;
  auto* self = static_cast<X11HotKeyBackend*>(data);
  return self->keyPressed(e->xkey.keycode, e->xkey.state) ? GDK_FILTER_REMOVE : GDK_FILTER_CONTINUE;
}

}  // namespace

// For example, kCommand | kShift (0x300) gives Mod4Mask | ShiftMask.
unsigned int x11ModifiersForHotKey(std::uint32_t modifiers) {
  unsigned int mask = 0;
  if (modifiers & kCommand) mask |= Mod4Mask;
  if (modifiers & kShift) mask |= ShiftMask;
  if (modifiers & kOption) mask |= Mod1Mask;
  if (modifiers & kControl) mask |= ControlMask;
  return mask;
}

// Releases every grab still held. It then removes the filter registered with `this`, so the filter
// never calls into a destroyed backend.
X11HotKeyBackend::~X11HotKeyBackend() {
  for (const auto& [ref, grab] : grabs_) ungrab(grab.combination);
  if (filterInstalled_) {
    if (GdkDisplay* display = gdk_display_get_default()) {
      gdk_window_remove_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display)),
                               filterRootEvents, this);
    }
  }
}

// Key codes above 16 bits are refused. A key with a key symbol goes through the current keymap,
// where XKeysymToKeycode gives 0 when no key produces that symbol. Any other key is shifted from
// the kernel's numbering. Either way, 0 means no combination.
std::optional<X11KeyCombination> X11HotKeyBackend::combinationFor(std::uint32_t keyCode, std::uint32_t modifiers) {
  if (keyCode > 0xFFFF) return std::nullopt;
  const auto key = ibusKeyForKeyCode(static_cast<std::uint16_t>(keyCode));
  if (!key) return std::nullopt;
  unsigned int x11Code = 0;
  if (key->keyval != 0) {
    Display* x = xDisplay();
    if (!x) return std::nullopt;
    x11Code = XKeysymToKeycode(x, key->keyval);  // IBus key symbols are X key symbols
  } else {
    x11Code = key->keycode + 8;  // X numbers keys 8 above the kernel
  }
  if (x11Code == 0) return std::nullopt;
  return X11KeyCombination{x11Code, x11ModifiersForHotKey(modifiers)};
}

// The filter is added at most once, however often this is called. A later handler replaces the
// earlier one. A missing handler or a non-X11 display is refused before anything is installed.
HotKeyStatus X11HotKeyBackend::installHandler(EventHandler handler) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display) || !handler) return hot_key_status::eventNotHandled;
  if (!filterInstalled_) {
    gdk_window_add_filter(gdk_screen_get_root_window(gdk_display_get_default_screen(display)), filterRootEvents,
                          this);
    filterInstalled_ = true;
  }
  handler_ = std::move(handler);
  return hot_key_status::noError;
}

HotKeyBackend::Registration X11HotKeyBackend::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                             HotKeyID id) {
  const auto combination = combinationFor(keyCode, modifiers);
  if (!combination) return {hot_key_status::parameterNotFound, 0};
  // A combination this backend already holds is refused before any request reaches the server.
  for (const auto& [ref, grab] : grabs_) {
    if (grab.combination == *combination) return {hot_key_status::hotKeyExists, 0};
  }
  GdkDisplay* display = gdk_display_get_default();
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  // The trap collects the errors the server reports for these grabs instead of passing them to
  // GDK's handler. Popping it waits for the server, so a BadAccess is known by the check below.
  gdk_x11_display_error_trap_push(display);
  // Each screen's root window gets one grab per lock variant, so 8 grabs per screen.
  for (int s = 0; s < ScreenCount(x); ++s) {
    for (const unsigned int locks : kLockVariants) {
      XGrabKey(x, static_cast<int>(combination->keycode), combination->modifiers | locks, RootWindow(x, s), False,
               GrabModeAsync, GrabModeAsync);
    }
  }
  // The server answers BadAccess when another client holds the key.
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    // Some of the eight grabs may have succeeded before one failed. Ungrabbing every variant
    // releases those, leaving the key entirely to the other client.
    ungrab(*combination);
    return {hot_key_status::hotKeyExists, 0};
  }
  // References start at 1 and only grow, so 0, which failures return, never names a grab.
  const HotKeyRef ref = nextRef_++;
  grabs_.emplace(ref, Grab{*combination, id});
  return {hot_key_status::noError, ref};
}

// Errors are ignored here, such as for variants that were never grabbed.
void X11HotKeyBackend::ungrab(const X11KeyCombination& c) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  gdk_x11_display_error_trap_push(display);
  for (int s = 0; s < ScreenCount(x); ++s) {
    for (const unsigned int locks : kLockVariants) {
      XUngrabKey(x, static_cast<int>(c.keycode), c.modifiers | locks, RootWindow(x, s));
    }
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  // Given back at once, not at the main loop's next turn: a press that
  // follows goes to whoever has the focus.
  XFlush(x);
}

// The entry is erased before the key is released, so a press arriving meanwhile no longer matches
// it.
HotKeyStatus X11HotKeyBackend::unregisterHotKey(HotKeyRef ref) {
  const auto it = grabs_.find(ref);
  if (it == grabs_.end()) return hot_key_status::parameterNotFound;
  const X11KeyCombination c = it->second.combination;
  grabs_.erase(it);
  ungrab(c);
  return hot_key_status::noError;
}

HotKeyBackend::EventID X11HotKeyBackend::readHotKeyID(const HotKeyEvent& event) {
  if (const auto* e = dynamic_cast<const X11HotKeyEvent*>(&event)) return {hot_key_status::noError, e->id};
  return {hot_key_status::parameterNotFound, {}};
}

// The press state is reduced to the four hot-key modifiers before comparing. For example,
// Super+Shift with Caps Lock on gives Mod4|Shift|Lock, which reduces to Mod4|Shift. The first
// matching grab decides. A press the handler reports as unhandled goes on to GDK.
bool X11HotKeyBackend::keyPressed(unsigned int keycode, unsigned int state) {
  constexpr unsigned int kHotKeyMask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
  for (const auto& [ref, grab] : grabs_) {
    if (grab.combination.keycode != keycode || grab.combination.modifiers != (state & kHotKeyMask & ~kLocks)) continue;
    if (!handler_) return false;
    const X11HotKeyEvent event(grab.id);
    auto handler = handler_;  // the handler may register anew while it runs
    return handler(&event) != hot_key_status::eventNotHandled;
  }
  return false;
}

}  // namespace vorn::app::platform
