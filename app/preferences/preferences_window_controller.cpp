// The preferences window's single owner.
#include "preferences/preferences_window_controller.h"

#include "bridge/engine_bridge.h"
#include "platform/registry.h"

namespace vorn::app {

namespace {

// A function-local static, empty until shared() fills it; resetShared() empties it so the next
// shared() builds a new controller.
std::shared_ptr<PreferencesWindowController>& sharedSlot() {
  static std::shared_ptr<PreferencesWindowController> controller;
  return controller;
}

// Passed as the store source, so the bridge is asked for its store only when the window is first
// made.
std::shared_ptr<PreferencesStore> bridgeStore() { return VornEngineBridge::shared()->preferences(); }

}  // namespace

std::shared_ptr<PreferencesWindowController> PreferencesWindowController::shared() {
  auto& slot = sharedSlot();
  if (!slot) slot = std::make_shared<PreferencesWindowController>(bridgeStore, PreferencesServices::shared());
  return slot;
}

void PreferencesWindowController::resetShared() { sharedSlot().reset(); }

std::shared_ptr<platform::WindowHost> PreferencesWindowController::installedHost() {
  return platform::installed().windowHost;
}

PreferencesWindowController::PreferencesWindowController(StoreSource storeSource, PreferencesServices services,
                                                         std::shared_ptr<platform::WindowHost> host)
    : storeSource_(std::move(storeSource)), services_(std::move(services)), host_(std::move(host)) {}

void PreferencesWindowController::show(PreferencesTab initialTab) {
  platform::WindowHost& host = *host_;
  // An existing window is reused as is: initialTab is ignored and the root view keeps its page.
  if (window_) {
    window_->makeKeyAndOrderFront();
    host.activateIgnoringOtherApps();
    // The root view is copied into a local so it stays alive across pageAppeared.
    if (const auto root = rootView_) root->pageAppeared();
    return;
  }
  auto store = storeSource_ ? storeSource_() : nullptr;
  // No window is made or kept here, so a later show() tries the source again.
  if (!store) return;  // no settings to show: the bridge always has them
  // The root view is made first because makeWindow takes it as the window's content.
  rootView_ = PreferencesRootView::make(std::move(store), initialTab, services_);
  auto window = host.makeWindow(rootView_);
  window->setTitle(windowTitle);
  window->setStyleMask(windowStyleMask);
  window->setContentSize(windowContentSize);
  window->center();
  // window_ is set only once the window is set up, and from then on every show() takes the reuse
  // branch.
  window_ = window;
  window->makeKeyAndOrderFront();
  host.activateIgnoringOtherApps();
}

}  // namespace vorn::app
