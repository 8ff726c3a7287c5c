// The screenshot tool's global hot key.
#include "screenshot/hot_key.h"

#include "platform/registry.h"

namespace vorn::app {

struct ScreenshotHotKey::Key {};
struct ScreenshotHotKeyService::Key {};

namespace {

std::shared_ptr<ScreenshotHotKeyService>& sharedSlot() {
  static std::shared_ptr<ScreenshotHotKeyService> slot;
  return slot;
}

}  // namespace

std::shared_ptr<ScreenshotHotKey> ScreenshotHotKey::registerShortcut(const ScreenshotShortcut& shortcut,
                                                                     std::function<void()> handler) {
  return ScreenshotHotKeyService::shared()->registerShortcut(shortcut, std::move(handler));
}

void ScreenshotHotKey::unregister() {
  if (!isRegistered_) return;
  isRegistered_ = false;
  service_->unregister(id_, ref_);
}

std::shared_ptr<ScreenshotHotKeyService> ScreenshotHotKeyService::make(
    std::shared_ptr<platform::HotKeyBackend> backend) {
  return std::make_shared<ScreenshotHotKeyService>(Key{}, std::move(backend));
}

const std::shared_ptr<ScreenshotHotKeyService>& ScreenshotHotKeyService::shared() {
  auto& slot = sharedSlot();
  if (!slot) {
    platform::hotKeyBackend();  // stops with a message when none is installed
    slot = make(platform::installed().hotKeyBackend);
  }
  return slot;
}

void ScreenshotHotKeyService::resetShared() { sharedSlot().reset(); }

bool ScreenshotHotKeyService::installHandlerIfNeeded() {
  if (handlerInstalled_) return true;
  std::weak_ptr<ScreenshotHotKeyService> weak = weak_from_this();
  const platform::HotKeyStatus status =
      backend_->installHandler([weak](const platform::HotKeyEvent* event) -> platform::HotKeyStatus {
        if (auto self = weak.lock()) return self->handleEvent(event);
        return platform::hot_key_status::eventNotHandled;
      });
  // Only an installed handler counts: with none, presses would never
  // arrive, so registering would show a shortcut that does nothing.
  handlerInstalled_ = status == platform::hot_key_status::noError;
  return handlerInstalled_;
}

std::shared_ptr<ScreenshotHotKey> ScreenshotHotKeyService::registerShortcut(const ScreenshotShortcut& shortcut,
                                                                            std::function<void()> handler) {
  if (!shortcut.isValid()) return nullptr;
  if (!installHandlerIfNeeded()) return nullptr;
  const std::uint32_t id = nextID_++;
  const auto r = backend_->registerHotKey(shortcut.keyCode, shortcut.carbonModifiers, {signature, id});
  if (r.status != platform::hot_key_status::noError || r.ref == 0) return nullptr;
  handlers_[id] = std::move(handler);
  return std::make_shared<ScreenshotHotKey>(ScreenshotHotKey::Key{}, shared_from_this(), id, r.ref);
}

platform::HotKeyStatus ScreenshotHotKeyService::handleEvent(const platform::HotKeyEvent* event) {
  if (!event) return platform::hot_key_status::eventNotHandled;
  const auto read = backend_->readHotKeyID(*event);
  if (read.status != platform::hot_key_status::noError) return read.status;
  // The signature is not compared: identifiers are this service's own.
  dispatch(read.id.id);
  return platform::hot_key_status::noError;
}

void ScreenshotHotKeyService::dispatch(std::uint32_t id) {
  auto it = handlers_.find(id);
  if (it == handlers_.end() || !it->second) return;
  // The handler may unregister its own hot key, or drop the last owner of
  // this service, while it runs: both it and the service stay alive until
  // it returns.
  const auto keepAlive = shared_from_this();
  const std::function<void()> handler = it->second;
  handler();
}

void ScreenshotHotKeyService::unregister(std::uint32_t id, platform::HotKeyRef ref) {
  backend_->unregisterHotKey(ref);  // a failure changes nothing here
  handlers_.erase(id);
}

}  // namespace vorn::app
