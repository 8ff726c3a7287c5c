// System-wide hot keys: key combinations that reach this application
// whichever application is in front. Combinations are given as the stored
// settings keep them (layout-independent virtual key codes and the hot-key
// modifier mask: command 0x100, shift 0x200, option 0x800, control 0x1000);
// a backend maps them to its own keys and passes other mask bits on.
//
// One event handler, installed once, receives every press as an event from
// which the pressed hot key's identifier is read. Everything runs on the
// main thread, presses included.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace vorn::app::platform {

// A status as the hot-key calls report it: 0 is success.
using HotKeyStatus = std::int32_t;

namespace hot_key_status {
constexpr HotKeyStatus noError = 0;
// The handler did not handle the event; it goes on to the next handler.
constexpr HotKeyStatus eventNotHandled = -9874;
// The event carries no parameter of the asked kind.
constexpr HotKeyStatus parameterNotFound = -9870;
// The combination is registered already, by this or another application.
constexpr HotKeyStatus hotKeyExists = -9878;
}  // namespace hot_key_status

// The identifier a hot key is registered under and its presses carry: a
// four-character signature of the registering code and a number.
struct HotKeyID {
  std::uint32_t signature = 0;
  std::uint32_t id = 0;
  friend bool operator==(const HotKeyID&, const HotKeyID&) = default;
};

// A registration as the backend knows it; 0 is no registration.
using HotKeyRef = std::uint64_t;

// A hot-key event as the backend hands it to the installed handler. Only
// the backend that made it can read it.
class HotKeyEvent {
 public:
  virtual ~HotKeyEvent() = default;
};

class HotKeyBackend {
 public:
  virtual ~HotKeyBackend() = default;

  // Called for each press with its event (possibly none); answers with a
  // status, eventNotHandled passing the event on.
  using EventHandler = std::function<HotKeyStatus(const HotKeyEvent* event)>;

  // Installs `handler` for hot-key presses. Once installed it stays for
  // the life of the process. On failure nothing is installed.
  virtual HotKeyStatus installHandler(EventHandler handler) = 0;

  struct Registration {
    HotKeyStatus status = hot_key_status::noError;
    HotKeyRef ref = 0;  // 0 when nothing came back
  };
  // Registers the combination under `id`.
  virtual Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) = 0;
  virtual HotKeyStatus unregisterHotKey(HotKeyRef ref) = 0;

  struct EventID {
    HotKeyStatus status = hot_key_status::noError;
    HotKeyID id;  // meaningful only when status is noError
  };
  // Reads the identifier of the hot key that `event` reports.
  virtual EventID readHotKeyID(const HotKeyEvent& event) = 0;
};

}  // namespace vorn::app::platform
