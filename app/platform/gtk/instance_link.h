// The running vorn-input of a desktop session answers later ones over the
// D-Bus session bus: `vorn-input --preferences` asks it to show its
// preferences window, so that the window is the one whose changes the
// input method applies at once. The bus name is owned by the process that
// should answer: the input method when one runs; a process that only shows
// the preferences window gives the name up to an input method that starts.
#pragma once

#include <functional>
#include <memory>

typedef struct _GDBusConnection GDBusConnection;

namespace vorn::app::platform {

// The name, the object and the interface on the session bus.
inline constexpr char kInstanceBusName[] = "org.vorn.inputmethod";
inline constexpr char kInstanceObjectPath[] = "/org/vorn/inputmethod";
inline constexpr char kInstanceInterface[] = "org.vorn.inputmethod.Instance";

class InstanceLink {
 public:
  enum class Role {
    inputMethod,      // takes the name from any owner that allows it
    preferencesOnly,  // yields the name to an input method
  };

  // Owns the bus name and serves ShowPreferences() by calling
  // `showPreferences` on the main loop. Null without a session bus.
  static std::unique_ptr<InstanceLink> publish(Role role, std::function<void()> showPreferences);

  // Asks the process that owns the name to show its preferences window.
  // True when one answered; false when none runs (or no session bus is
  // there, or it did not answer within five seconds). Never starts one.
  static bool askToShowPreferences();

  ~InstanceLink();
  InstanceLink(const InstanceLink&) = delete;
  InstanceLink& operator=(const InstanceLink&) = delete;

  // Whether the name is owned by this process right now.
  bool ownsName() const { return owned_; }

  struct Key;  // limits construction to publish()
  InstanceLink(const Key&, std::function<void()> showPreferences);

 private:
  std::function<void()> showPreferences_;
  GDBusConnection* connection_ = nullptr;
  unsigned registration_ = 0;
  unsigned ownerId_ = 0;
  bool owned_ = false;
};

}  // namespace vorn::app::platform
