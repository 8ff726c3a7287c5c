// Hot keys for tests: registrations are kept in memory, presses are made
// by the test and delivered to the installed handlers at once (the test is
// the main thread). Combinations can be marked as taken by another
// application, and installation can be made to fail.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/hot_key_backend.h"

namespace vorn::app::platform {

class HeadlessHotKeyBackend final : public HotKeyBackend {
 public:
  HotKeyStatus installHandler(EventHandler handler) override;
  Registration registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) override;
  HotKeyStatus unregisterHotKey(HotKeyRef ref) override;
  EventID readHotKeyID(const HotKeyEvent& event) override;

  // Script.
  // Registering this combination fails with hotKeyExists.
  void takeElsewhere(std::uint32_t keyCode, std::uint32_t modifiers) { taken_.insert({keyCode, modifiers}); }
  // Installation answers `status` (noError again to let it succeed).
  void setInstallStatus(HotKeyStatus status) { installStatus_ = status; }
  // Registration succeeds but hands back no reference.
  void setReturnsNoReference(bool on) { noReference_ = on; }

  // Presses the combination: when it is registered, its identifier goes to
  // the handlers as an event. The last handler's answer, or nothing when
  // the combination is not registered or no handler is installed.
  std::optional<HotKeyStatus> press(std::uint32_t keyCode, std::uint32_t modifiers);
  // Delivers an event carrying `id`, or one without a readable identifier.
  std::optional<HotKeyStatus> deliverRaw(std::optional<HotKeyID> id);
  // Calls the handlers without an event.
  std::optional<HotKeyStatus> deliverWithoutEvent();

  struct Active {
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    HotKeyID id;
    HotKeyRef ref;
  };
  // The registrations in force, oldest first.
  const std::vector<Active>& active() const { return active_; }
  std::size_t installedHandlerCount() const { return handlers_.size(); }
  // Every call, in order: "install <status>", "register <key> <mods> <id>
  // -> <status> <ref>", "unregister <ref> -> <status>".
  const std::vector<std::string>& log() const { return log_; }

 private:
  std::optional<HotKeyStatus> deliver(const HotKeyEvent* event);

  std::vector<EventHandler> handlers_;
  std::vector<Active> active_;
  std::set<std::pair<std::uint32_t, std::uint32_t>> taken_;
  HotKeyStatus installStatus_ = hot_key_status::noError;
  bool noReference_ = false;
  HotKeyRef nextRef_ = 1;
  std::vector<std::string> log_;
};

}  // namespace vorn::app::platform
