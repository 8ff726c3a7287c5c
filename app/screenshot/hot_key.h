// The screenshot tool's global hot key. A hot-key service keeps the table
// from identifiers to handlers and installs one event handler with the
// platform, on the first registration that needs it, for all its hot keys.
// Every registration attempt of a valid shortcut takes a new identifier,
// never reused; a press is routed to its handler by that identifier. All of
// it runs on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>

#include "platform/hot_key_backend.h"
#include "settings/screenshot_config.h"

namespace vorn::app {

// A four-character code: the characters' bytes in order, the first in the
// most significant byte. Characters past the fourth are ignored.
constexpr std::uint32_t fourCharCode(std::string_view code) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    v = (v << 8) | (i < code.size() ? static_cast<std::uint8_t>(code[i]) : 0u);
  }
  return v;
}

class ScreenshotHotKeyService;

// One successful registration. Dropping it does not unregister: the
// registration and its handler stay until unregister().
class ScreenshotHotKey {
 public:
  // Registers `shortcut` through the shared service (see
  // ScreenshotHotKeyService::registerShortcut).
  static std::shared_ptr<ScreenshotHotKey> registerShortcut(const ScreenshotShortcut& shortcut,
                                                            std::function<void()> handler);

  std::uint32_t id() const { return id_; }
  platform::HotKeyRef ref() const { return ref_; }
  bool isRegistered() const { return isRegistered_; }

  // Gives the combination back to the platform and forgets the handler;
  // later calls do nothing.
  void unregister();

  struct Key;  // limits construction to the service
  ScreenshotHotKey(const Key&, std::shared_ptr<ScreenshotHotKeyService> service, std::uint32_t id,
                   platform::HotKeyRef ref)
      : service_(std::move(service)), id_(id), ref_(ref) {}

 private:
  std::shared_ptr<ScreenshotHotKeyService> service_;
  std::uint32_t id_;
  platform::HotKeyRef ref_;
  bool isRegistered_ = true;
};

class ScreenshotHotKeyService : public std::enable_shared_from_this<ScreenshotHotKeyService> {
 public:
  // The signature of every hot key of this application.
  static constexpr std::uint32_t signature = fourCharCode("VNSC");

  static std::shared_ptr<ScreenshotHotKeyService> make(std::shared_ptr<platform::HotKeyBackend> backend);
  // The single instance over the installed hot-key backend, made on first use.
  static const std::shared_ptr<ScreenshotHotKeyService>& shared();
  // Forgets the single instance (tests). Its registrations stay with the
  // backend; presses for them find no handler.
  static void resetShared();

  // Registers `shortcut` with `handler`, which then runs on every press.
  // Nothing for a shortcut that is not valid (no identifier taken, nothing
  // installed), when the event handler cannot be installed (no identifier
  // taken; the next registration tries to install again), or when the
  // platform refuses the combination or hands back no reference (the
  // identifier stays used). Every failure looks the same to the caller.
  std::shared_ptr<ScreenshotHotKey> registerShortcut(const ScreenshotShortcut& shortcut,
                                                     std::function<void()> handler);

  // The identifier the next registration attempt takes (1 at first).
  std::uint32_t nextID() const { return nextID_; }
  bool handlerInstalled() const { return handlerInstalled_; }
  // How many handlers the table holds.
  std::size_t handlerCount() const { return handlers_.size(); }

  struct Key;  // limits construction to make()
  ScreenshotHotKeyService(const Key&, std::shared_ptr<platform::HotKeyBackend> backend)
      : backend_(std::move(backend)) {}

 private:
  friend class ScreenshotHotKey;

  bool installHandlerIfNeeded();
  platform::HotKeyStatus handleEvent(const platform::HotKeyEvent* event);
  void dispatch(std::uint32_t id);
  void unregister(std::uint32_t id, platform::HotKeyRef ref);

  std::shared_ptr<platform::HotKeyBackend> backend_;
  std::uint32_t nextID_ = 1;
  bool handlerInstalled_ = false;
  std::map<std::uint32_t, std::function<void()>> handlers_;
};

}  // namespace vorn::app
