// Hot keys for tests.
#include "platform/headless/hot_keys.h"

#include <algorithm>

namespace vorn::app::platform {

namespace {

// The only event type readHotKeyID accepts; it carries the identifier of the pressed registration,
// or none to test an unreadable event.
class HeadlessHotKeyEvent final : public HotKeyEvent {
 public:
  explicit HeadlessHotKeyEvent(std::optional<HotKeyID> id) : id(id) {}
  std::optional<HotKeyID> id;
};

}  // namespace

HotKeyStatus HeadlessHotKeyBackend::installHandler(EventHandler handler) {
  // Logged with the scripted status before deciding, so failed installations appear in the log
  // too.
  log_.push_back("install " + std::to_string(installStatus_));
  if (installStatus_ != hot_key_status::noError) return installStatus_;
  // A null handler is accepted with success but never stored, so it is never called.
  if (handler) handlers_.push_back(std::move(handler));
  return hot_key_status::noError;
}

HotKeyBackend::Registration HeadlessHotKeyBackend::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers,
                                                                  HotKeyID id) {
  Registration r;
  // A combination counts as held when it is taken elsewhere or already registered here, so
  // registering it again fails even with a different identifier.
  const bool held = taken_.contains({keyCode, modifiers}) ||
                    std::any_of(active_.begin(), active_.end(),
                                [&](const Active& a) { return a.keyCode == keyCode && a.modifiers == modifiers; });
  if (held) {
    r.status = hot_key_status::hotKeyExists;
  } else if (!noReference_) {
    // References start at 1 and only grow, so an unregistered reference is never handed out again.
    r.ref = nextRef_++;
    active_.push_back({keyCode, modifiers, id, r.ref});
  }
  log_.push_back("register " + std::to_string(keyCode) + " " + std::to_string(modifiers) + " " +
                 std::to_string(id.id) + " -> " + std::to_string(r.status) + " " + std::to_string(r.ref));
  return r;
}

HotKeyStatus HeadlessHotKeyBackend::unregisterHotKey(HotKeyRef ref) {
  auto it = std::find_if(active_.begin(), active_.end(), [&](const Active& a) { return a.ref == ref; });
  // Any status other than success would do; the callers never look.
  const HotKeyStatus status = it == active_.end() ? -9876 : hot_key_status::noError;
  if (it != active_.end()) active_.erase(it);
  log_.push_back("unregister " + std::to_string(ref) + " -> " + std::to_string(status));
  return status;
}

HotKeyBackend::EventID HeadlessHotKeyBackend::readHotKeyID(const HotKeyEvent& event) {
  const auto* e = dynamic_cast<const HeadlessHotKeyEvent*>(&event);
  // Any other event type, or one carrying no identifier, reads as parameterNotFound.
  if (!e || !e->id) return {hot_key_status::parameterNotFound, {}};
  return {hot_key_status::noError, *e->id};
}

std::optional<HotKeyStatus> HeadlessHotKeyBackend::deliver(const HotKeyEvent* event) {
  if (handlers_.empty()) return std::nullopt;
  // The most recently installed handler first; one that does not handle
  // the event passes it on. A copy, as a handler may install another.
  const auto chain = handlers_;
  // When every handler passes the event on, or none answers otherwise, the result stays
  // eventNotHandled.
  HotKeyStatus status = hot_key_status::eventNotHandled;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    status = (*it)(event);
    if (status != hot_key_status::eventNotHandled) break;
  }
  return status;
}

std::optional<HotKeyStatus> HeadlessHotKeyBackend::press(std::uint32_t keyCode, std::uint32_t modifiers) {
  // registerHotKey refuses duplicates, so at most one registration matches.
  auto it = std::find_if(active_.begin(), active_.end(),
                         [&](const Active& a) { return a.keyCode == keyCode && a.modifiers == modifiers; });
  if (it == active_.end()) return std::nullopt;
  // The event lives only for this delivery; a handler must not keep a pointer to it.
  const HeadlessHotKeyEvent event(it->id);
  return deliver(&event);
}

std::optional<HotKeyStatus> HeadlessHotKeyBackend::deliverRaw(std::optional<HotKeyID> id) {
  const HeadlessHotKeyEvent event(id);
  return deliver(&event);
}

// Handlers receive a null event pointer here.
std::optional<HotKeyStatus> HeadlessHotKeyBackend::deliverWithoutEvent() { return deliver(nullptr); }

}  // namespace vorn::app::platform
