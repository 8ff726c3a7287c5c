// The two neighbours the input method calls: the screenshot tool and the preferences window.
#include "input/services.h"

#include "preferences/preferences_window_controller.h"

namespace vorn::app {

namespace {

// Each <Service, StandIn> pair gets its own function-local static slot. The slot is refilled with
// a default-constructed StandIn whenever it is read empty. Installing a null pointer therefore
// yields a fresh default on the next read.
template <class Service, class StandIn>
std::shared_ptr<Service>& serviceSlot() {
  static std::shared_ptr<Service> slot;
  if (!slot) slot = std::make_shared<StandIn>();
  return slot;
}

}  // namespace

void PreferencesWindowService::show(PreferencesTab initialTab) {
  PreferencesWindowController::shared()->show(initialTab);
}

// The accessor and its install function must name the same template pair, or they would reach
// different slots.
std::shared_ptr<ScreenshotService> screenshotService() {
  return serviceSlot<ScreenshotService, RecordingScreenshotService>();
}

std::shared_ptr<PreferencesService> preferencesService() {
  return serviceSlot<PreferencesService, PreferencesWindowService>();
}

void installScreenshotService(std::shared_ptr<ScreenshotService> service) {
  serviceSlot<ScreenshotService, RecordingScreenshotService>() = std::move(service);
}

void installPreferencesService(std::shared_ptr<PreferencesService> service) {
  serviceSlot<PreferencesService, PreferencesWindowService>() = std::move(service);
}

}  // namespace vorn::app
